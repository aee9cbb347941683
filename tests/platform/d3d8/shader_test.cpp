// The assembler and the interpreters, on the SDK's shader texts: each run on small pictures
// and compared with the result worked out from the instruction semantics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/d3d8/d3dx8.h"
#include "test_support.h"

namespace d3d8test {
namespace {

// The texts as the transitions store them.
const std::string kVsA = "vs.1.0\t\t\t\t\t\t\nmov\toPos, v0\t\t\t\nmov\toT0 , v1\t\t\t\nmov\toT1 , v1\t\t\t\n\n";
// Yields the colour of t0 with alpha 1 - clamp(2 * c0 - t1.a). The first subtraction is not
// saturated, so a negative difference survives until add_sat clamps the sum. The last two lines
// are one co-issued pair writing rgb and alpha separately.
const std::string kPsA =
    "ps.1.0\t\t\t\t\t\t\t\ntex\t\tt0\t\t\t\t\t\ntex\t\tt1\t\t\t\t\t\nsub\t\tr1.a , c0 , t1\t\t\nadd_sat\tr1.a , r1 , "
    "c0\t\t\nmov\t\tr0.rgb , t0\t\t\t\n+ mov\t\tr0.a , 1-r1\t\t\t\n\n";
// Unlike kVsA, which copies v1 to both coordinate outputs, this passes v2 to the second one, so it
// needs the two-set declaration.
const std::string kVsB = "vs.1.0\t\t\t\t\t\nmov\toPos, v0\t\t\nmov\toT0 , v1\t\t\nmov\toT1 , v2\t\t\n\n";
// The first phase computes a coordinate and the second reads t0's stage with it. The coordinate is
// c0 * (2 * noise - 1) + t0; a component beyond c1 becomes c1 - c3, then a negative one becomes
// c2. OracleNoise repeats these steps in the same order.
const std::string kPsB =
    "ps.1.4\t\t\t\t\t\t\t\t\t\ntexcrd\t\tr0.rgb , t0.xyz\t\t\t\t\ntexld\t\tr1 , t1\t\t\t\t\t\t\nmad\t\tr1.rgb , c0 , "
    "r1_bx2 , r0\t\nsub\t\tr0.rgb , c1 , r1\t\t\t\nsub\t\tr2.rgb , c1 , c3\t\t\t\ncmp\t\tr1.rgb , r0 , r1 , "
    "r2\t\t\ncmp\t\tr1.rgb , r1 , r1 , c2\t\t\nphase\t\t\t\t\t\t\t\t\t\ntexld\t\tr0 , r1\t\t\t\t\t\t\n\n";
// Makes four coordinate sets from one, v1 plus c0 to c3, each held between c4 and c5. The clamp
// acts on the vertices only, which matters for the pixels between them.
const std::string kVsC =
    "vs.1.0\t\t\t\t\nmov oPos, v0\t\t\nadd r0, v1, c0\t\t\nadd r1, v1, c1\t\t\nadd r2, v1, c2\t\t\nadd r3, v1, "
    "c3\t\t\nmax r0, r0 , c4\t\nmax r1, r1 , c4\t\nmax r2, r2 , c4\t\nmax r3, r3 , c4\t\nmin oT0, r0 , c5\t\nmin "
    "oT1, r1 , c5\t\nmin oT2, r2 , c5\t\nmin oT3, r3 , c5\t\n\n";
// A weighted sum of four textures with the weights in c0 to c3. More taps than four take further
// draws added in the blender, as GaussianTapsAccumulate does.
const std::string kPsC =
    "ps.1.0\t\t\t\t\t\ntex t0\t\t\t\t\t\ntex t1\t\t\t\t\t\ntex t2\t\t\t\t\t\ntex t3\t\t\t\t\t\nmul r0 , t0 , "
    "c0\t\t\nmad r0 , t1 , c1 , r0\t\nmad r0 , t2 , c2 , r0\t\nmad r0 , t3 , c3 , r0\t\n\n";

// Position in v0 and one coordinate pair in v1: five floats, so streams bound with it use a stride
// of 20 bytes. The two-set declaration adds v2 and makes it 28.
const DWORD kDeclTex1[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                           D3DVSD_END()};
const DWORD kDeclTex2[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                           D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};

// Copies the tokens out so that the buffer can be released here. The buffer's size is in bytes,
// hence the division by four. On failure the caller's vector keeps what it held before.
HRESULT Assemble(const std::string& text, std::vector<DWORD>* tokens) {
  LPD3DXBUFFER buffer = nullptr;
  HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &buffer, nullptr);
  if (SUCCEEDED(hr)) {
    const auto* t = static_cast<const DWORD*>(buffer->GetBufferPointer());
    tokens->assign(t, t + buffer->GetBufferSize() / 4);
    buffer->Release();
  }
  return hr;
}

// Adds shader and quad helpers to the device fixture. They check with EXPECT because gtest's
// ASSERT macros return without a value, which a function returning a handle or pointer cannot do;
// after a failed check they therefore carry on.
struct ShaderTest : DeviceTest {
  DWORD PixelShader(const std::string& text) {
    std::vector<DWORD> tokens;
    EXPECT_EQ(Assemble(text, &tokens), D3D_OK);
    DWORD handle = 0;
    EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &handle), D3D_OK);
    return handle;
  }
  DWORD VertexShader(const std::string& text, const DWORD* decl) {
    std::vector<DWORD> tokens;
    EXPECT_EQ(Assemble(text, &tokens), D3D_OK);
    DWORD handle = 0;
    EXPECT_EQ(device_->CreateVertexShader(decl, tokens.data(), &handle, 0), D3D_OK);
    return handle;
  }
  // A clip-space quad with the transitions' half-texel corners, in a managed vertex buffer.
  IDirect3DVertexBuffer8* ClipQuad(float W, float H, float du, float dv, bool two_sets) {
    std::vector<float> v;
    // Order is bottom left, top left, bottom right, top right, as a strip needs. Clip space is 2
    // wide over W pixels, so 1 / W is half a pixel: for W = 8, x runs from -1.125 to 0.875, which
    // the viewport maps to -0.5 to 7.5. Texel centres then meet pixel centres.
    float corners[4][4] = {{-1 - 1 / W, -1 + 1 / H, 0, dv}, {-1 - 1 / W, 1 + 1 / H, 0, 0},
                           {1 - 1 / W, -1 + 1 / H, du, dv}, {1 - 1 / W, 1 + 1 / H, du, 0}};
    for (auto& c : corners) {
      v.insert(v.end(), {c[0], c[1], 0, c[2], c[3]});
      // The second set repeats the first, giving seven floats a vertex. The caller must bind the
      // buffer with stride 28 in this case and 20 otherwise.
      if (two_sets) v.insert(v.end(), {c[2], c[3]});
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    UINT bytes = static_cast<UINT>(v.size() * 4);
    EXPECT_EQ(device_->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    // A size of zero locks the whole buffer. The caller owns the returned buffer and releases it
    // after unbinding the stream.
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), bytes);
    vb->Unlock();
    return vb;
  }
};

