// GDI of the platform interface: device contexts, objects, DIB sections, fonts, text.
// Drawing happens at once (GdiFlush has nothing to wait for). Text is FreeType grey coverage
// mixed linearly over the target; faces come from fontconfig (the four Japanese face names
// map to the IPA fonts).
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

using COLORREF = DWORD;
#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFu

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// With BI_BITFIELDS the three DWORD masks (red, green, blue) follow the header.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#define BI_RGB 0u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u

// GetDeviceCaps indices.
#define BITSPIXEL 12
#define VREFRESH 116

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Font creation.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

// Font smoothing switch.
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_SETFONTSMOOTHING 0x004B

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetDeviceCaps(HDC dc, int index);
BOOL GdiFlush();

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int SetDIBitsToDevice(HDC dc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start_scan, UINT scan_lines, const void* bits,
                      const BITMAPINFO* info, UINT usage);

HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

BOOL SystemParametersInfoA(UINT action, UINT param, PVOID value, UINT win_ini);

// Counts of the process's live objects: GDI objects (DCs, bitmaps, fonts, brushes; stock
// objects not counted) or USER objects (windows). Only the calling process can be asked.
#define GR_GDIOBJECTS 0u
#define GR_USEROBJECTS 1u
DWORD GetGuiResources(HANDLE process, DWORD flags);

namespace platform {
// Figures of the desktop that GetDeviceCaps reports (32 bits and 60 Hz unless a test says
// otherwise).
void SetScreenBitsPerPixel(int bits);
void SetScreenRefreshRate(int hertz);

// The client image of a window that GDI fills through GetDC(window). The window component
// (or whoever owns the images) installs the locator; without one, fills on a window DC draw
// nothing. The locator returns false when the window has no image.
struct WindowImage {
  void* bits;
  int width;
  int height;
  int pitch;
  int bits_per_pixel;  // 32: blue, green, red, unused
};
using WindowImageLocator = bool (*)(HWND window, WindowImage* image);
void SetWindowImageLocator(WindowImageLocator locator);

// A device context drawing into memory the caller owns (DirectDraw surfaces). Masks 0 mean
// the customary layout of the bit count (16: 5-5-5, 24 and 32: 8-8-8). Freed with DeleteDC.
HDC CreateMemoryTargetDC(void* bits, int width, int height, int pitch, int bits_per_pixel,
                         DWORD red_mask, DWORD green_mask, DWORD blue_mask);

// Lets the window component draw and measure the text of the windows it draws itself (list
// boxes, the captions of owned windows, a message box the desktop cannot show) through this
// component's text engine.
void InstallWindowTextPainter();

// The font file a face name resolves to (for tests and diagnostics), empty when none.
std::string ResolveFontFile(LPCSTR face);
}  // namespace platform
