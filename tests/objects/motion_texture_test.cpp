// Motion textures: every motion number through a recording texture at the sample values of the
// motions (world placement, source rectangle, alpha, filters), then through the software device
// at the first, middle and last frame; the state machine and the counter protocol; pictures
// cut from a grid; the slide-fade.
#include <cmath>
#include <memory>
#include <typeinfo>

#include "../gfx3d/texture_fixture.h"
#include "gfx3d/matrix.h"
#include "gfx3d/texture_single.h"
#include "objects/fade_zoom_motion_texture.h"
#include "objects/move_motion_texture.h"
#include "objects/rotate_slide_motion_texture.h"
#include "objects/zyamizyami_motion_texture.h"
#include "recording_texture.h"
#include "transitions/kernels/zyami_zyami1_kernel.h"
#include "transitions/kernels/zyami_zyami2_kernel.h"

namespace objectstest {
namespace {

using namespace LumoGameSDK4th::GameBase;
using gfx3dtest::MemoryImage;
using gfx3dtest::Picture;

constexpr double kPi = 3.14159265358979323846;

enum class Filter { kUntouched, kLinearStays, kLinearThenPoint };

class MotionTest : public gfx3dtest::TextureTest {
 protected:
  void SetUp() override {
    gfx3dtest::TextureTest::SetUp();
    // Many presented frames: no wait for the display's refresh.
    platform::D3D8Config().vsync_pacing = false;
    RemakeDevice();
  }
  // Stage 0 on a mixed state, so that "untouched", "linear" and "point" can be told apart.
  void MixFilters() { device_->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_LINEAR); }

  // Makes the motion, gives it the picture, and runs the in motion for `updates` updates.
  std::unique_ptr<CMotionTextureBase> Start(int number, g3::ITexture* picture, int frames, int updates) {
    std::unique_ptr<CMotionTextureBase> m(factory_.CreateMotionTexture(number));
    m->SetTexture(picture);
    m->SetRect(4, 2, 44, 22);
    m->SetPosition(100, 50);
    m->SetAlpha(200);
    m->SetFrames(frames);
    m->StartIn();
    for (int i = 0; i < updates; ++i) m->Update();
    return m;
  }

