// The Direct3D 8 interface of the platform, as the SDK uses it: the object, the device,
// surfaces, textures and vertex buffers, with their records and constants. Our device is a
// software rasterizer (platform/d3d8/rasterizer.h); it presents through the window backend.
#pragma once

#include "platform/kernel/win_types.h"

// Callers hand this to Direct3DCreate8 as its sdk_version argument.
#define D3D_SDK_VERSION 220u

using D3DCOLOR = DWORD;
// Each channel is cut to its low 8 bits, so an oversized value wraps and can't spill into its
// neighbour: 256 becomes 0, not 255. D3DCOLOR_ARGB(255, 0x12, 0x34, 0x56) gives 0xFF123456. Clamp
// before the call if saturation is wanted.
#define D3DCOLOR_ARGB(a, r, g, b) \
  (static_cast<D3DCOLOR>((((a) & 0xFFu) << 24) | (((r) & 0xFFu) << 16) | (((g) & 0xFFu) << 8) | ((b) & 0xFFu)))

// ---- Enumerations (plain 32-bit values, as the SDK stores and compares them) ----
using D3DFORMAT = DWORD;
// The default format lists in D3D8Figures spell some of these as bare numbers (20 to 30), so a
// renumbering here would silently change what those lists mean.
#define D3DFMT_UNKNOWN 0u
#define D3DFMT_R8G8B8 20u
#define D3DFMT_A8R8G8B8 21u
#define D3DFMT_X8R8G8B8 22u
#define D3DFMT_R5G6B5 23u
#define D3DFMT_X1R5G5B5 24u
#define D3DFMT_A1R5G5B5 25u
#define D3DFMT_A4R4G4B4 26u
#define D3DFMT_R3G3B2 27u
#define D3DFMT_A8 28u
#define D3DFMT_A8R3G3B2 29u
#define D3DFMT_X4R4G4B4 30u
#define D3DFMT_A8P8 40u
#define D3DFMT_P8 41u
#define D3DFMT_L8 50u
#define D3DFMT_A8L8 51u
#define D3DFMT_A4L4 52u
#define D3DFMT_V8U8 60u
#define D3DFMT_L6V5U5 61u
#define D3DFMT_X8L8V8U8 62u
#define D3DFMT_Q8W8V8U8 63u
#define D3DFMT_V16U16 64u
#define D3DFMT_W11V11U10 65u
#define D3DFMT_D16_LOCKABLE 70u
#define D3DFMT_D32 71u
#define D3DFMT_D15S1 73u
#define D3DFMT_D24S8 75u
#define D3DFMT_D24X8 77u
#define D3DFMT_D24X4S4 79u
#define D3DFMT_D16 80u
#define D3DFMT_INDEX16 101u
#define D3DFMT_INDEX32 102u

using D3DDEVTYPE = DWORD;
#define D3DDEVTYPE_HAL 1u
#define D3DDEVTYPE_REF 2u
#define D3DDEVTYPE_SW 3u

using D3DPOOL = DWORD;
#define D3DPOOL_DEFAULT 0u
#define D3DPOOL_MANAGED 1u
#define D3DPOOL_SYSTEMMEM 2u

using D3DRESOURCETYPE = DWORD;
#define D3DRTYPE_SURFACE 1u
#define D3DRTYPE_TEXTURE 3u
#define D3DRTYPE_VERTEXBUFFER 6u

// Usage values are single bits and may be combined with |, unlike the pools and resource types
// above, which are plain numbers to compare with ==.
#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010u
#define D3DUSAGE_DYNAMIC 0x00000200u

#define D3DCREATE_MULTITHREADED 0x00000004u
// The interface expects exactly one of the three vertex processing bits in the behavior argument
// of CreateDevice; D3DCREATE_MULTITHREADED may be added to it.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