TEST_F(ShaderTest, AssemblesEveryTextOfTheTransitions) {
  // The lengths count the tabs and line ends too, so an edit to a text's white space fails here
  // even where it would still assemble.
  struct Text {
    const std::string* text;
    std::size_t length;
    bool pixel;
  } texts[] = {{&kVsA, 62, false}, {&kPsA, 130, true}, {&kVsB, 58, false},
               {&kPsB, 242, true}, {&kVsC, 235, false}, {&kPsC, 149, true}};
  for (const Text& t : texts) {
    EXPECT_EQ(t.text->size(), t.length);
    std::vector<DWORD> tokens;
    ASSERT_EQ(Assemble(*t.text, &tokens), D3D_OK) << *t.text;
    // The high half of the version token tells the two kinds apart, 0xFFFF for pixel and 0xFFFE
    // for vertex shaders, and the stream closes with the end token 0x0000FFFF.
    EXPECT_EQ(tokens.front() >> 16, t.pixel ? 0xFFFFu : 0xFFFEu);
    EXPECT_EQ(tokens.back(), 0x0000FFFFu);
    DWORD handle = 0;
    if (t.pixel) {
      EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &handle), D3D_OK);
    } else {
      // The two-set declaration serves all three vertex shaders: it supplies v0 to v2, and the
      // texts that read only v0 and v1 leave the rest unused.
      EXPECT_EQ(device_->CreateVertexShader(kDeclTex2, tokens.data(), &handle, 0), D3D_OK);
    }
    EXPECT_EQ(handle & 1, 1u);  // shader handles are odd, FVF codes even
  }
  // Exactly `length` bytes are read: a text cut inside an instruction fails.
  std::vector<DWORD> tokens;
  LPD3DXBUFFER b = nullptr;
  // The first 47 bytes of kPsA are the version line (14), two tex lines (13 each) and seven
  // characters of the next, ending at "r1" of the sub instruction. Its sources lie past the given
  // length, so reading on to them would make this succeed.
  EXPECT_LT(D3DXAssembleShader(kPsA.data(), 47, 0, nullptr, &b, nullptr), 0);
  EXPECT_EQ(b, nullptr);
}

TEST_F(ShaderTest, BadTextFails) {
  const char* bad[] = {
      "",                                        // no version
      "ps.2.0\nmov r0, c0\n",                    // unknown version
      "vs.1.4\nmov oPos, v0\n",                  // vertex shaders stop at 1.1
      "ps.1.1\nfoo r0, c0\n",                    // unknown instruction
      "ps.1.1\nmov r2, c0\n",                    // r2 does not exist before ps.1.4
      "ps.1.1\nmov r0, c8\n",                    // c0-c7 only
      "ps.1.1\nmov r0\n",                        // missing operand
      "ps.1.1\nmov r0, c0, c1\n",                // one too many
      "ps.1.1\nmov r0.ar, c0\n",                 // mask out of order
      "ps.1.1\nmov r0, c0_x3\n",                 // unknown source modifier
      "ps.1.1\nmov_x9 r0, c0\n",                 // unknown instruction modifier
      "ps.1.1\ntexld r0, t0\n",                  // ps.1.4 only
      "ps.1.4\ntex t0\n",                        // not in ps.1.4
      "ps.1.4\nphase\nphase\n",                  // one phase
      "ps.1.4\nmov r0, t0\n",                    // texture registers only as coordinates
      "ps.1.1\n+ mov r0, c0\n",                  // co-issue without a partner
      "vs.1.1\nmov oPos, v0 // comment\n",       // nothing else on a line
      "vs.1.1\nmov r12, v0\n",                   // r0-r11
      "vs.1.1\nmov oT8, v0\n",                   // oT0-oT7
      "vs.1.1\nMOV oPos, v0\n",                  // lower case only
  };
  // The length passed leaves out the terminating zero. Every text must give the same error code,
  // no compiled buffer and a message that is not empty.
  for (const char* text : bad) {
    LPD3DXBUFFER compiled = nullptr, errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &compiled, &errors);
    std::string shown(text);
    // Line ends become bars so that a failure names its text on a single line.
    for (char& c : shown) c = c == '\n' ? '|' : c;
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << shown;
    EXPECT_EQ(compiled, nullptr);
    // This one is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(errors, nullptr);
    EXPECT_GT(std::strlen(static_cast<const char*>(errors->GetBufferPointer())), 0u);
    errors->Release();
  }
  char text[64];
  D3DXGetErrorString(D3DXERR_INVALIDDATA, text, sizeof(text));
  EXPECT_STREQ(text, "D3DXERR_INVALIDDATA");
  // Makes one call of the named function fail. kPsC is a valid text, so its failure here comes
  // from the hook alone, and the same text assembles again further down.
  platform::FailD3D8Call("D3DXAssembleShader", 1);
  std::vector<DWORD> tokens;
  EXPECT_LT(Assemble(kPsC, &tokens), 0);
  // Token streams the assembler did not make are refused by the device.
  DWORD junk[] = {D3DPS_VERSION(1, 1), 0x12345678u, 0x0000FFFFu};
  DWORD handle = 0;
  EXPECT_LT(device_->CreatePixelShader(junk, &handle), 0);
  ASSERT_EQ(Assemble(kPsC, &tokens), D3D_OK);
  // These tokens form a valid program of the wrong kind, so the vertex path has to look at the
  // version token.
  EXPECT_LT(device_->CreateVertexShader(kDeclTex1, tokens.data(), &handle, 0), 0);  // a pixel shader
}

