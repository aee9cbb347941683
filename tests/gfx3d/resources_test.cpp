// Vertex buffers and shaders: creation, locking, binding, and what they are after a reset.
#include "gfx3d/d3d_shader.h"
#include "gfx3d/d3d_vertex_buffer.h"
#include "gfx3d/restore_3d_resource.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes vertex buffers and shaders through creation, use, device loss and reset on a device made
// afresh for each test. After a reset the objects rebuild themselves from what they remember, a
// buffer from its shape and a shader from its text, so handles and contents from before the reset
// no longer hold. Failures are staged by naming an API call and how many times it should fail. The
// resulting error text is read through Lines(), which also empties the log, so each check sees
// only what was logged since the previous one.
const char kPixelShader[] = "ps.1.1\ntex t0\nmov r0, t0\n";
const char kVertexShader[] = "vs.1.1\nmov oPos, v0\nmov oT0, v1\n";
// Stream 0 feeds three floats to v0 and two floats to v1, the two inputs that the vertex shader
// text moves to position and texture coordinates.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2),
                              D3DVSD_END()};

class ResourcesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    device_ = MakeDevice();
    ASSERT_NE(device_, nullptr);
    // Drops whatever device creation logged, so that tests can compare the whole log.
    Lines();
  }
  // Loses the device and runs the recovery sequence.
  void LoseAndReset() {
    platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(device_->Reset());
  }
  g3::CD3DDevice* device_ = nullptr;
};

TEST_F(ResourcesTest, VertexBufferUsageLockAndBinding) {
  g3::CD3DVertexBuffer buffer;
  // The size is stride times count, 28 * 4 = 112 bytes. The first flag decides the usage: true
  // gives D3DUSAGE_DYNAMIC alone, while false, as for write_only below, gives D3DUSAGE_WRITEONLY.
  ASSERT_TRUE(buffer.Create(28, 0x144, 4, true, true, D3DPOOL_MANAGED));
  EXPECT_EQ(buffer.GetUsage(), D3DUSAGE_DYNAMIC);
  D3DVERTEXBUFFER_DESC desc{};
  buffer.GetD3DVertexBuffer()->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 112u);
  ASSERT_TRUE(buffer.Lock());
  EXPECT_NE(buffer.GetData(), nullptr);
  // Locks do not nest: a second one is refused while the first is held, and a single Unlock clears
  // the data pointer.
  EXPECT_FALSE(buffer.Lock());
  buffer.Unlock();
  EXPECT_EQ(buffer.GetData(), nullptr);

  g3::CD3DVertexBuffer write_only;
  ASSERT_TRUE(write_only.Create(20, 0x44, 4, false, true, D3DPOOL_MANAGED));
  EXPECT_EQ(write_only.GetUsage(), D3DUSAGE_WRITEONLY);

  ASSERT_TRUE(device_->SetVertexShader(0x144));
  ASSERT_TRUE(device_->SetVertexBuffer(&buffer));
  EXPECT_EQ(device_->GetVertexBuffer(), &buffer);
  EXPECT_TRUE(device_->DrawPrimitive());
  // Releasing a bound buffer has to unbind it as well, or the device would go on pointing at a
  // buffer that is gone. With nothing bound, drawing returns false.
  buffer.Release();
  EXPECT_EQ(device_->GetVertexBuffer(), nullptr);
  EXPECT_FALSE(device_->DrawPrimitive());

  platform::FailD3D8Call("VertexBufferLock", 1);
  EXPECT_FALSE(write_only.Lock());
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CD3DVertexBuffer::Lock() Lock()に失敗[APIReturnValue：" +
                          std::to_string(static_cast<int>(D3DERR_INVALIDCALL)) + "]");
}