  CMotionTextureFactory factory_;
};

template <class T>
bool Is(CMotionTextureBase* m) {
  return typeid(*m) == typeid(T);
}

TEST_F(MotionTest, EveryNumberMakesItsClass) {
  using Check = bool (*)(CMotionTextureBase*);
  const std::pair<int, Check> table[] = {
      {1, Is<CFadeMotionTexture>},         {2, Is<CZoom1MotionTexture>},        {3, Is<CZoomFade1MotionTexture>},
      {4, Is<CZoom2MotionTexture>},        {5, Is<CZoomFade2MotionTexture>},    {6, Is<CZoom3MotionTexture>},
      {7, Is<CZoomFade3MotionTexture>},    {8, Is<CZoom4MotionTexture>},        {9, Is<CZoomFade4MotionTexture>},
      {10, Is<CZoom5MotionTexture>},       {11, Is<CZoomFade5MotionTexture>},   {12, Is<CZoom6MotionTexture>},
      {13, Is<CZoomFade6MotionTexture>},   {14, Is<CZoom7MotionTexture>},       {15, Is<CZoomFade7MotionTexture>},
      {16, Is<CZoom8MotionTexture>},       {17, Is<CZoomFade8MotionTexture>},   {18, Is<CZoom9MotionTexture>},
      {19, Is<CZoomFade9MotionTexture>},   {20, Is<CZoom10MotionTexture>},      {21, Is<CZoomFade10MotionTexture>},
      {22, Is<CZoom11MotionTexture>},      {23, Is<CZoomFade11MotionTexture>},  {24, Is<CZoom12MotionTexture>},
      {25, Is<CZoomFade12MotionTexture>},  {26, Is<CMove1MotionTexture>},       {27, Is<CMoveFade1MotionTexture>},
      {28, Is<CMove2MotionTexture>},       {29, Is<CMoveFade2MotionTexture>},   {30, Is<CMove3MotionTexture>},
      {31, Is<CMoveFade3MotionTexture>},   {32, Is<CMove4MotionTexture>},       {33, Is<CMoveFade4MotionTexture>},
      {34, Is<CMove5MotionTexture>},       {35, Is<CMoveFade5MotionTexture>},   {36, Is<CMove6MotionTexture>},
      {37, Is<CMoveFade6MotionTexture>},   {38, Is<CRotate1MotionTexture>},     {39, Is<CRotateFade1MotionTexture>},
      {40, Is<CRotate2MotionTexture>},     {41, Is<CRotateFade2MotionTexture>}, {42, Is<CZyamizyami1MotionTexture>},
      {43, Is<CZyamizyami2MotionTexture>}, {0, Is<CNullMotionTexture>},         {44, Is<CNullMotionTexture>},
      {-1, Is<CNullMotionTexture>},        {INT32_MIN, Is<CNullMotionTexture>},
  };
  for (const auto& [number, is] : table) {
    std::unique_ptr<CMotionTextureBase> m(factory_.CreateMotionTexture(number));
    ASSERT_NE(m, nullptr) << number;
    EXPECT_TRUE(is(m.get())) << number << " made " << typeid(*m).name();
    // New objects are hidden, without a picture, with the documented defaults.
    EXPECT_FALSE(m->IsVisible());
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(m->GetAlpha(), 255);
    EXPECT_EQ(m->GetUserValue(), -1);
  }
  factory_.DestroyMotionTexture(nullptr);
}

// One draw of each motion number at a sample step: the quad of the source rectangle (40 x 20,
// from (4, 2)) placed at (100, 50) with alpha 200. The expected placement is written as the
// motion's own terms: scale (sx, sy) about the pivot, a turn in 512ths, a vertical offset.
struct Sample {
  int number;
  int frames, updates;
  double sx, sy;
  float px, py;
  int turn;
  int dy;
  int alpha;
  Filter filter;
};

constexpr double kS64 = 46340.0 / 65536;  // the table's sine at an eighth of a turn
constexpr double k03 = 1 - static_cast<double>(0.7f);
constexpr double k17 = 1 + static_cast<double>(0.7f);
constexpr double k16 = 1 + static_cast<double>(0.6f);
constexpr double k04 = 1 - static_cast<double>(0.6f);

const Sample kSamples[] = {
    // Fade at f = 128: alpha 200 x 128 / 256.
    {1, 4, 2, 1, 1, 0, 0, 0, 0, 100, Filter::kLinearStays},
    // Zooms: 1 and 2 at v = 512, 3 at v = 256, 4 at v = 512, 5 and 6 at v = 128, 7 and 8 at
    // v = 0, 9 to 12 at v = 64; each zoom-fade at the fade step of the same update.
    {2, 4, 2, 0.5, 0.5, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {3, 4, 2, 0.5, 0.5, 20, 10, 0, 0, 100, Filter::kLinearThenPoint},
    {4, 4, 2, 1.5, 1.5, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {5, 4, 2, 1.5, 1.5, 20, 10, 0, 0, 100, Filter::kLinearThenPoint},
    {6, 3, 2, k03, k03, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {7, 3, 2, k03, k03, 20, 10, 0, 0, 132, Filter::kLinearThenPoint},
    {8, 3, 2, k17, k17, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {9, 3, 2, k17, k17, 20, 10, 0, 0, 132, Filter::kLinearThenPoint},
    {10, 4, 1, k16, k04, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {11, 4, 1, k16, k04, 20, 10, 0, 0, 50, Filter::kLinearThenPoint},
    {12, 4, 1, k04, k16, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {13, 4, 1, k04, k16, 20, 10, 0, 0, 50, Filter::kLinearThenPoint},
    {14, 4, 0, 2, 0, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {15, 4, 0, 2, 0, 20, 10, 0, 0, 0, Filter::kLinearThenPoint},
    {16, 4, 0, 0, 2, 20, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {17, 4, 0, 0, 2, 20, 10, 0, 0, 0, Filter::kLinearThenPoint},
    {18, 4, 2, 1, kS64, 20, 0, 0, 0, 200, Filter::kLinearThenPoint},
    {19, 4, 2, 1, kS64, 20, 0, 0, 0, 100, Filter::kLinearThenPoint},
    {20, 4, 2, 1, kS64, 20, 20, 0, 0, 200, Filter::kLinearThenPoint},
    {21, 4, 2, 1, kS64, 20, 20, 0, 0, 100, Filter::kLinearThenPoint},
    {22, 4, 2, kS64, 1, 0, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {23, 4, 2, kS64, 1, 0, 10, 0, 0, 100, Filter::kLinearThenPoint},
    {24, 4, 2, kS64, 1, 40, 10, 0, 0, 200, Filter::kLinearThenPoint},
    {25, 4, 2, kS64, 1, 40, 10, 0, 0, 100, Filter::kLinearThenPoint},
    // Moves (half height 10) at v = 256 (1-4) and v = 32 (5, 6); no filter change.
    {26, 4, 1, 1, 1, 0, 0, 0, -8, 200, Filter::kUntouched},
    {27, 4, 1, 1, 1, 0, 0, 0, -8, 50, Filter::kUntouched},
    {28, 4, 1, 1, 1, 0, 0, 0, 7, 200, Filter::kUntouched},
    {29, 4, 1, 1, 1, 0, 0, 0, 7, 50, Filter::kUntouched},
    {30, 4, 1, 1, 1, 0, 0, 0, -10, 200, Filter::kUntouched},
    {31, 4, 1, 1, 1, 0, 0, 0, -10, 50, Filter::kUntouched},
    {32, 4, 1, 1, 1, 0, 0, 0, 10, 200, Filter::kUntouched},
    {33, 4, 1, 1, 1, 0, 0, 0, 10, 50, Filter::kUntouched},
    {34, 4, 1, 1, 1, 0, 0, 0, 9, 200, Filter::kUntouched},
    {35, 4, 1, 1, 1, 0, 0, 0, 9, 50, Filter::kUntouched},
    {36, 4, 1, 1, 1, 0, 0, 0, -10, 200, Filter::kUntouched},
    {37, 4, 1, 1, 1, 0, 0, 0, -10, 50, Filter::kUntouched},
    // Rotates at a = c = 256: the turn T[32] >> 6 = 391; scale c / 1024, 1 + (1024 - c) / 1024,
    // and 1 for the fading variant 2.
    {38, 4, 1, 0.25, 0.25, 20, 10, 391, 0, 200, Filter::kLinearThenPoint},
    {39, 4, 1, 0.25, 0.25, 20, 10, 391, 0, 50, Filter::kLinearThenPoint},
    {40, 4, 1, 1.75, 1.75, 20, 10, 391, 0, 200, Filter::kLinearThenPoint},
    {41, 4, 1, 1, 1, 20, 10, 391, 0, 50, Filter::kLinearThenPoint},
    // (The noise distortions draw their torn frames without the texture's draws: see their own
    // tests below.)
    // No motion: drawn as shown while appearing.
    {0, 4, 0, 1, 1, 0, 0, 0, 0, 200, Filter::kUntouched},
    {44, 4, 0, 1, 1, 0, 0, 0, 0, 200, Filter::kUntouched},
};

// Where a corner of the 40 x 20 quad lands for a sample.
D3DXVECTOR3 Expected(const Sample& s, int corner) {
  const double qx = (corner & 1) ? 40 : 0, qy = (corner & 2) ? 20 : 0;
  const double dx = (qx - s.px) * s.sx, dy = (qy - s.py) * s.sy;
  const double a = 2 * kPi * s.turn / 512;
  const double rx = dx * std::cos(a) - dy * std::sin(a), ry = dx * std::sin(a) + dy * std::cos(a);
  return D3DXVECTOR3{static_cast<float>(rx + s.px + 100), static_cast<float>(ry + s.py + 50 + s.dy), 0.0f};
}

TEST_F(MotionTest, EveryNumberDrawsItsSampleThroughTheTexture) {
  const std::pair<DWORD, DWORD> mixed{D3DTEXF_POINT, D3DTEXF_LINEAR}, linear{D3DTEXF_LINEAR, D3DTEXF_LINEAR},
      point{D3DTEXF_POINT, D3DTEXF_POINT};
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.number);
    RecordingTexture picture(64, 32);
    std::unique_ptr<CMotionTextureBase> m = Start(s.number, &picture, s.frames, s.updates);
    ASSERT_TRUE(m->IsAppearing());
    MixFilters();
    m->Draw();
    ASSERT_EQ(picture.calls.size(), 1u);
    const DrawCall& c = picture.calls[0];
    EXPECT_EQ(c.blend, g3::TextureBlend::kAlpha);
    EXPECT_EQ(c.color, (static_cast<DWORD>(s.alpha) << 24) | 0xFFFFFFu);
    EXPECT_EQ((std::vector<float>{c.x0, c.y0, c.x1, c.y1, c.sx0, c.sy0, c.sx1, c.sy1}),
              (std::vector<float>{0, 0, 40, 20, 4, 2, 44, 22}));
    for (int corner = 0; corner < 4; ++corner) {
      const D3DXVECTOR3 got = c.Corner(corner), want = Expected(s, corner);
      EXPECT_NEAR(got.x, want.x, 2e-3) << "corner " << corner;
      EXPECT_NEAR(got.y, want.y, 2e-3) << "corner " << corner;
    }
    const std::pair<DWORD, DWORD> during{c.min_filter, c.mag_filter};
    switch (s.filter) {
      case Filter::kUntouched:
        EXPECT_EQ(during, mixed);
        EXPECT_EQ(StageZeroFilters(), mixed);
        break;
      case Filter::kLinearStays:
        EXPECT_EQ(during, linear);
        EXPECT_EQ(StageZeroFilters(), linear);
        break;
      case Filter::kLinearThenPoint:
        EXPECT_EQ(during, linear);
        EXPECT_EQ(StageZeroFilters(), point);
        break;
    }
  }
}

TEST_F(MotionTest, TheCallersMatrixActsOnTheQuadBeforeTheMove) {
  RecordingTexture picture(64, 32);
  // Zoom1 at half size about the centre, then the caller's doubling, then the move.
  std::unique_ptr<CMotionTextureBase> m = Start(2, &picture, 4, 2);
  D3DXMATRIX twice;
  g3::MatrixScaling(&twice, 2, 2, 1);
  m->DrawMatrix(&twice);
  ASSERT_EQ(picture.calls.size(), 1u);
  EXPECT_NEAR(picture.calls[0].Corner(0).x, 100 + 2 * 10, 1e-4);
  EXPECT_NEAR(picture.calls[0].Corner(3).y, 50 + 2 * 15, 1e-4);
}

TEST_F(MotionTest, SampleValuesOfTheMovesAndTheRotations) {
  // Moves of a picture 100 high over v = 0, 256, 512, 768, 1024 (1, 2) and 0, 32, 64, 96, 128
  // (5, 6); a picture 1 or 0 high does not move.
  struct MoveCase {
    int number, height;
    int dy[5];
  };
  const MoveCase moves[] = {{26, 100, {0, -36, -50, -36, 0}}, {28, 100, {0, 35, 50, 35, 0}},
                            {34, 100, {50, 46, 35, 19, 0}},   {36, 100, {-50, -47, -36, -20, 0}},
                            {30, 1, {0, 0, 0, 0, 0}},         {32, 0, {0, 0, 0, 0, 0}}};
  for (const MoveCase& mc : moves) {
    RecordingTexture picture(30, mc.height);
    std::unique_ptr<CMotionTextureBase> m(factory_.CreateMotionTexture(mc.number));
    m->SetTexture(&picture);
    m->SetPosition(7, 9);
    m->SetFrames(4);
    m->StartIn();
    for (int k = 0; k < 5; ++k) {
      if (k > 0) m->Update();
      // The last step ends the motion: drawn as shown, at its place.
      m->Draw();
      EXPECT_EQ(picture.calls.back().Corner(0).y, 9 + mc.dy[k]) << mc.number << " step " << k;
      EXPECT_EQ(picture.calls.back().Corner(0).x, 7);
    }
  }

  // The rotation's turn at a = 256, 512, 1024, and its pivot: the quad's centre at every step.
  EXPECT_EQ(CRotate1MotionTexture::AngleIndex(256), 391);
  EXPECT_EQ(CRotate1MotionTexture::AngleIndex(512), 724);
  EXPECT_EQ(CRotate1MotionTexture::AngleIndex(1024), 1024);
  for (int number : {38, 39, 40, 41}) {
    RecordingTexture picture(64, 32);
    std::unique_ptr<CMotionTextureBase> m = Start(number, &picture, 8, 0);
    for (int k = 0; k < 8; ++k, m->Update()) {
      m->Draw();
      const DrawCall& c = picture.calls.back();
      D3DXVECTOR3 sum{0, 0, 0};
      for (int i = 0; i < 4; ++i) sum.x += c.Corner(i).x / 4, sum.y += c.Corner(i).y / 4;
      EXPECT_NEAR(sum.x, 120, 1e-3) << number << " step " << k;
      EXPECT_NEAR(sum.y, 60, 1e-3) << number << " step " << k;
    }
  }
}

// Every number drawn on the software device: a solid 16 x 16 picture at its first, middle and
// last frame. What the recording texture saw of the same step says where the quad lies; the
// frame must show the picture at the quad's centre (at the draw's alpha) and nothing beyond it.
TEST_F(MotionTest, EveryNumberDrawnOnTheDeviceAtItsFirstMiddleAndLastFrame) {
  const DWORD kColour = 0xFFC08040u;
  g3::CTextureSingle real;
  MemoryImage image(Picture(16, 16, [&](int, int) { return kColour; }), true);
  ASSERT_TRUE(real.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  for (int number = 0; number <= 44; ++number) {
    for (int phase = 0; phase < 3; ++phase) {
      SCOPED_TRACE(testing::Message() << "number " << number << " phase " << phase);
      RecordingTexture recorder(16, 16);
      std::unique_ptr<CMotionTextureBase> seen(factory_.CreateMotionTexture(number));
      std::unique_ptr<CMotionTextureBase> drawn(factory_.CreateMotionTexture(number));
      for (auto [m, t] : {std::pair{seen.get(), static_cast<g3::ITexture*>(&recorder)},
                          std::pair{drawn.get(), static_cast<g3::ITexture*>(&real)}}) {
        m->SetTexture(t);
        m->SetPosition(40, 24);
        m->SetFrames(4);
        if (phase < 2) {
          m->StartIn();
          for (int i = 0; i < 2 * phase; ++i) m->Update();
        } else {
          // The last step of the in motion, drawn as the out motion starts from it.
          m->FinishIn();
          m->StartOut();
        }
      }
      seen->Draw();
      BeginFrame();
      drawn->Draw();
      EndFrame();
      // The noise distortions draw their torn frames without the texture's draws (their own
      // test below looks at them).
      if ((number == 42 || number == 43) && phase == 1) continue;
      if (recorder.calls.empty()) {
        EXPECT_EQ(Pixel(48, 32), 0u);
        continue;
      }
      const DrawCall& c = recorder.calls[0];
      float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, cx = 0, cy = 0;
      for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3 p = c.Corner(i);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        cx += p.x / 4, cy += p.y / 4;
      }
      // Twice the quad's area from its diagonals.
      const D3DXVECTOR3 a = c.Corner(0), b = c.Corner(1), d = c.Corner(2), e = c.Corner(3);
      const float area = std::fabs((e.x - a.x) * (b.y - d.y) - (b.x - d.x) * (e.y - a.y)) / 2;
      const int alpha = c.Alpha();
      auto channel = [&](DWORD pixel, int shift) { return static_cast<int>((pixel >> shift) & 255); };
      const DWORD centre = Pixel(static_cast<int>(cx), static_cast<int>(cy));
      if (area < 1.0f || alpha == 0) {
        EXPECT_EQ(centre, 0u);
      } else if (maxX - minX >= 3 && maxY - minY >= 3) {
        EXPECT_NEAR(channel(centre, 16), 0xC0 * alpha / 255, 2);
        EXPECT_NEAR(channel(centre, 8), 0x80 * alpha / 255, 2);
        EXPECT_NEAR(channel(centre, 0), 0x40 * alpha / 255, 2);
      }
      for (const POINT p : {POINT{static_cast<int>(maxX) + 2, static_cast<int>(cy)},
                            POINT{static_cast<int>(cx), static_cast<int>(minY) - 2}}) {
        if (p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) {
          EXPECT_EQ(Pixel(p.x, p.y), 0u) << p.x << "," << p.y;
        }
      }
    }
  }
}

// ---- State machine and counters ----

// Records the hooks with the state each one saw.
class HookRecorder : public CFadeMotionTexture {
 public:
  std::vector<std::string> log;
  void OnStartIn() override {
    Note("StartIn");
    CFadeMotionTexture::OnStartIn();
  }
  void OnEndIn() override { Note("EndIn"); }
  void OnStartOut() override {
    Note("StartOut");
    CFadeMotionTexture::OnStartOut();
  }
  void OnEndOut() override { Note("EndOut"); }
  void OnShown() override {
    Note("Shown");
    CFadeMotionTexture::OnShown();
  }
  void OnHidden() override {
    Note("Hidden");
    CFadeMotionTexture::OnHidden();
  }
  int Fade() { return _Fade(); }

 private:
  void Note(const char* hook) { log.push_back(std::string(hook) + "@" + std::to_string(GetState())); }
};

TEST_F(MotionTest, TheStateMachineCallsEachHookOnceBeforeTheStateChanges) {
  RecordingTexture picture(8, 8);
  HookRecorder m;
  m.SetTexture(&picture);  // ends any motion: already hidden, so no hook
  m.SetFrames(3);
  m.StartIn();
  m.StartIn();  // ignored while appearing
  m.FinishIn();
  m.StartIn();  // ignored while shown
  m.FinishIn();
  m.StartOut();
  m.StartOut();  // ignored while disappearing
  m.FinishIn();
  m.FinishOut();
  m.StartOut();  // ignored while hidden
  m.FinishOut();
  m.StartIn();
  m.FinishOut();
  EXPECT_EQ(m.log, (std::vector<std::string>{"StartIn@0", "EndIn@1", "Shown@1", "StartOut@2", "EndOut@3", "Shown@3",
                                             "Hidden@2", "StartIn@0", "EndIn@1", "Hidden@1"}));
  // FinishIn from hidden: shown at once, counters at their ends.
  m.log.clear();
  m.FinishIn();
  EXPECT_EQ(m.log, std::vector<std::string>{"Shown@0"});
  EXPECT_EQ(m.Fade(), 256);
  // A new picture on a shown object hides it and takes the whole picture as its rectangle.
  RecordingTexture other(12, 6);
  m.SetRect(1, 1, 2, 2);
  m.SetTexture(&other);
  EXPECT_FALSE(m.IsVisible());
  EXPECT_EQ(m.GetRect().right, 12);
  // A null picture only lets go of the old one.
  m.FinishIn();
  m.SetTexture(nullptr);
  EXPECT_TRUE(m.IsVisible());
  EXPECT_EQ(m.GetRect().bottom, 6);
  EXPECT_EQ(m.GetTexture(), nullptr);
  m.Draw();
  m.Update();
  EXPECT_TRUE(other.calls.empty());
  m.SetAlpha(-5);
  EXPECT_EQ(m.GetAlpha(), 0);
  m.SetAlpha(300);
  EXPECT_EQ(m.GetAlpha(), 255);
}

TEST_F(MotionTest, CounterProtocolReversalFramesChangeAndFinishes) {
  RecordingTexture picture(8, 8);
  auto alphaNow = [&](CMotionTextureBase& m) {
    picture.calls.clear();
    m.Draw();
    return picture.calls.empty() ? -1 : picture.calls[0].Alpha();
  };
  auto updatesUntilHidden = [](CMotionTextureBase& m) {
    int n = 0;
    while (m.IsVisible() && n < 1000) m.Update(), ++n;
    return n;
  };

  // Stopped after 10 of 30 in-updates, the out motion takes 10 updates, not 30; a zoom-fade
  // goes back along both of its counters from the reached step.
  for (int number : {1, 5}) {
    std::unique_ptr<CMotionTextureBase> m(factory_.CreateMotionTexture(number));
    m->SetTexture(&picture);
    m->SetFrames(30);
    m->StartIn();
    for (int i = 0; i < 10; ++i) m->Update();
    const int reached = alphaNow(*m);
    EXPECT_EQ(reached, 256 * 10 / 30 * 255 / 256);
    m->StartOut();
    EXPECT_EQ(alphaNow(*m), reached);
    m->Update();
    EXPECT_EQ(alphaNow(*m), 256 * 9 / 30 * 255 / 256);
    EXPECT_EQ(updatesUntilHidden(*m), 9) << number;
    // An out motion reversed by StartIn goes forward from where it was.
    m->FinishIn();
    m->StartOut();
    for (int i = 0; i < 5; ++i) m->Update();
    m->StartIn();
    m->Update();
    EXPECT_EQ(alphaNow(*m), 256 * 26 / 30 * 255 / 256);
  }

  // Frames raised after the motion finished: the out motion starts from the old end step.
  CFadeMotionTexture fade;
  fade.SetTexture(&picture);
  fade.SetFrames(30);
  fade.StartIn();
  for (int i = 0; i < 30; ++i) fade.Update();
  EXPECT_FALSE(fade.IsMoving());
  fade.SetFrames(60);
  fade.StartOut();
  EXPECT_EQ(alphaNow(fade), 256 * 30 / 60 * 255 / 256);
  EXPECT_EQ(updatesUntilHidden(fade), 30);

  // Frames 0 count as one step: invisible before the update, shown after it.
  fade.SetFrames(0);
  fade.StartIn();
  EXPECT_EQ(alphaNow(fade), 0);
  fade.Update();
  EXPECT_FALSE(fade.IsMoving());
  EXPECT_EQ(alphaNow(fade), 255);
}

TEST_F(MotionTest, NoMotionAppearsAndDisappearsInOneUpdate) {
  RecordingTexture picture(8, 8);
  CNullMotionTexture none;
  CMotionTextureBase base;
  for (CMotionTextureBase* m : {static_cast<CMotionTextureBase*>(&none), &base}) {
    picture.calls.clear();
    m->SetTexture(&picture);
    m->SetFrames(10);
    m->StartIn();
    m->Draw();  // no motion draws as shown; the bare base draws nothing while appearing
    m->Update();
    EXPECT_FALSE(m->IsMoving());
    m->Draw();
    m->StartOut();
    m->Draw();  // nothing while disappearing
    m->Update();
    EXPECT_FALSE(m->IsVisible());
    m->Draw();
    EXPECT_EQ(picture.calls.size(), m == &none ? 2u : 1u);
  }
}

TEST_F(MotionTest, SlideFadeEasesInAndPlaysTheWholeOutSlide) {
  RecordingTexture picture(8, 8);
  CSlideFadeMotionTexture m;
  m.SetTexture(&picture);
  m.SetPosition(200, 10);
  m.SetFrames(20);
  auto drawnX = [&] {
    picture.calls.clear();
    m.Draw();
    return picture.calls.empty() ? -1.0f : picture.calls[0].Corner(0).x;
  };
  auto drawnAlpha = [&] { return picture.calls[0].Alpha(); };

  // In from 100 pixels to the left with the quadratic ease-in, and its mirror.
  struct Case {
    int factor;
    float at10;
  };
  for (const Case c : {Case{1, 125.0f}, Case{-1, 175.0f}}) {
    m.SetSlideParam({-100, 0, c.factor, 0, 0, 1});
    m.FinishOut();
    m.StartIn();
    EXPECT_EQ(drawnX(), 100);
    EXPECT_EQ(drawnAlpha(), 0);
    for (int i = 0; i < 10; ++i) m.Update();
    EXPECT_EQ(drawnX(), c.at10) << c.factor;
    for (int i = 0; i < 10; ++i) m.Update();
    EXPECT_FALSE(m.IsMoving());
    EXPECT_EQ(drawnX(), 200);
    EXPECT_EQ(drawnAlpha(), 255);
    // The linear filter stays on stage 0 after the slide's draw.
    m.StartOut();
    MixFilters();
    m.Draw();
    EXPECT_EQ(StageZeroFilters(), std::make_pair(DWORD{D3DTEXF_LINEAR}, DWORD{D3DTEXF_LINEAR}));
    m.FinishOut();
  }

  // Out over twice the frames: the fade is at 0 after 20 updates, the slide goes on to 40.
  m.SetSlideParam({0, 0, 1, 0, 80, 2});
  m.FinishIn();
  m.StartOut();
  for (int i = 0; i < 20; ++i) m.Update();
  EXPECT_TRUE(m.IsVisible());
  EXPECT_EQ(drawnX(), 220);  // 80 x 20^2 / 40^2
  EXPECT_EQ(drawnAlpha(), 0);
  for (int i = 0; i < 20; ++i) m.Update();
  EXPECT_FALSE(m.IsVisible());

  // Reversed midway: the fade keeps its step, the out slide starts again from its start.
  m.SetFrames(20);
  m.FinishIn();
  m.StartOut();
  for (int i = 0; i < 10; ++i) m.Update();
  m.StartIn();
  m.Update();
  m.StartOut();
  EXPECT_EQ(drawnX(), 200);
  EXPECT_EQ(drawnAlpha(), 256 * 11 / 20 * 255 / 256);
}

// ---- Pictures cut from a grid ----

DWORD GridColour(int x, int y) {
  // 4 x 2 cells of 8 x 8, each its own opaque colour.
  return 0xFF000000u | static_cast<DWORD>((40 + 50 * (x / 8)) << 16) | static_cast<DWORD>((60 + 100 * (y / 8)) << 8);
}

TEST_F(MotionTest, ACellCopyIsClampedIntoTheGridAndMadeAgainAfterALostDevice) {
  g3::CTextureSingle grid;
  MemoryImage image(Picture(32, 16, GridColour), true);
  ASSERT_TRUE(grid.CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  CFadeMotionTexture m;
  m.SetCellTexture(&grid, 4, 2, 9, -3);  // clamped to cell (3, 0)
  EXPECT_EQ(m.GetRect().right, 8);
  EXPECT_EQ(m.GetRect().bottom, 8);
  m.SetPosition(10, 10);
  m.FinishIn();
  auto drawnCentre = [&] {
    BeginFrame();
    m.Draw();
    EndFrame();
    return Pixel(14, 14);
  };
  EXPECT_EQ(drawnCentre(), GridColour(24, 0) & 0xFFFFFFu);
  EXPECT_EQ(Pixel(18, 14), 0u);

  platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
  ASSERT_TRUE(device_->Reset());
  m.Restore();
  EXPECT_EQ(drawnCentre(), GridColour(24, 0) & 0xFFFFFFu);

  // Grids of 0 or fewer columns or rows are one cell: the whole picture.
  for (const std::pair<int, int>& g : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}}) {
    m.SetCellTexture(&grid, g.first, g.second, 0, 1);
    EXPECT_EQ(m.GetRect().right, 32) << g.first;
    EXPECT_EQ(m.GetRect().bottom, g.second == 2 ? 8 : 16) << g.first;
  }
  // A null grid only lets go of the copy.
  m.SetCellTexture(nullptr, 1, 1, 0, 0);
  EXPECT_EQ(m.GetTexture(), nullptr);
  EXPECT_EQ(m.GetRect().right, 32);
}

// ---- Noise distortion ----

namespace g2 = LumoGameSDK4th::Base::Graphics::Graphics2D;

// The distortion of a 40 x 20 picture at (40, 24): texel (x, y) = (x, y, 0x40), opaque.
class NoiseMotionTest : public MotionTest {
 protected:
  static constexpr int kX = 40, kY = 24, kW = 40, kH = 20;
  // The device with the pixel shader version (1.4: the shader path; 1.2: the loops).
  void UseShader(DWORD version) {
    picture_.reset();
    platform::D3D8Config().pixel_shader_version = version;
    RemakeDevice();
    picture_ = std::make_unique<g3::CTextureSingle>();
    MemoryImage image(Picture(kW, kH, [](int x, int y) { return Coded(x, y); }), true);
    ASSERT_TRUE(picture_->CreateFromImage(&image, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  }
  void TearDown() override {
    picture_.reset();
    MotionTest::TearDown();
  }
  static DWORD Coded(int x, int y) { return 0xFF000040u | static_cast<DWORD>(x) << 16 | static_cast<DWORD>(y) << 8; }
  // The motion drawn at fade t (0, 64, 128, 192 by steps of a quarter; 256 as the out motion's start).
  std::vector<DWORD> DrawAt(int number, int t, unsigned seed) {
    std::unique_ptr<CMotionTextureBase> m(factory_.CreateMotionTexture(number));
    m->SetTexture(picture_.get());
    m->SetPosition(kX, kY);
    m->SetFrames(4);
    if (t >= 256) {
      m->FinishIn();
      m->StartOut();
    } else {
      m->StartIn();
      for (int i = 0; i < t / 64; ++i) m->Update();
    }
    (number == 42 ? CZyamizyami1MotionTexture::GetRandom() : CZyamizyami2MotionTexture::GetRandom()).SetSeed(seed);
    g2::KernelRandom<g2::ZyamiZyami1Family, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>().SetSeed(seed);
    g2::KernelRandom<g2::ZyamiZyami2Family, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>().SetSeed(seed);
    BeginFrame();
    m->Draw();
    EndFrame();
    std::vector<DWORD> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  }
  std::unique_ptr<g3::CTextureSingle> picture_;
};

TEST_F(NoiseMotionTest, NothingAtZeroThePlainPictureAtTheEndAndTornFramesFollowTheSeed) {
  for (DWORD version : {0xFFFF0104u, 0xFFFF0102u}) {
    UseShader(version);
    for (int number : {42, 43}) {
      SCOPED_TRACE(testing::Message() << "number " << number << (version == 0xFFFF0104u ? " shader" : " loops"));
      for (DWORD p : DrawAt(number, 0, 1)) ASSERT_EQ(p, 0u);
      const std::vector<DWORD> end = DrawAt(number, 256, 1);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(end[(kY + y) * kWidth + kX + x], Coded(x, y) & 0xFFFFFFu);
      const std::vector<DWORD> torn = DrawAt(number, 128, 7);
      EXPECT_EQ(DrawAt(number, 128, 7), torn);
      EXPECT_NE(DrawAt(number, 128, 8), torn);
      // Torn along one axis only: every picture pixel keeps its row (42) or its column (43),
      // up to the constant sub-texel shift of the neutral noise; nothing lands outside the quad.
      int drawn = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const DWORD p = torn[static_cast<std::size_t>(y) * kWidth + x];
          const bool inside = x >= kX && x < kX + kW && y >= kY && y < kY + kH;
          if (!inside || p == 0) {
            ASSERT_EQ(p, 0u) << x << "," << y;
            continue;
          }
          ++drawn;
          ASSERT_EQ(p & 0xFF, 0x40u) << x << "," << y;
          const int kept = number == 42 ? static_cast<int>((p >> 8) & 0xFF) - (y - kY) : static_cast<int>(p >> 16) - (x - kX);
          ASSERT_LE(std::abs(kept), 2) << x << "," << y;
        }
      }
      // The loops smear over up to 1024 - (t + 768) pixels, far wider than this picture: most of
      // their runs take a column outside it and write nothing.
      EXPECT_GT(drawn, version == 0xFFFF0104u ? kW * kH / 2 : 0);
    }
  }
}

TEST_F(NoiseMotionTest, ATextureOrVertexBufferThatCannotBeMadeSkipsTheFrame) {
  UseShader(0xFFFF0104u);
  for (const char* call : {"CreateTexture", "CreateVertexBuffer", "VertexBufferLock"}) {
    for (int number : {42, 43}) {
      platform::FailD3D8Call(call, -1);
      for (DWORD p : DrawAt(number, 128, 3)) ASSERT_EQ(p, 0u) << call << " " << number;
      platform::ClearD3D8Failures();
    }
  }
  // The loops' texture.
  UseShader(0xFFFF0102u);
  platform::FailD3D8Call("CreateTexture", -1);
  for (DWORD p : DrawAt(42, 128, 3)) ASSERT_EQ(p, 0u);
  platform::ClearD3D8Failures();
}

// A device without A8R8G8B8 textures makes the noise texture in A4R4G4B4, half the bytes the
// noise fill writes a texel: the shader path then skips the frame, and the end of the motion
// still shows the picture (in its 16-bit copy).
TEST_F(NoiseMotionTest, ANoiseTextureOfAnotherFormatSkipsTheFrame) {
  platform::D3D8Config().texture_formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
  UseShader(0xFFFF0104u);
  ASSERT_EQ(picture_->GetFormat(), D3DFMT_A4R4G4B4);
  for (int number : {42, 43}) {
    SCOPED_TRACE(testing::Message() << "number " << number);
    for (DWORD p : DrawAt(number, 128, 3)) ASSERT_EQ(p, 0u);
    const std::vector<DWORD> end = DrawAt(number, 256, 3);
    EXPECT_EQ(end[(kY + 5) * kWidth + kX + 17], 0x110044u);  // texel (17, 5) = (0x11, 0x05, 0x40) in 4 bits a channel
  }
}

}  // namespace
}  // namespace objectstest