using D3DSWAPEFFECT = DWORD;
// Plain numbers, not bits: DISCARD | FLIP would be 3, which is COPY.
#define D3DSWAPEFFECT_DISCARD 1u
#define D3DSWAPEFFECT_FLIP 2u
#define D3DSWAPEFFECT_COPY 3u
#define D3DSWAPEFFECT_COPY_VSYNC 4u

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

using D3DMULTISAMPLE_TYPE = DWORD;
#define D3DMULTISAMPLE_NONE 0u

using D3DBACKBUFFER_TYPE = DWORD;
#define D3DBACKBUFFER_TYPE_MONO 0u

// Bits for the flags argument of Clear. Target and depth together are 3; a buffer whose bit is
// absent keeps its contents.
#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

using D3DPRIMITIVETYPE = DWORD;
// Draw calls count primitives, so the vertices needed depend on the type. For n primitives a point
// list takes n, a line list 2n, a line strip n + 1, a triangle list 3n, and a strip or fan n + 2.
// Two triangles are 6 vertices as a list but 4 as a strip.
#define D3DPT_POINTLIST 1u
#define D3DPT_LINELIST 2u
#define D3DPT_LINESTRIP 3u
#define D3DPT_TRIANGLELIST 4u
#define D3DPT_TRIANGLESTRIP 5u
#define D3DPT_TRIANGLEFAN 6u

using D3DTRANSFORMSTATETYPE = DWORD;
#define D3DTS_VIEW 2u
#define D3DTS_PROJECTION 3u
// The world matrix lies far from the other two numbers, so a table indexed directly by state would
// need at least 257 entries.
#define D3DTS_WORLD 256u

using D3DRENDERSTATETYPE = DWORD;
#define D3DRS_ZENABLE 7u
#define D3DRS_FILLMODE 8u
#define D3DRS_SHADEMODE 9u
#define D3DRS_ZWRITEENABLE 14u
#define D3DRS_ALPHATESTENABLE 15u
#define D3DRS_SRCBLEND 19u
#define D3DRS_DESTBLEND 20u
#define D3DRS_CULLMODE 22u
#define D3DRS_ZFUNC 23u
#define D3DRS_ALPHAREF 24u
#define D3DRS_ALPHAFUNC 25u
#define D3DRS_DITHERENABLE 26u
#define D3DRS_ALPHABLENDENABLE 27u
#define D3DRS_FOGENABLE 28u
#define D3DRS_SPECULARENABLE 29u
#define D3DRS_FOGCOLOR 34u
// Fog start and end are floats carried in the DWORD as their bit pattern, not converted: 1.0f is
// passed as 0x3F800000. A plain cast to DWORD would store 1, a tiny denormal.
#define D3DRS_FOGSTART 36u
#define D3DRS_FOGEND 37u
#define D3DRS_EDGEANTIALIAS 40u
#define D3DRS_RANGEFOGENABLE 48u
#define D3DRS_STENCILENABLE 52u
#define D3DRS_LIGHTING 137u
#define D3DRS_AMBIENT 139u
#define D3DRS_SOFTWAREVERTEXPROCESSING 153u
// Size of a table indexed by state number, as DrawRecord::render_states is. It is one past the
// last index, and the numbers in between are sparse.
#define D3DRS_MAX 256u

#define D3DZB_FALSE 0u
#define D3DZB_TRUE 1u
#define D3DFILL_POINT 1u
#define D3DFILL_WIREFRAME 2u
#define D3DFILL_SOLID 3u
#define D3DSHADE_FLAT 1u
#define D3DSHADE_GOURAUD 2u
#define D3DCULL_NONE 1u
// The name tells which winding is thrown away, not which is kept.
#define D3DCULL_CW 2u
#define D3DCULL_CCW 3u