TEST_F(ResourcesTest, VertexBufferComesBackEmptyAfterAResetUnlessRestoreIsOff) {
  g3::CD3DVertexBuffer kept, unkept;
  // Set before Create, so the buffer never enters the restore list; the count of 1 below is kept
  // alone.
  unkept.EnableRestore(false);
  ASSERT_TRUE(kept.Create(28, 0x144, 4, false, true, D3DPOOL_MANAGED));
  ASSERT_TRUE(unkept.Create(28, 0x144, 4, false, true, D3DPOOL_MANAGED));
  ASSERT_TRUE(kept.Lock());
  // A non-zero mark: reading 0 at this place after the reset shows that the memory is new, so
  // owners have to fill the buffer again.
  kept.GetData()[0] = 0x5A;
  kept.Unlock();
  EXPECT_EQ(g3::CRestore3DResourceManager::GetInstance()->CountEntries(window_), 1);
  LoseAndReset();
  // Made again (new buffers are zero-filled by the device) with its old shape.
  ASSERT_NE(kept.GetD3DVertexBuffer(), nullptr);
  ASSERT_TRUE(kept.Lock());
  EXPECT_EQ(kept.GetData()[0], 0);
  kept.Unlock();
  EXPECT_EQ(kept.GetStride(), 28u);
  EXPECT_EQ(kept.GetCount(), 4u);
  EXPECT_EQ(kept.GetUsage(), D3DUSAGE_WRITEONLY);
  // Not registered: it keeps its buffer through the walk (managed memory survives the reset).
  EXPECT_NE(unkept.GetD3DVertexBuffer(), nullptr);
}

TEST_F(ResourcesTest, ShadersAreAssembledAgainAfterAReset) {
  g3::CD3DPixelShader pixel;
  g3::CD3DVertexShader vertex;
  // The length leaves out the terminating zero of the text.
  ASSERT_TRUE(pixel.CreateShader(kPixelShader, sizeof(kPixelShader) - 1));
  ASSERT_TRUE(vertex.CreateShader(kVertexShader, sizeof(kVertexShader) - 1, kDeclaration));
  ASSERT_TRUE(device_->SetPixelShader(pixel.GetHandle()));
  const DWORD old_pixel = pixel.GetHandle();
  LoseAndReset();
  EXPECT_NE(pixel.GetHandle(), 0u);
  // The shader gets a new handle, so code that stored the old one must ask for it again after a
  // reset.
  EXPECT_NE(pixel.GetHandle(), old_pixel);
  EXPECT_NE(vertex.GetHandle(), 0u);

  // Releasing the current pixel shader unbinds it.
  ASSERT_TRUE(device_->SetPixelShader(pixel.GetHandle()));
  pixel.Release();
  EXPECT_EQ(device_->GetPixelShader(), 0u);
  EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(ResourcesTest, ShaderFailures) {
  g3::CD3DPixelShader pixel;
  g3::CD3DVertexShader vertex;
  platform::FailD3D8Call("D3DXAssembleShader", 1);
  EXPECT_FALSE(pixel.CreateShader(kPixelShader, sizeof(kPixelShader) - 1));
  // This failure comes one step later than the one above: the text assembles, but the device
  // refuses the shader, so the message names CD3DDevice.
  platform::FailD3D8Call("CreateVertexShader", 1);
  EXPECT_FALSE(vertex.CreateShader(kVertexShader, sizeof(kVertexShader) - 1, kDeclaration));
  EXPECT_THAT(Lines(),
              ElementsAre("CD3DPixelShader::CreateShader() D3DXAssembleShader()に失敗[APIReturnValue:D3DXERR_INVALIDDATA]",
                          "CD3DDevice::CreateVertexShader() CreateVertexShader()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
  // A shader whose text no longer assembles after the reset stays empty.
  ASSERT_TRUE(pixel.CreateShader(kPixelShader, sizeof(kPixelShader) - 1));
  // Staged only after a successful creation, so that it hits the assembly done inside the reset.
  // The reset itself still succeeds; one shader that cannot be rebuilt does not stop it.
  platform::FailD3D8Call("D3DXAssembleShader", 1);
  LoseAndReset();
  EXPECT_EQ(pixel.GetHandle(), 0u);
  EXPECT_THAT(Lines(),
              ElementsAre("CD3DPixelShader::CreateShader() D3DXAssembleShader()に失敗[APIReturnValue:D3DXERR_INVALIDDATA]"));
}

TEST(FormatBitCountTest, Table) {
  struct Case {
    D3DFORMAT format;
    int bits;
  } cases[] = {{D3DFMT_A8R8G8B8, 32}, {D3DFMT_D24S8, 32}, {D3DFMT_R8G8B8, 24}, {D3DFMT_R5G6B5, 16},
               {D3DFMT_D16, 16},      {D3DFMT_A8, 8},      {D3DFMT_P8, 8},      {103, 0},
               {0, 0}};
  // Values without an entry, here 103 and 0, give 0 bits, so a caller must be ready for a zero
  // size.
  for (const Case& c : cases) EXPECT_EQ(g3::GetFormatBitCount(c.format), c.bits) << c.format;
}

}  // namespace
}  // namespace gfx3dtest