TEST_F(ShaderTest, DevicesWithoutPixelShadersRefuseThem) {
  // Changed while the device already exists, so the limit has to take effect at shader creation
  // and not only when a device is made.
  platform::D3D8Config().pixel_shader_version = D3DPS_VERSION(1, 3);
  std::vector<DWORD> tokens;
  ASSERT_EQ(Assemble(kPsB, &tokens), D3D_OK);
  DWORD handle = 0;
  EXPECT_LT(device_->CreatePixelShader(tokens.data(), &handle), 0);  // ps.1.4 on a 1.3 device
  ASSERT_EQ(Assemble(kPsA, &tokens), D3D_OK);
  EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &handle), D3D_OK);
  // The same tokens were accepted just above, so this failure comes from the hook and not from the
  // program.
  platform::FailD3D8Call("CreatePixelShader", 1);
  EXPECT_LT(device_->CreatePixelShader(tokens.data(), &handle), 0);
  ASSERT_EQ(Assemble(kVsA, &tokens), D3D_OK);
  platform::FailD3D8Call("CreateVertexShader", 1);
  EXPECT_LT(device_->CreateVertexShader(kDeclTex1, tokens.data(), &handle, 0), 0);
  EXPECT_EQ(device_->CreateVertexShader(kDeclTex1, tokens.data(), &handle, 0), D3D_OK);
  EXPECT_EQ(device_->SetVertexShader(handle), D3D_OK);
  // Deletes the shader while it is the current one. The device must then report handle 0 and
  // refuse the old handle; current starts at 1 so that the 0 proves it was written.
  EXPECT_EQ(device_->DeleteVertexShader(handle), D3D_OK);
  DWORD current = 1;
  device_->GetVertexShader(&current);
  EXPECT_EQ(current, 0u);
  EXPECT_LT(device_->SetVertexShader(handle), 0);
}

// Shifts 0, 8, 16 and 24 pick blue, green, red and alpha of an ARGB value.
int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

// Allows a difference of one in each channel, for roundings that differ between the shader and the
// expected value. Alpha is compared too, so callers whose target has no alpha mask the top byte
// first.
void ExpectNear(std::uint32_t got, std::uint32_t want, const std::string& what) {
  for (int shift = 0; shift < 32; shift += 8) {
    EXPECT_NEAR(Channel(got, shift), Channel(want, shift), 1) << what << std::hex << " got " << got << " want "
                                                               << want;
  }
}

TEST_F(ShaderTest, RuleFadeShader) {
  // 8x4 picture and rule, drawn over the whole 8x4 target through VS-A and PS-A.
  MakeDevice(8, 4, D3DFMT_X8R8G8B8);
  auto picture = std::vector<std::uint32_t>(32);
  auto rule = std::vector<std::uint32_t>(32);
  for (int i = 0; i < 32; ++i) {
    // The largest index, 31, gives 217, 155 and 93 in red, green and blue, so no channel carries
    // into the next.
    picture[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x070503);
    // The rule sits in alpha alone, since kPsA reads only that channel of t1. Its values run from
    // 3 to 251 in steps of 8.
    rule[i] = static_cast<std::uint32_t>(i * 8 + 3) << 24;
  }
  IDirect3DTexture8* p = MakeTexture(8, 4, D3DFMT_A8R8G8B8, picture);
  IDirect3DTexture8* r = MakeTexture(8, 4, D3DFMT_A8R8G8B8, rule);
  DWORD vs = VertexShader(kVsA, kDeclTex1);
  DWORD ps = PixelShader(kPsA);
  IDirect3DVertexBuffer8* vb = ClipQuad(8, 4, 1, 1, false);
  // At level 0 the clamp yields 0 and the picture is opaque; at 512 the alpha equals the rule
  // value itself; 200 and 900 saturate some pixels at one end and leave others partly covered.
  for (int level : {0, 200, 512, 900}) {
    // Each level blends over the target, so it has to start again from the known colour that the
    // expected value uses.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 0, 0);
    device_->SetTexture(0, p);
    device_->SetTexture(1, r);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->SetStreamSource(0, vb, 20);
    float c0[4] = {level / 1024.0f, level / 1024.0f, level / 1024.0f, level / 1024.0f};
    device_->SetPixelShaderConstant(0, c0, 1);
    SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    auto px = Target();
    for (int i = 0; i < 32; ++i) {
      double R = (rule[i] >> 24) / 255.0;
      // Pixel 0 at level 200: R = 3 / 255 and 2 * 200 / 1024 = 0.3906, so the clamp keeps 0.3789,
      // a is 0.6211 and a8 is 158. Its red is 0 over 16, giving 16 * 97 / 255, rounded to 6.
      double a = 1 - std::clamp(2 * level / 1024.0 - R, 0.0, 1.0);
      int a8 = static_cast<int>(std::lround(a * 255));
      std::uint32_t want = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int s = Channel(picture[i], shift), d = Channel(0xFF102030u, shift);
        want |= static_cast<std::uint32_t>(std::lround((s * a8 + d * (255 - a8)) / 255.0)) << shift;
      }
      ExpectNear(px[i] & 0xFFFFFF, want, "pixel " + std::to_string(i) + " level " + std::to_string(level));
    }
  }
  device_->SetStreamSource(0, nullptr, 0);
  vb->Release();
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  p->Release();
  r->Release();
}