// The new value stands on the left: LESS passes when new < stored. Value minus one is a mask of
// accepted outcomes, with 1 for less, 2 for equal and 4 for greater: LESSEQUAL is 4 - 1 = 3 = 1 |
// 2, and ALWAYS is 8 - 1 = 7.
#define D3DCMP_NEVER 1u
#define D3DCMP_LESS 2u
#define D3DCMP_EQUAL 3u
#define D3DCMP_LESSEQUAL 4u
#define D3DCMP_GREATER 5u
#define D3DCMP_NOTEQUAL 6u
#define D3DCMP_GREATEREQUAL 7u
#define D3DCMP_ALWAYS 8u

#define D3DBLEND_ZERO 1u
#define D3DBLEND_ONE 2u
#define D3DBLEND_SRCCOLOR 3u
#define D3DBLEND_INVSRCCOLOR 4u
#define D3DBLEND_SRCALPHA 5u
#define D3DBLEND_INVSRCALPHA 6u
#define D3DBLEND_DESTALPHA 7u
#define D3DBLEND_INVDESTALPHA 8u
#define D3DBLEND_DESTCOLOR 9u
#define D3DBLEND_INVDESTCOLOR 10u

using D3DTEXTURESTAGESTATETYPE = DWORD;
#define D3DTSS_COLOROP 1u
#define D3DTSS_COLORARG1 2u
#define D3DTSS_COLORARG2 3u
#define D3DTSS_ALPHAOP 4u
#define D3DTSS_ALPHAARG1 5u
#define D3DTSS_ALPHAARG2 6u
#define D3DTSS_TEXCOORDINDEX 11u
#define D3DTSS_ADDRESSU 13u
#define D3DTSS_ADDRESSV 14u
#define D3DTSS_MAGFILTER 16u
#define D3DTSS_MINFILTER 17u
#define D3DTSS_MIPFILTER 18u
// Row length for a table of one stage's states, indexed by type, as in DrawRecord::stage_states.
#define D3DTSS_MAX 32u

// A stage whose colour operation is DISABLE ends the chain: the stages after it don't take part
// either.
#define D3DTOP_DISABLE 1u
#define D3DTOP_SELECTARG1 2u
#define D3DTOP_SELECTARG2 3u
#define D3DTOP_MODULATE 4u

#define D3DTA_DIFFUSE 0u
// The result of the previous stage; at stage 0, where there is none, it means the diffuse colour.
#define D3DTA_CURRENT 1u
#define D3DTA_TEXTURE 2u
#define D3DTA_TFACTOR 3u

#define D3DTADDRESS_WRAP 1u
#define D3DTADDRESS_MIRROR 2u
#define D3DTADDRESS_CLAMP 3u

// As the mip filter, NONE turns mipmapping off, so the top level is sampled at every size.
#define D3DTEXF_NONE 0u
#define D3DTEXF_POINT 1u
#define D3DTEXF_LINEAR 2u

// Flexible vertex format bits.
#define D3DFVF_XYZ 0x002u
// Positions of this kind are already in target coordinates and skip the transforms; the fourth
// float is 1/w.
#define D3DFVF_XYZRHW 0x004u
// The position is a field, not a set of flags, so compare the masked value: (fvf & mask) ==
// D3DFVF_XYZ. Testing the XYZ bit alone would also accept other codes in the field, such as 0x006.
#define D3DFVF_POSITION_MASK 0x00Eu
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_SPECULAR 0x080u
#define D3DFVF_TEXCOUNT_MASK 0xF00u
// Number of texture coordinate sets: (fvf & D3DFVF_TEXCOUNT_MASK) >> 8. For 0x144 that is 1, and
// the rest reads as XYZRHW plus DIFFUSE, so with a two-float coordinate set a vertex takes 16 + 4
// + 8 = 28 bytes.
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX2 0x200u

#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_NOSYSLOCK 0x00000800u
#define D3DLOCK_DISCARD 0x00002000u

