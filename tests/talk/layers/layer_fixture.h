// The picture layers on the software device of a headless window: pictures written as bitmap
// files into a temporary current folder, the configuration that gives the window width, the
// texture pool the layers share, and reading back the presented frame.
#pragma once

#include <string>

#include "../../files/temp_folder.h"
#include "../../gfx3d/texture_fixture.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_task_base.h"

namespace talklayerstest {

class LayerTest : public gfx3dtest::TextureTest {
 protected:
  void SetUp() override {
    gfx3dtest::TextureTest::SetUp();
    config_.SetScreenSize(1280, 720);
    config_.SetSetting(LumoGameSDK4th::GameLibrary::kConfigScreenEffects, 1);
  }
  void TearDown() override {
    pool_.Clear();
    gfx3dtest::TextureTest::TearDown();
  }
  // Gives a layer the configuration and the pool, as the manager does.
  void Prepare(LumoGameSDK4th::GameLibrary::ITalkCgImageTaskBase* layer) {
    layer->SetConfig(&config_);
    layer->SetTexturePool(&pool_);
  }
  // One frame with only the layer drawn.
  void DrawOne(LumoGameSDK4th::GameLibrary::ITalkCgImageTaskBase* layer) {
    BeginFrame(0xFF000000u);
    layer->Draw();
    EndFrame();
  }
  // A picture of one colour (0xAARRGGBB) with its alpha plane.
  void WritePicture(const std::string& name, int w, int h, DWORD argb) {
    const gfx3dtest::Picture picture(w, h, [argb](int, int) { return argb; });
    dir_.Write(name + ".bmp", picture.Bmp());
    dir_.Write(name + ".alp", picture.Alp());
  }

  TempFolder dir_;
  LumoGameSDK4th::GameLibrary::CConfigData config_;
  LumoGameSDK4th::GameBase::CTexturePool pool_;
};

}  // namespace talklayerstest