// Works out PS-B for one pixel: the picture texel at the noise-displaced coordinate.
std::uint32_t OracleNoise(const std::vector<std::uint32_t>& pic, int w, int h, std::uint32_t noise, double u,
                          double v, double k0, double c1u, double c1v, double texel_u, double texel_v) {
  double nr = ((noise >> 16) & 255) / 255.0, ng = ((noise >> 8) & 255) / 255.0;
  // Red displaces u and green displaces v, each expanded from 0..1 to -1..1 and scaled by k0.
  double U = k0 * (2 * nr - 1) + u, V = k0 * (2 * ng - 1) + v;
  // The upper limit is tested before zero, as in the shader. With noise red 255, k0 = 0.25 and u =
  // 0.5625, U is 0.8125; past the limit 0.75 it becomes 0.75 - 0.125 = 0.625, which is texel 5 of
  // 8.
  if (c1u - U < 0) U = c1u - texel_u;
  if (c1v - V < 0) V = c1v - texel_v;
  if (U < 0) U = 0;
  if (V < 0) V = 0;
  // The remainder stands for wrap addressing and works only on values that are not negative, which
  // the two tests above ensure.
  int x = static_cast<int>(std::floor(U * w)) % w, y = static_cast<int>(std::floor(V * h)) % h;
  return pic[y * w + x];
}

TEST_F(ShaderTest, NoiseSmearShaderWithoutVertexShader) {
  // The motion-texture form: pre-transformed FVF 0x204 with two coordinate sets and PS-B.
  MakeDevice(8, 8, D3DFMT_A8R8G8B8);
  auto picture = std::vector<std::uint32_t>(64);
  // The products stay below 2^24, so alpha remains 0x40 + i and is checked along with the colour.
  for (int i = 0; i < 64; ++i) picture[i] = (static_cast<std::uint32_t>(0x40 + i) << 24) | (i * 0x030507);
  std::vector<std::uint32_t> noise(64);
  // Added to 128 these stay within 0 to 255 and include both ends, so the displacement reaches its
  // full range in either direction.
  int ks[] = {127, -128, 0, 40, -60, 90, -3, 12};
  for (int i = 0; i < 64; ++i) {
    int k = ks[(i * 5 + i / 8) % 8], kg = ks[(i * 3 + 1) % 8];
    // Only red and green vary; the fixed alpha and blue never enter the displacement.
    noise[i] = 0x80000080u | static_cast<std::uint32_t>(128 + k) << 16 | static_cast<std::uint32_t>(128 + kg) << 8;
  }
  IDirect3DTexture8* p = MakeTexture(8, 8, D3DFMT_A8R8G8B8, picture);
  IDirect3DTexture8* n = MakeTexture(8, 8, D3DFMT_A8R8G8B8, noise);
  DWORD ps = PixelShader(kPsB);
  for (int s = 0; s < 2; ++s) {
    device_->SetTextureStageState(s, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetTextureStageState(s, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  }
  device_->SetTexture(0, p);
  device_->SetTexture(1, n);
  // With c1u at 0.75 the last two columns pass the limit even without displacement (pixel 6 has u
  // = 0.8125), so the replacement branch is reached as well as the plain one.
  const float k0 = 0.25f, c1u = 0.75f, c1v = 1.0f, tu = 1 / 8.0f, tv = 1 / 8.0f;
  // Four registers in order: c0 the scale, c1 the upper limits, c2 the zero floor and c3 the size
  // of a texel.
  float consts[16] = {k0, k0, k0, k0, c1u, c1v, 0, 0, 0, 0, 0, 0, tu, tv, 0, 0};
  device_->SetPixelShaderConstant(0, consts, 4);
  device_->SetPixelShader(ps);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
  struct V {
    float x, y, z, rhw, u0, v0, u1, v1;
  } q[] = {{-0.5f, -0.5f, 0, 1, 0, 0, 0, 0}, {7.5f, -0.5f, 0, 1, 1, 0, 1, 0},
           {-0.5f, 7.5f, 0, 1, 0, 1, 0, 1}, {7.5f, 7.5f, 0, 1, 1, 1, 1, 1}};
  // Transformed position with two coordinate sets and no colour, so V holds exactly eight floats
  // in that order.
  device_->SetVertexShader(0x204);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  auto px = Target();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      std::uint32_t want =
          OracleNoise(picture, 8, 8, noise[y * 8 + x], (x + 0.5) / 8, (y + 0.5) / 8, k0, c1u, c1v, tu, tv);
      // Compared exactly, as blending is off and each pixel is a single unfiltered texel.
      ASSERT_EQ(px[y * 8 + x], want) << x << "," << y;
    }
  }
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  p->Release();
  n->Release();
}

TEST_F(ShaderTest, NoiseSmearThroughTheVertexShaderMapsTexelsToPixels) {
  // The transition form: VS-B with a clip-space quad; neutral noise displaces by k0 / 255 only.
  MakeDevice(8, 4, D3DFMT_X8R8G8B8);
  auto picture = std::vector<std::uint32_t>(32);
  // The products of the higher indices pass 24 bits; the overflow falls in the alpha byte, where
  // the OR with 0xFF absorbs it.
  for (int i = 0; i < 32; ++i) picture[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0B0907);
  IDirect3DTexture8* p = MakeTexture(8, 4, D3DFMT_A8R8G8B8, picture);
  IDirect3DTexture8* n = MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<std::uint32_t>(16, 0x80808080u));
  DWORD vs = VertexShader(kVsB, kDeclTex2);
  DWORD ps = PixelShader(kPsB);
  IDirect3DVertexBuffer8* vb = ClipQuad(8, 4, 1, 1, true);
  device_->SetTexture(0, p);
  device_->SetTexture(1, n);
  // A noise byte of 128 expands to 1 / 255, so the shift is 0.1 / 255, about 0.0004. Pixel centres
  // lie at least half a texel, 0.0625, from a texel's edge, so the picture has to come back
  // unchanged.
  float consts[16] = {0.1f, 0.1f, 0.1f, 0.1f, 1, 1, 0, 0, 0, 0, 0, 0, 1 / 8.0f, 1 / 4.0f, 0, 0};
  device_->SetPixelShaderConstant(0, consts, 4);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  // Three position floats and two coordinate pairs, as ClipQuad wrote them and kDeclTex2 reads
  // them.
  device_->SetStreamSource(0, vb, 28);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  auto px = Target();
  // All 32 bits are compared, so the unused byte of the X8 target has to read back as 0xFF.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(px[i], picture[i]) << i;
  device_->SetStreamSource(0, nullptr, 0);
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  vb->Release();
  p->Release();
  n->Release();
}

