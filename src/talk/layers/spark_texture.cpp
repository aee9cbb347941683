/*
 * Emit appends to one list of sparks, Update ages and removes them, and Draw fades and paints
 * them. Life advances in Update but fade advances in Draw, so the brightness depends on how often
 * the sparks were drawn. Load has to come before Emit, which takes each spark's rectangles from
 * the picture size at that moment.
 */
#include "talk/layers/spark_texture.h"

#include "core/random.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::GameLibrary {

CSparkTexture::~CSparkTexture() {
  sparks_.clear();
  picture_a_.Release();
  picture_b_.Release();
}

bool CSparkTexture::Load() {
  const bool a = picture_a_.CreateFromFile(kPictureA, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  const bool b = picture_b_.CreateFromFile(kPictureB, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  return a && b;
}

void CSparkTexture::Emit(int x, int y) {
  // The generator is made anew on each call, so sparks thrown at the same clock reading get the
  // same picture.
  Base::Math::CRandom random(::timeGetTime());
  Spark& spark = sparks_.emplace_back();
  spark.x = x;
  spark.y = y;
  spark.pictureA = (random.GenRand() & 1u) != 0;
  spark.fade.Set(256, 0, kFadeSteps);
  spark.life.Set(0, 30, kLifeSteps);
  spark.alive = true;
  SIZE size{0, 0};
  (spark.pictureA ? picture_a_ : picture_b_).GetSize(&size);
  // Integer halves drop the odd pixel: a width of 65 at x = 100 spans 68 to 132, while the source
  // keeps all 65.
  spark.dest = RECT{x - size.cx / 2, y - size.cy / 2, x + size.cx / 2, y + size.cy / 2};
  spark.source = RECT{0, 0, size.cx, size.cy};
}

void CSparkTexture::Update() {
  for (Spark& spark : sparks_) {
    spark.life.Next();
    if (spark.life.IsEnd()) spark.alive = false;
  }
  sparks_.remove_if([](const Spark& spark) { return !spark.alive; });
}

void CSparkTexture::Draw() {
  for (Spark& spark : sparks_) {
    spark.fade.Next();
    Base::Graphics::Graphics3D::CD3DTexture& picture = spark.pictureA ? picture_a_ : picture_b_;
    const int value = spark.fade.GetValue();
    const DWORD alpha = static_cast<DWORD>(value < 0 ? 0 : (value > 255 ? 255 : value));
    picture.DrawAddStretch(static_cast<float>(spark.dest.left + offset_x_), static_cast<float>(spark.dest.top + offset_y_),
                           static_cast<float>(spark.dest.right + offset_x_),
                           static_cast<float>(spark.dest.bottom + offset_y_), static_cast<float>(spark.source.left),
                           static_cast<float>(spark.source.top), static_cast<float>(spark.source.right),
                           static_cast<float>(spark.source.bottom), (alpha << 24) | 0xFFFFFFu);
  }
}

}  // namespace LumoGameSDK4th::GameLibrary