// Vertex shader declarations.
#define D3DVSDT_FLOAT1 0u
// For the FLOAT types the value plus one is the number of floats, so FLOAT3 (2) takes 12 bytes.
// D3DCOLOR breaks the pattern: it is one packed DWORD of 4 bytes.
#define D3DVSDT_FLOAT2 1u
#define D3DVSDT_FLOAT3 2u
#define D3DVSDT_FLOAT4 3u
#define D3DVSDT_D3DCOLOR 4u
#define D3DVSD_STREAM(n) (0x20000000u | static_cast<DWORD>(n))
// Places the data type from bit 16 up and the register in the low bits: D3DVSD_REG(5,
// D3DVSDT_D3DCOLOR) is 0x40040005. Neither argument is masked, so a register above 0xFFFF would
// alter the type.
#define D3DVSD_REG(reg, type) (0x40000000u | (static_cast<DWORD>(type) << 16) | static_cast<DWORD>(reg))
// A declaration is passed without a length, so this token is the only mark of its end and must be
// the last one in the array.
#define D3DVSD_END() 0xFFFFFFFFu

// Shader versions: byte 1 the major, byte 0 the minor number.
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | (static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor))
// Versions of one kind compare as plain integers: vertex 1.1 is 0xFFFE0101, pixel 1.4 is
// 0xFFFF0104. The high word differs by kind, so a pixel version ranks above every vertex version,
// and the two must not be compared.
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | (static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor))

// Capability bits.
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000u
#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001u
// Among the texture bits, POW2 and SQUAREONLY state restrictions, while PERSPECTIVE and ALPHA
// state abilities; setting every bit does not describe a more capable device.
#define D3DPTEXTURECAPS_POW2 0x00000002u
#define D3DPTEXTURECAPS_ALPHA 0x00000004u
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020u
#define D3DPTEXTURECAPS_NONPOW2CONDITIONAL 0x00000100u
// The bit follows from the filter number f: 0x100 << (f - 1) for minifying and 0x01000000 << (f -
// 1) for magnifying. D3DTEXF_LINEAR (2) thus gives 0x200 and 0x02000000.
#define D3DPTFILTERCAPS_MINFPOINT 0x00000100u
#define D3DPTFILTERCAPS_MINFLINEAR 0x00000200u
#define D3DPTFILTERCAPS_MAGFPOINT 0x01000000u
#define D3DPTFILTERCAPS_MAGFLINEAR 0x02000000u
#define D3DPTADDRESSCAPS_WRAP 0x00000001u
#define D3DPTADDRESSCAPS_CLAMP 0x00000004u
// Each bit is 1 << (blend value - 1): D3DBLEND_SRCALPHA is 5 and gives 0x10, D3DBLEND_INVDESTCOLOR
// is 10 and gives 0x200. The texture operation and address bits here follow the same rule.
#define D3DPBLENDCAPS_ZERO 0x00000001u
#define D3DPBLENDCAPS_ONE 0x00000002u
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004u
#define D3DPBLENDCAPS_SRCALPHA 0x00000010u
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020u
#define D3DPBLENDCAPS_INVDESTCOLOR 0x00000200u
#define D3DPMISCCAPS_CULLNONE 0x00000010u
#define D3DPMISCCAPS_CULLCW 0x00000020u
#define D3DPMISCCAPS_CULLCCW 0x00000040u
#define D3DPSHADECAPS_COLORGOURAUDRGB 0x00000008u
#define D3DTEXOPCAPS_DISABLE 0x00000001u
#define D3DTEXOPCAPS_SELECTARG1 0x00000002u
#define D3DTEXOPCAPS_SELECTARG2 0x00000004u
#define D3DTEXOPCAPS_MODULATE 0x00000008u
#define D3DPRASTERCAPS_FOGVERTEX 0x00000080u
#define D3DCAPS2_DYNAMICTEXTURES 0x20000000u
#define D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD 0x00000020u
#define D3DLINECAPS_TEXTURE 0x00000001u
// The masked low word is a number of coordinate sets, not a set of bits.
#define D3DFVFCAPS_TEXCOORDCOUNTMASK 0x0000FFFFu

