/*
 * Gathers facts about the machine, its display adapter and its Direct3D device and writes them as
 * one text report. WriteSystemInformation drives the run: it opens the file first, then works
 * through the sections in order and hands each finished row to WriteLine, which passes the text on
 * to WriteText. Rows are made by Line, mostly with the label right-aligned to 40 columns so that
 * the colons line up. A missing Direct3D owner or a failed adapter query leaves zeros or drops
 * rows, and the rest of the report is still written. Nothing is kept between calls.
 */
#include "gfx3d/system_information.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cpuid.h"
#include "core/utility.h"
#include "gfx3d/direct3d8.h"
#include "platform/kernel/system_status.h"

namespace LumoGameSDK4th::Base::Auxiliary {

using Graphics::Graphics3D::CD3DDeviceCaps;
using Graphics::Graphics3D::CDirect3D8;
using File::CFile;
using File::IFile;

namespace {

// One report line of at most 2 KB.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf stops at 2047 characters plus the terminator, so a longer row is cut short and never
// overruns the buffer. A std::string argument has to be passed as c_str(), since it travels
// through the variable argument list.
std::string Line(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

// The table is indexed by the format's numeric value less 20, the value of D3DFMT_R8G8B8; 22, for
// instance, gives entry 2, X8R8G8B8. The result is null outside the table and also for 28, the gap
// inside it, so callers must test it before printing.
const char* FormatName(D3DFORMAT format) {
  static const char* const kNames[] = {"R8G8B8",   "A8R8G8B8", "X8R8G8B8", "R5G6B5",    "X1R5G5B5", "A1R5G5B5",
                                       "A4R4G4B4", "R3G3B2",   nullptr,    "A8R3G3B2", "X4R4G4B4"};
  // This also catches format 0, which a zeroed display mode carries when no mode could be read.
  if (format < 20 || format > 30) return nullptr;
  return kNames[format - 20];
}

// The chosen name is itself the format string: code 9 with service pack 3 gives "WindowsXP
// ServicePack 3". The first two names have no %d, and printf ignores the surplus argument.
std::string OsName(int code, int servicePack) {
  static const char* const kNames[] = {"不明なWindows",
                                       "Windows95以前",
                                       "Windows95 ServicePack %d",
                                       "Windows95OSR2 ServicePack %d",
                                       "Windows98 ServicePack %d",
                                       "Windows98SE ServicePack %d",
                                       "WindowsME ServicePack %d",
                                       "WindowsNT ServicePack %d",
                                       "Windows2000 ServicePack %d",
                                       "WindowsXP ServicePack %d",
                                       "Windows2003Server ServicePack %d",
                                       "WindowsVista ServicePack %d",
                                       "Windows7 ServicePack %d",
                                       "WindowsVista Later ServicePack %d"};
  // An unknown code falls back to entry 0. The upper bound is the last index of the table and has
  // to move with it when a name is added.
  if (code < 0 || code > 13) code = 0;
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), kNames[code], servicePack);
  return buffer;
}

// The capabilities are printed from a table of label, offset and type, so a further one needs just
// a table row. DeviceType stays outside the table because it is printed as a name and not as a
// number.
void CapsLines(IFile* file, const D3DCAPS8& caps) {
  struct Field {
    const char* label;
    std::size_t offset;
    bool is_float;
  };
// Label and offset come from the same member name, so they cannot drift apart. The float flag is
// set by hand and must match the member's type, or its bits are printed as the wrong kind of
// number.
#define TAMSEL_CAP(name, f) {#name, offsetof(D3DCAPS8, name), f}
  static const Field kFields[] = {
      TAMSEL_CAP(AdapterOrdinal, false),          TAMSEL_CAP(Caps, false),
      TAMSEL_CAP(Caps2, false),                   TAMSEL_CAP(Caps3, false),
      TAMSEL_CAP(PresentationIntervals, false),   TAMSEL_CAP(CursorCaps, false),
      TAMSEL_CAP(DevCaps, false),                 TAMSEL_CAP(PrimitiveMiscCaps, false),
      TAMSEL_CAP(RasterCaps, false),              TAMSEL_CAP(ZCmpCaps, false),
      TAMSEL_CAP(SrcBlendCaps, false),            TAMSEL_CAP(DestBlendCaps, false),
      TAMSEL_CAP(AlphaCmpCaps, false),            TAMSEL_CAP(ShadeCaps, false),
      TAMSEL_CAP(TextureCaps, false),             TAMSEL_CAP(TextureFilterCaps, false),
      TAMSEL_CAP(CubeTextureFilterCaps, false),   TAMSEL_CAP(VolumeTextureFilterCaps, false),
      TAMSEL_CAP(TextureAddressCaps, false),      TAMSEL_CAP(VolumeTextureAddressCaps, false),
      TAMSEL_CAP(LineCaps, false),                TAMSEL_CAP(MaxTextureWidth, false),
      TAMSEL_CAP(MaxTextureHeight, false),        TAMSEL_CAP(MaxVolumeExtent, false),
      TAMSEL_CAP(MaxTextureRepeat, false),        TAMSEL_CAP(MaxTextureAspectRatio, false),
      TAMSEL_CAP(MaxAnisotropy, false),           TAMSEL_CAP(MaxVertexW, true),
      TAMSEL_CAP(GuardBandLeft, true),            TAMSEL_CAP(GuardBandTop, true),
      TAMSEL_CAP(GuardBandRight, true),           TAMSEL_CAP(GuardBandBottom, true),
      TAMSEL_CAP(ExtentsAdjust, true),            TAMSEL_CAP(StencilCaps, false),
      TAMSEL_CAP(FVFCaps, false),                 TAMSEL_CAP(TextureOpCaps, false),
      TAMSEL_CAP(MaxTextureBlendStages, false),   TAMSEL_CAP(MaxSimultaneousTextures, false),
      TAMSEL_CAP(VertexProcessingCaps, false),    TAMSEL_CAP(MaxActiveLights, false),
      TAMSEL_CAP(MaxUserClipPlanes, false),       TAMSEL_CAP(MaxVertexBlendMatrices, false),
      TAMSEL_CAP(MaxVertexBlendMatrixIndex, false), TAMSEL_CAP(MaxPointSize, true),
      TAMSEL_CAP(MaxPrimitiveCount, false),       TAMSEL_CAP(MaxVertexIndex, false),
      TAMSEL_CAP(MaxStreams, false),              TAMSEL_CAP(MaxStreamStride, false),
      TAMSEL_CAP(VertexShaderVersion, false),     TAMSEL_CAP(MaxVertexShaderConst, false),
      TAMSEL_CAP(PixelShaderVersion, false),      TAMSEL_CAP(MaxPixelShaderValue, true),
  };
#undef TAMSEL_CAP
  switch (caps.DeviceType) {
    case D3DDEVTYPE_HAL:
      WriteLine(file, Line("%40s : HAL", "DeviceType"));
      break;
    case D3DDEVTYPE_REF:
      WriteLine(file, Line("%40s : REF", "DeviceType"));
      break;
    case D3DDEVTYPE_SW:
      WriteLine(file, Line("%40s : SW", "DeviceType"));
      break;
    default:
      WriteLine(file, Line("%40s : 0x%X(Unkown)", "DeviceType", static_cast<unsigned>(caps.DeviceType)));
      break;
  }
  // Members are reached by byte offset and copied out with memcpy, which reads either type without
  // breaking the aliasing rules. Both branches copy four bytes, so a table entry must name a
  // four-byte member.
  const auto* base = reinterpret_cast<const unsigned char*>(&caps);
  for (const Field& f : kFields) {
    if (f.is_float) {
      float value;
      std::memcpy(&value, base + f.offset, sizeof(value));
      WriteLine(file, Line("%40s : %f", f.label, static_cast<double>(value)));
    } else {
      DWORD value;
      std::memcpy(&value, base + f.offset, sizeof(value));
      WriteLine(file, Line("%40s : 0x%08X", f.label, static_cast<unsigned>(value)));
    }
  }
}

}  // namespace