TEST_F(ShaderTest, GaussianTapsAccumulate) {
  // Amount 1: R = 3, seven taps in two draws (ONE/ZERO, then ONE/ONE), horizontal, into an
  // 8x2 render texture from an 8x2 source.
  MakeDevice(8, 8, D3DFMT_X8R8G8B8);
  std::vector<std::uint32_t> src(16);
  for (int i = 0; i < 16; ++i) {
    int x = i % 8;
    // Red rises by 32 a texel and blue alternates between 10 and 240, so a tap taken one texel off
    // changes the sum clearly.
    src[i] = 0xFF000000u | static_cast<std::uint32_t>(x * 32) << 16 | static_cast<std::uint32_t>(x % 2 ? 240 : 10);
  }
  IDirect3DTexture8* s = MakeTexture(8, 2, D3DFMT_A8R8G8B8, src);
  IDirect3DTexture8* dst = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  dst->GetSurfaceLevel(0, &level);
  // From here drawing goes to the 8x2 level and the viewport follows its size, which is why the
  // quad is built for 8 by 2 rather than for the device's back buffer.
  device_->SetRenderTarget(level, nullptr);
  DWORD vs = VertexShader(kVsC, kDeclTex1);
  DWORD ps = PixelShader(kPsC);
  IDirect3DVertexBuffer8* vb = ClipQuad(8, 2, 1, 1, false);
  for (int stage = 0; stage < 4; ++stage) {
    device_->SetTexture(stage, s);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  device_->SetStreamSource(0, vb, 20);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const int R = 3;
  float w[R + 1];
  float sum = 0;
  // The centre tap counts once and the others twice, for both sides. The sum is 1 + 2 * (0.6065 +
  // 0.1353 + 0.0111) = 2.506, so the centre weighs about 0.399 and all seven together 1.
  for (int i = 0; i <= R; ++i) {
    w[i] = std::exp(-(i * i) / 2.0f);
    sum += i == 0 ? w[i] : 2 * w[i];
  }
  const float step = 1 / 8.0f;
  std::vector<double> expected(16 * 4, 0.0);
  bool first = true;
  // k takes -3 and 1, so the draws cover taps -3 to 0 and 1 to 4. Tap 4 lies beyond R and gets
  // weight 0, and the abs test also keeps w from being read past its end.
  for (int k = -R; k <= R; k += 4) {
    float vc[24] = {};
    float pc[16] = {};
    for (int j = 0; j < 4; ++j) {
      // Only x is offset, which makes the blur horizontal. The registers left at zero include c4,
      // the lower bound that the vertex shader clamps to.
      vc[j * 4] = (k + j) * step;
      float weight = std::abs(k + j) > R ? 0 : w[std::abs(k + j)] / sum;
      for (int c = 0; c < 4; ++c) pc[j * 4 + c] = weight;
    }
    vc[20] = 1;  // c5 = (du, dv, 0, 0)
    vc[21] = 1;
    device_->SetVertexShaderConstant(0, vc, 6);
    device_->SetPixelShaderConstant(0, pc, 4);
    // The first draw replaces what the new texture held, and the second adds to it.
    SetBlend(true, D3DBLEND_ONE, first ? D3DBLEND_ZERO : D3DBLEND_ONE);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // This draw's contribution, rounded to 8 bits, added to the target (saturating).
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 8; ++x) {
        for (int c = 0; c < 4; ++c) {
          double acc = 0;
          for (int j = 0; j < 4; ++j) {
            // The vertex shader clamps at the corners; pixels interpolate between them.
            double left = std::clamp(0.0 + (k + j) * step, 0.0, 1.0);
            double right = std::clamp(1.0 + (k + j) * step, 0.0, 1.0);
            // For the tap at -3 the corners clamp to 0 and 0.625. Pixel 4 then gets u = 0.625 *
            // 4.5 / 8 = 0.352, texel 2, whereas clamping at each pixel would give 0.1875, texel 1.
            double u = left + (right - left) * (x + 0.5) / 8;
            int tx = std::min(7, static_cast<int>(std::floor(u * 8)));
            acc += pc[j * 4] * Channel(src[y * 8 + tx], c * 8);
          }
          double& e = expected[(y * 8 + x) * 4 + c];
          // Each draw is rounded to 8 bits before it is added, because the target stores bytes
          // between draws; rounding only the final sum could give other values.
          e = std::min(255.0, (first ? 0.0 : e) + std::lround(std::min(255.0, acc)));
        }
      }
    }
    first = false;
  }
  // The picture is in the texture's level, so it is read from that surface directly.
  auto px = platform::ReadD3D8Surface(level);
  for (int i = 0; i < 16; ++i) {
    std::uint32_t want = 0;
    for (int c = 0; c < 4; ++c) want |= static_cast<std::uint32_t>(expected[i * 4 + c]) << (c * 8);
    ExpectNear(px[i], want, "pixel " + std::to_string(i));
  }
  device_->SetStreamSource(0, nullptr, 0);
  for (int stage = 0; stage < 4; ++stage) device_->SetTexture(stage, nullptr);
  level->Release();
  vb->Release();
  dst->Release();
  s->Release();
}

TEST_F(ShaderTest, CoIssueReadsBeforeWritesAndConstantsClamp) {
  MakeDevice(4, 4, D3DFMT_A8R8G8B8);
  // r1 = c1; then the pair writes r1.rgb from c0 and r1.a from the old r1.b.
  std::string text = "ps.1.1\nmov r1, c1\nmov r1.rgb, c0\n+ mov r1.a, r1.b\nmul r0, r1, c2\n";
  DWORD ps = PixelShader(text);
  // The pair reads the old r1.b, 0.5, so alpha is 0.5 and becomes 0x80 after rounding. Had rgb
  // been written first, or c2 been kept at 2, alpha would come out as 0xFF instead.
  float consts[12] = {1, 1, 1, 1, 0, 0, 0.5f, 0, 2, 2, 2, 2};  // c2 = 2 is held as 1
  device_->SetPixelShaderConstant(0, consts, 3);
  device_->SetPixelShader(ps);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), 0x80FFFFFFu);
}