// ---- Result codes ----
#define D3D_OK S_OK
// The cast turns the unsigned literal into a negative HRESULT, which is what makes FAILED() true
// for these codes.
#define D3DERR_DEVICELOST (static_cast<HRESULT>(0x88760868u))
#define D3DERR_DEVICENOTRESET (static_cast<HRESULT>(0x88760869u))
#define D3DERR_NOTAVAILABLE (static_cast<HRESULT>(0x8876086Au))
#define D3DERR_INVALIDCALL (static_cast<HRESULT>(0x8876086Cu))
#define D3DERR_OUTOFVIDEOMEMORY (static_cast<HRESULT>(0x8876017Cu))
#define D3DERR_NOTFOUND (static_cast<HRESULT>(0x88760866u))
#define D3DERR_INVALIDDEVICE (static_cast<HRESULT>(0x88760867u))
#define D3DERR_DRIVERINTERNALERROR (static_cast<HRESULT>(0x88760827u))

// ---- Records ----
struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
  // A width or height of 0 asks for the size of the window's client area.
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  // Has a meaning only while EnableAutoDepthStencil is true.
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  UINT Width;
  UINT Height;
};

struct D3DLOCKED_RECT {
  // Bytes from one row to the next, which may be more than width times texel size. Step rows with
  // it: at a pitch of 64, row 3 starts 192 bytes after pBits. For a partial lock pBits is the
  // rectangle's top left texel.
  INT Pitch;
  void* pBits;
};

struct D3DVIEWPORT8 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};

// x2 and y2 lie just outside the area: {0, 0, 10, 5} covers 10 by 5 pixels.
struct D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
};

// Both views share the same 64 bytes, row by row. The names count from 1 and the array from 0, so
// _41 is m[3][0]. Vectors are rows multiplied from the left, which puts the translation in _41,
// _42 and _43.
struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

// Stored r, g, b, a as floats, whereas D3DCOLOR has alpha in its top byte.
struct D3DCOLORVALUE {
  float r;
  float g;
  float b;
  float a;
};

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

// The capability record: 53 fields in this order (the system report prints them all).
struct D3DCAPS8 {
  // All fields are 4 bytes wide, so the record is 53 * 4 = 212 bytes with no padding.
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD CursorCaps;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD ShadeCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD CubeTextureFilterCaps;
  DWORD VolumeTextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD VolumeTextureAddressCaps;
  DWORD LineCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxVolumeExtent;
  DWORD MaxTextureRepeat;
  DWORD MaxTextureAspectRatio;
  DWORD MaxAnisotropy;
  // This field and the next five are floats amid DWORDs, as are MaxPointSize and
  // MaxPixelShaderValue; code that walks the record as DWORDs would show their bit patterns.
  float MaxVertexW;
  float GuardBandLeft;
  float GuardBandTop;
  float GuardBandRight;
  float GuardBandBottom;
  float ExtentsAdjust;
  DWORD StencilCaps;
  DWORD FVFCaps;
  DWORD TextureOpCaps;
  DWORD MaxTextureBlendStages;
  DWORD MaxSimultaneousTextures;
  DWORD VertexProcessingCaps;
  DWORD MaxActiveLights;
  DWORD MaxUserClipPlanes;
  DWORD MaxVertexBlendMatrices;
  DWORD MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  DWORD MaxPrimitiveCount;
  DWORD MaxVertexIndex;
  DWORD MaxStreams;
  DWORD MaxStreamStride;
  // Holds a D3DVS_VERSION code, and PixelShaderVersion a D3DPS_VERSION code; compare each with its
  // own macro.
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
  float MaxPixelShaderValue;
};

// ---- Interfaces ----
struct IDirect3D8;
// Declared ahead because the interfaces name one another in their signatures.
struct IDirect3DDevice8;
struct IDirect3DSurface8;
struct IDirect3DTexture8;
struct IDirect3DVertexBuffer8;

// By the COM rule, an interface pointer returned through an out parameter, here and in the
// interfaces below, carries a reference that the caller must Release.
struct IDirect3DResource8 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