bool OpenSystemInformationFile(CFile* file) {
  const std::string folder = GetUserDataDirectory();
  // Without a data folder there is no place for the report, so this fails before anything is
  // created on disk.
  if (folder.empty()) return false;
  // The folders must exist first, because creating a file does not create its missing parents.
  CreateDirectoryTree(folder);
  // The separator is added unconditionally, so a folder that already ends in a backslash has two
  // in a row until the helper has run.
  const std::string path = RemoveDoubleBackslash(folder + "\\" + "info.txt");
  return file->Create(path.c_str(), true);
}

// Empty text still writes the line end, which is how the blank lines between sections are made.
void WriteLine(IFile* file, const std::string& text) {
  WriteText(file, text);
  file->Write("\r\n", 1, 2);
}

void WriteText(IFile* file, const std::string& text) {
  // Empty text makes no Write call at all.
  if (!text.empty()) file->Write(text.data(), 1, static_cast<uint32_t>(text.size()));
}

void WriteSystemInformation(CD3DDeviceCaps* caps) {
  if (caps == nullptr) return;
  CFile file;
  // Opening comes before any gathering, so when the file cannot be made the clock is not measured
  // and no device is queried.
  if (!OpenSystemInformationFile(&file)) return;
  IFile* f = &file;

  WriteLine(f, "■■■■■システム情報■■■■■");
  WriteLine(f, GetModulePath());
  WriteLine(f, "");
  WriteLine(f, "----------System----------");
  int service_pack = 0;
  const int version = GetWindowsVersionEx(&service_pack);
  WriteLine(f, Line("%40s : %s", "OS名", OsName(version, service_pack).c_str()));
  CCPUID* cpu = CCPUID::GetInstance();
  WriteLine(f, Line("%40s : %s", "CPU名", cpu->GetBrand().c_str()));
  WriteLine(f, Line("%40s : %s", "CPUベンダID", cpu->GetVendor().c_str()));
  const std::int64_t mhz = CCPUID::MeasureClockMHz();
  char ghz[64];
  // The clock is shown in both units: a measured 3200 gives "3200 MHz ( 3.200000 GHz )".
  std::snprintf(ghz, sizeof(ghz), "%f", static_cast<double>(static_cast<unsigned>(mhz)) / 1000.0);
  WriteLine(f, Line("%40s : %d MHz ( %s GHz )", "CPU周波数(実測値)", static_cast<int>(mhz), ghz));
  // The row is built up piece by piece because the instruction sets are tested independently. With
  // none present the label is still written.
  std::string type = Line("%40s : ", "CPUタイプ");
  if (cpu->Has(CCPUID::kMMX)) type += "MMX  ";
  if (cpu->Has(CCPUID::kSSE)) type += "SSE  ";
  if (cpu->Has(CCPUID::kSSE2)) type += "SSE2  ";
  if (cpu->Has(CCPUID::k3DNow)) type += "3DNow!  ";
  if (cpu->Has(CCPUID::k3DNowExt)) type += "E3DNow!  ";
  WriteLine(f, type);
  MEMORYSTATUS memory{};
  // The structure carries its own size, which is filled in before the call as the Windows
  // convention asks.
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);
  // Shifting right by 20 turns bytes into whole megabytes and drops the remainder: 536870912 bytes
  // print as 512.
  WriteLine(f, Line("%40s : %6dMB", "最大物理メモリ", static_cast<int>(memory.dwTotalPhys >> 20)));
  WriteLine(f, Line("%40s : %6dMB", "空き物理メモリ", static_cast<int>(memory.dwAvailPhys >> 20)));
  WriteLine(f, Line("%40s : %6dMB", "最大仮想メモリ", static_cast<int>(memory.dwTotalVirtual >> 20)));
  WriteLine(f, Line("%40s : %6dMB", "空き仮想メモリ", static_cast<int>(memory.dwAvailVirtual >> 20)));
  WriteLine(f, "");

  WriteLine(f, "----------Display----------");
  DISPLAY_DEVICEA display{};
  // Windows requires cb to be set before the call. Index 0 with a null device name asks for the
  // first display adapter; if that fails, its two rows are left out.
  display.cb = sizeof(display);
  if (EnumDisplayDevicesA(nullptr, 0, &display, 0)) {
    WriteLine(f, Line("%40s : %s", "デバイス種類", display.DeviceName));
    WriteLine(f, Line("%40s : %s", "デバイス名前", display.DeviceString));
  }
  WriteLine(f, Line("%40s : %6d MB", "最大VRAM量", static_cast<int>(caps->GetTotalTextureMemory() >> 20)));
  WriteLine(f, Line("%40s : %6d MB", "空きVRAM量", static_cast<int>(caps->GetFreeTextureMemory() >> 20)));
  WriteLine(f, "");
  WriteLine(f, Line("%40s", "○現在の画面構成"));
  CDirect3D8* owner = caps->GetOwner();
  // Zeroed so that without an owner the rows below print 0 and the format is reported as unknown.
  D3DDISPLAYMODE mode{};
  if (owner != nullptr) owner->GetAdapterDisplayMode(&mode);
  WriteLine(f, Line("%40s : %d", "Width", static_cast<int>(mode.Width)));
  WriteLine(f, Line("%40s : %d", "Height", static_cast<int>(mode.Height)));
  WriteLine(f, Line("%40s : %d", "RefreshRate", static_cast<int>(mode.RefreshRate)));
  if (const char* name = FormatName(mode.Format)) {
    WriteLine(f, Line("%40s : %s", "Format", name));
  } else {
    WriteLine(f, Line("Format : %d(Unknown)", static_cast<int>(mode.Format)));
  }
  WriteLine(f, "");

  WriteLine(f, "----------Display Device Caps----------");
  CapsLines(f, caps->GetCaps());
  WriteLine(f, "");

  WriteLine(f, "----------Display Format----------");
  // Without an owner or its Direct3D object the count becomes 0, so the loop is skipped and the
  // section holds only its heading.
  IDirect3D8* d3d = owner != nullptr ? owner->GetDirect3D() : nullptr;
  const UINT count = d3d != nullptr ? d3d->GetAdapterModeCount(0) : 0u;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE m{};
    // A mode that cannot be read is left out, and the listing goes on with the next one.
    if (FAILED(d3d->EnumAdapterModes(0, i, &m))) continue;
    const char* name = FormatName(m.Format);
    WriteLine(f, Line("%5d×%5d : %3dHz : %s", static_cast<int>(m.Width), static_cast<int>(m.Height),
                      static_cast<int>(m.RefreshRate), name != nullptr ? name : "Unknown"));
  }
  file.Close();
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