// The compiled form runs a program over batches of pixels, with and without AVX2; the per-pixel
// interpreter (the path with the fast loops switched off) is its oracle, byte for byte, over
// programs that reach every instruction, modifier and register kind, both filters and address
// modes (a texture of odd sizes among them), projected quads and every write the target can take.
TEST_F(ShaderTest, CompiledProgramsGiveTheInterpretersPixels) {
  const std::string kPsAll11 =
      "ps.1.1\ntex t0\ntex t1\nlrp r0, t0, t1, c0\ndp3 r1, t0_bx2, c1\nmul r0.rgb, r0, r1\n+ add r0.a, 1-t1, "
      "-c2\nmad r0, r0, v0, t2\ndp4 r1, r0, c3\nsub_sat r0.a, r0, r1.b\n";
  const std::string kPsAll14 =
      "ps.1.4\ntexcrd r2.rgb, t0.xyz\ntexld r3, t1\ndp4 r4, r3_bx2, c0\ncmp r5, r4, r3, -r2\nadd r1.rg, r1, "
      "c1\nphase\ntexld r0, r2\nlrp r0, c1, r0, r5\nmad_sat r0.a, r0, c2, r1.g\n";
  // Sums that pass the register range at the fourth add: its result is clamped before the scaling.
  const std::string kPsRange =
      "ps.1.1\nadd r0, c0, c0\nadd r0, r0, r0\nadd r0, r0, r0\nadd r0, r0, r0\nmul r0, r0, c1\n";
  // Products summed into r0 at the end, swizzled; and a sum that reads another component of r0.
  const std::string kPsSum =
      "ps.1.1\ntex t0\ntex t1\nmov r1, c2\nmul r0, t0.bgra, c0\nmad r0, t1, c1.a, r0\nmad r0, r1, t0, r0\n";
  // Alpha is written by the mul that the mad then reads in all channels, so the sum cannot be
  // worked out one component at a time.
  const std::string kPsSumCrossed = "ps.1.1\ntex t0\ntex t1\nmul r0, t0, c0\nmad r0, t1, r0.a, r0\n";
  // One row per combination of program, target and sampling state; all of them go through the same
  // three drawing passes below.
  struct Case {
    const char* name;
    const std::string* program;
    D3DFORMAT target;
    DWORD filter;
    DWORD address;
    bool projected;
    DWORD src_blend, dst_blend;  // 0: no blend
    bool straight = false;       // an axis-aligned quad, stage 0 sampled at texel centres
    float far = 0.0f;            // added to every coordinate: positions past the vector loops' range
    int centred = 0;             // every stage's rows (1) or columns (2) at texel centres, the other axis scaled
  } cases[] = {
      {"rule fade, over", &kPsA, D3DFMT_X8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_CLAMP, false, D3DBLEND_SRCALPHA,
       D3DBLEND_INVSRCALPHA},
      {"rule fade, alpha target, linear", &kPsA, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, true,
       D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {"noise smear, wrap", &kPsB, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_WRAP, false, D3DBLEND_SRCALPHA,
       D3DBLEND_INVSRCALPHA},
      {"noise smear, linear, projected", &kPsB, D3DFMT_X8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, true, 0, 0},
      {"four taps, first draw", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, false, D3DBLEND_ONE,
       D3DBLEND_ZERO},
      {"four taps, added", &kPsC, D3DFMT_X8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_WRAP, false, D3DBLEND_ONE,
       D3DBLEND_ONE},
      {"every 1.1 operation, 16-bit target", &kPsAll11, D3DFMT_R5G6B5, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, true,
       D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA},
      {"every 1.4 operation", &kPsAll14, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_WRAP, true,
       D3DBLEND_INVDESTALPHA, D3DBLEND_SRCCOLOR},
      {"four taps, straight rows, linear", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, false,
       D3DBLEND_ONE, D3DBLEND_ONE, true},
      {"four taps, straight rows, point", &kPsC, D3DFMT_X8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_WRAP, false, 0, 0, true},
      {"four taps, far coordinates", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, false, 0, 0, false,
       5.0e5f},
      // Positions just inside the range the float position loops take (2^15 texels).
      {"four taps, coordinates near 2^15 texels", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, false, 0,
       0, false, 2045.0f},
      {"four taps, coordinates near 2^15 texels, point", &kPsC, D3DFMT_X8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_WRAP,
       false, 0, 0, false, 2045.0f},
      {"sum of products", &kPsSum, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, false, D3DBLEND_ONE,
       D3DBLEND_ONE},
      {"sum reading across r0", &kPsSumCrossed, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_CLAMP, false, 0, 0},
      {"range clamps between operations", &kPsRange, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_CLAMP, false, 0, 0},
      {"four taps, rows at texel centres", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, false,
       D3DBLEND_ONE, D3DBLEND_ONE, true, 0.0f, 1},
      {"four taps, columns at texel centres", &kPsC, D3DFMT_X8R8G8B8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, false, 0, 0,
       true, 0.0f, 2},
      {"four taps, rows at texel centres, point", &kPsC, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTADDRESS_CLAMP, false,
       D3DBLEND_ONE, D3DBLEND_ONE, true, 0.0f, 1},
  };
  // A fixed integer mix, so textures, constants and vertex colours look irregular but are the same
  // on each run.
  auto noise = [](std::uint32_t i) {
    i = i * 2654435761u + 0x9E3779B9u;
    return i ^ (i >> 15) ^ (i << 7);
  };
  std::vector<std::uint32_t> pixels[3];
  for (int k = 0; k < 3; ++k) {
    pixels[k].resize(16 * 16);
    for (std::uint32_t i = 0; i < 256; ++i) pixels[k][i] = noise(i + 1000u * static_cast<std::uint32_t>(k));
  }
  // Replaces the second picture with 256 greys, so each of its channels takes all values from 0 to
  // 255.
  for (std::uint32_t i = 0; i < 256; ++i) pixels[1][i] = i * 0x010101u;  // every channel value
  float consts[32];
  // Values run from -1.25 to 1.25, so some fall outside the -1 to 1 to which pixel shader
  // constants are held.
  for (int i = 0; i < 32; ++i) consts[i] = static_cast<float>(static_cast<int>(noise(i) % 401) - 200) / 160.0f;
  for (const Case& c : cases) {
    // Neither 37 nor 29 is a multiple of 4 or 8, so rows cannot divide evenly into vectors and the
    // leftover pixels are checked too.
    MakeDevice(37, 29, c.target);
    IDirect3DTexture8* textures[4] = {MakeTexture(16, 16, D3DFMT_A8R8G8B8, pixels[0]),
                                      MakeTexture(16, 16, D3DFMT_X8R8G8B8, pixels[1]),
                                      MakeTexture(9, 5, D3DFMT_A8R8G8B8, std::vector<std::uint32_t>(
                                                                             pixels[2].begin(), pixels[2].begin() + 45)),
                                      nullptr};  // stage 3 unbound: opaque white
    IDirect3DTexture8* background = MakeTexture(16, 16, D3DFMT_A8R8G8B8, pixels[2]);
    DWORD ps = PixelShader(*c.program);
    std::vector<std::uint32_t> frames[3];
    // Pass 2 allows the fast loops with wide vectors, pass 1 the fast loops without them, and pass
    // 0 switches the fast loops off. The pass number is also the index into frames, so frames[0]
    // is the reference.
    for (int fast = 2; fast >= 0; --fast) {
      // The background is drawn with the same switch and no pixel shader in each pass, so the
      // passes start alike and a difference comes from the program under test. It also gives the
      // blend modes a varied destination.
      platform::SetD3D8FastPathEnabled(true);
      device_->SetPixelShader(0);
      device_->SetTexture(0, background);
      UseTextureStage0Modulate();
      device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
      device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
      device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
      SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      DrawQuad(0, 0, 37, 29, 0xFFFFFFFFu, 0, 0, 2.3f, 1.8f);
      // Switched only after the background is drawn. Every stage's state is then set again,
      // because the background changed stage 0.
      platform::SetD3D8FastPathEnabled(fast >= 1);
      platform::SetD3D8WideVectorsAllowed(fast == 2);
      for (int s = 0; s < 4; ++s) {
        device_->SetTexture(s, textures[s]);
        device_->SetTextureStageState(s, D3DTSS_ADDRESSU, c.address);
        device_->SetTextureStageState(s, D3DTSS_ADDRESSV, c.address);
        device_->SetTextureStageState(s, D3DTSS_MAGFILTER, c.filter);
        device_->SetTextureStageState(s, D3DTSS_MINFILTER, c.filter);
      }
      device_->SetPixelShaderConstant(0, consts, 8);
      device_->SetPixelShader(ps);
      SetBlend(c.src_blend != 0, c.src_blend, c.dst_blend);
      // A turned quad with four coordinate sets and a colour per corner.
      struct V {
        float x, y, z, rhw;
        DWORD diffuse;
        float t[4][2];
      } q[4];
      // Some corners lie outside the 37 by 29 target, so the quad is clipped as well as turned and
      // rows start and end at varying columns.
      const float xs[4] = {2.3f, 35.1f, -1.7f, 30.6f}, ys[4] = {-2.2f, 3.4f, 26.1f, 30.9f};
      for (int i = 0; i < 4; ++i) {
        q[i] = V{xs[i], ys[i], 0.5f, c.projected ? 0.4f + 0.5f * i : 1.0f, noise(static_cast<std::uint32_t>(i)), {}};
        for (int s = 0; s < 4; ++s) {
          // Coordinates run below 0 and above 1 so that the address mode matters, and each stage
          // is shifted a little so that stages do not sample alike.
          q[i].t[s][0] = (i & 1 ? 1.3f : -0.2f) + 0.07f * s;
          q[i].t[s][1] = (i & 2 ? 1.1f : -0.3f) - 0.05f * s;
        }
        if (c.straight) {
          // One texel a pixel on stage 0 (both bilinear weights 0); the other stages between.
          q[i].x = i & 1 ? 37.0f : 0.0f;
          q[i].y = i & 2 ? 29.0f : 0.0f;
          for (int s = 0; s < 4; ++s) {
            // A corner at X gets (X + 0.5) / 16, so on stage 0 pixel X samples the centre of texel
            // X. The offset of 0.07 * s moves the other stages off the centres.
            q[i].t[s][0] = ((i & 1 ? 37.0f : 0.0f) + 0.5f) / 16.0f + 0.07f * s;
            q[i].t[s][1] = ((i & 2 ? 29.0f : 0.0f) + 0.5f) / 16.0f - 0.05f * s;
          }
        }
        // Replaces only the coordinates and relies on the straight positions set above, so a case
        // with centred set has to set straight too.
        if (c.centred != 0) {
          // Nine texels a ten pixels along the scaled axis: neighbours a step apart or repeated.
          const float u = ((i & 1 ? 37.0f : 0.0f) + 0.5f) / 16.0f, v = ((i & 2 ? 29.0f : 0.0f) + 0.5f) / 16.0f;
          for (int s = 0; s < 4; ++s) {
            q[i].t[s][0] = c.centred == 1 ? u * 0.9f + 0.07f * s : u;
            q[i].t[s][1] = c.centred == 2 ? v * 0.9f - 0.05f * s : v;
          }
        }
        for (auto& t : q[i].t) {
          // u moves up and v down, so large positive and negative positions are both reached. With
          // 2045 on a 16-texel texture the offset is 32720 texels, and the quad's own coordinates
          // add at most about 24, which stays under 32768.
          t[0] += c.far;
          t[1] -= c.far;
        }
      }
      ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | (4 << D3DFVF_TEXCOUNT_SHIFT)), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK) << c.name;
      frames[fast] = Target();
    }
    // These switches outlive the device, so they are put back before the comparisons, whose
    // ASSERTs return at the first difference.
    platform::SetD3D8FastPathEnabled(true);
    platform::SetD3D8WideVectorsAllowed(true);
    for (int fast = 1; fast <= 2; ++fast) {
      ASSERT_EQ(frames[0].size(), frames[fast].size());
      for (std::size_t i = 0; i < frames[0].size(); ++i) {
        // Compared exactly, alpha included, with no tolerance; the message gives the column and
        // row from the width of 37.
        ASSERT_EQ(frames[fast][i], frames[0][i]) << c.name << (fast == 2 ? ", wide" : "") << " pixel " << i % 37
                                                 << "," << i / 37;
      }
    }
    device_->SetPixelShader(0);
    for (int s = 0; s < 4; ++s) device_->SetTexture(s, nullptr);
    for (IDirect3DTexture8* t : textures) {
      if (t) t->Release();
    }
    background->Release();
  }
}