// The type in which textures are bound and returned by the device. Check GetType for
// D3DRTYPE_TEXTURE before casting down to IDirect3DTexture8.
struct IDirect3DBaseTexture8 : IDirect3DResource8 {
  virtual DWORD GetLevelCount() = 0;
};

// Not a IDirect3DResource8, so it repeats GetDevice and has no GetType; its kind is found in the
// Type field of GetDesc.
struct IDirect3DSurface8 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Whole surface when rect is null; a second lock before the unlock fails.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // Ends the use of pBits. Every path after a successful lock must come here, error paths too, or
  // the next LockRect fails.
  virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface is a view of the level's own texels, not a copy, so writes through it change the
  // texture.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // Takes the same level as the lock. Level 0 is the largest and each next one halves: level 2 of
  // a 256 texel side has 64.
  virtual HRESULT UnlockRect(UINT level) = 0;
};

struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  DWORD FVF;
};

struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
  // Offset 0 and size 0 lock the whole buffer.
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DDevice8 : IUnknown {
  // Polled after a loss: D3DERR_DEVICELOST means wait, D3DERR_DEVICENOTRESET means Reset may now
  // be called.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetDirect3D(IDirect3D8** object) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  // The interface requires D3DPOOL_DEFAULT resources to be released first and made again
  // afterwards, and states to be set anew.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND override_window, const void* dirty_region) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
  // levels 0 asks for the full chain down to 1x1, which is 9 levels for 256x256.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) = 0;
  virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                            IDirect3DSurface8** surface) = 0;
  // Copies without scaling or format conversion. Null source_rects means the whole surface;
  // otherwise count gives the number of rectangles, and of points when dest_points is given.
  virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* source_rects, UINT count,
                            IDirect3DSurface8* destination, const POINT* dest_points) = 0;
  // A null depth leaves drawing without a depth buffer. The viewport is set back to the whole new
  // target, so call SetViewport after this, not before.
  virtual HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) = 0;
  virtual HRESULT GetRenderTarget(IDirect3DSurface8** target) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // count 0 with null rects clears the whole viewport.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  // Null unbinds the stage.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) = 0;
  // Reads vertices straight from the caller's memory and leaves stream 0 unset, so a later
  // DrawPrimitive needs SetStreamSource again.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) = 0;
  virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) = 0;
  // Takes either an FVF code or a handle from CreateVertexShader. Bit 0 tells them apart: FVF
  // codes are even, handles odd.
  virtual HRESULT SetVertexShader(DWORD handle) = 0;
  virtual HRESULT GetVertexShader(DWORD* handle) = 0;
  virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
  // Counts registers of four floats, not floats: a 4x4 matrix is 4 registers, 64 bytes.
  virtual HRESULT SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
  // 0 returns to the fixed-function texture stages.
  virtual HRESULT SetPixelShader(DWORD handle) = 0;
  virtual HRESULT GetPixelShader(DWORD* handle) = 0;
  virtual HRESULT DeletePixelShader(DWORD handle) = 0;
  virtual HRESULT SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count) = 0;
  virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
};

struct IDirect3D8 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  // mode runs from 0 to GetAdapterModeCount - 1.
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                    D3DRESOURCETYPE resource_type, D3DFORMAT format) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;
};

using LPDIRECT3D8 = IDirect3D8*;
using LPDIRECT3DDEVICE8 = IDirect3DDevice8*;
using LPDIRECT3DSURFACE8 = IDirect3DSurface8*;
using LPDIRECT3DTEXTURE8 = IDirect3DTexture8*;
using LPDIRECT3DBASETEXTURE8 = IDirect3DBaseTexture8*;
using LPDIRECT3DVERTEXBUFFER8 = IDirect3DVertexBuffer8*;

// The object; null only when a test injects the failure.
IDirect3D8* Direct3DCreate8(UINT sdk_version);