TEST_F(ShaderTest, QuadHalvesDrawnTogetherGiveEachTrianglesPixels) {
  // A quad of one strip against its two triangles drawn one by one: where the halves share every
  // plane, their spans of a row are drawn as one, and must give the same pixels.
  const std::string kPs = "ps.1.1\ntex t0\ntex t1\nmul r0, t0, v0\nmad r0, t1, c0, r0\n";
  struct Case {
    const char* name;
    // Moves u at corner 3 only, so the two triangles no longer share a plane for that coordinate.
    float skew;          // the fourth corner's coordinates moved off the parallelogram
    bool gradient;       // a colour per corner (on the parallelogram) rather than one
    bool projected;      // rhw differs per corner
    DWORD filter;
  } cases[] = {
      {"parallelogram, one colour", 0.0f, false, false, D3DTEXF_POINT},
      {"parallelogram, colour gradient, linear", 0.0f, true, false, D3DTEXF_LINEAR},
      {"coordinates off the parallelogram", 0.375f, false, false, D3DTEXF_LINEAR},
      {"projected", 0.0f, true, true, D3DTEXF_POINT},
  };
  std::vector<std::uint32_t> pixels(16 * 16);
  for (std::uint32_t i = 0; i < 256; ++i) pixels[i] = (i * 2654435761u) ^ 0x5A3C0F96u;
  const float consts[4] = {0.375f, 0.5f, 0.625f, 0.25f};
  for (const Case& c : cases) {
    MakeDevice(80, 40, D3DFMT_A8R8G8B8);
    IDirect3DTexture8* texture = MakeTexture(16, 16, D3DFMT_A8R8G8B8, pixels);
    DWORD ps = PixelShader(kPs);
    struct V {
      float x, y, z, rhw;
      DWORD diffuse;
      float t[2][2];
    } q[4];
    // Corners 0, 1, 2 and 3 = 1 + 2 - 0, everything on one plane unless skewed or projected.
    const float xs[3] = {2.0f, 66.0f, 10.0f}, ys[3] = {1.0f, 1.0f, 33.0f};
    const float us[3] = {-0.25f, 1.75f, 0.25f}, vs[3] = {0.0f, 0.5f, 1.25f};
    const DWORD colours[3] = {0xFF204030u, 0xC0806040u, 0x8090A010u};
    for (int i = 0; i < 4; ++i) {
      // Gives the first three corners as listed and derives the fourth: x = 66 + 10 - 2 = 74 and y
      // = 1 + 33 - 1 = 33, which still fits the 80 by 40 target.
      const auto at = [i](const float* f) { return i < 3 ? f[i] : f[1] + f[2] - f[0]; };
      DWORD colour = colours[0];
      if (c.gradient && i < 3) colour = colours[i];
      if (c.gradient && i == 3) {
        colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const auto channel = [shift](DWORD argb) { return static_cast<int>((argb >> shift) & 255); };
          // The fourth colour follows the same rule channel by channel, for example red 128 + 144
          // - 32 = 240. All four results lie within 0 to 255 (the colour is 0x41F0C020), so the
          // clamp changes nothing and the gradient stays on one plane.
          const int ch = channel(colours[1]) + channel(colours[2]) - channel(colours[0]);
          colour |= static_cast<DWORD>(std::clamp(ch, 0, 255)) << shift;
        }
      }
      // The projected rhw values 0.5, 0.75, 1 and 1.25 lie on one plane themselves; it is the
      // coordinates multiplied by rhw that do not. For u on stage 0 the fourth corner has 2.25 *
      // 1.25 = 2.8125, while the plane through the others gives 1.6875.
      q[i] = V{at(xs), at(ys), 0.5f, c.projected ? 0.5f + 0.25f * i : 1.0f, colour, {}};
      for (int s = 0; s < 2; ++s) {
        q[i].t[s][0] = at(us) + 0.125f * s + (i == 3 ? c.skew : 0.0f);
        q[i].t[s][1] = at(vs) - 0.0625f * s;
      }
    }
    std::vector<std::uint32_t> frames[2];
    for (int split = 0; split < 2; ++split) {
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
      for (int s = 0; s < 2; ++s) {
        device_->SetTexture(s, texture);
        device_->SetTextureStageState(s, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device_->SetTextureStageState(s, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device_->SetTextureStageState(s, D3DTSS_MAGFILTER, c.filter);
        device_->SetTextureStageState(s, D3DTSS_MINFILTER, c.filter);
      }
      device_->SetPixelShaderConstant(0, consts, 1);
      device_->SetPixelShader(ps);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      // Blending makes the shared diagonal count: with partial alpha, a pixel there drawn twice or
      // missed in one of the frames would differ from the other.
      SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | (2 << D3DFVF_TEXCOUNT_SHIFT)), D3D_OK);
      if (split == 0) {
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK) << c.name;
      } else {
        // The strip's triangles: 0 1 2, then 2 1 3 (its second runs the other way round).
        const V first[3] = {q[0], q[1], q[2]}, second[3] = {q[2], q[1], q[3]};
        // The two triangles go in separate calls, so their halves cannot be joined into one span.
        // Culling is off, so the winding of the second does not matter.
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, first, sizeof(V)), D3D_OK) << c.name;
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, second, sizeof(V)), D3D_OK) << c.name;
      }
      frames[split] = Target();
    }
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
      ASSERT_EQ(frames[0][i], frames[1][i]) << c.name << " pixel " << i % 80 << "," << i / 80;
      drawn += frames[0][i] != 0xFF102030u;
    }
    // Guards against two equal but empty frames. The parallelogram covers 64 * 32 = 2048 of the
    // 3200 pixels, well over half.
    EXPECT_GT(drawn, frames[0].size() / 2) << c.name;
    device_->SetPixelShader(0);
    for (int s = 0; s < 2; ++s) device_->SetTexture(s, nullptr);
    texture->Release();
  }
}

}  // namespace
}  // namespace d3d8test
