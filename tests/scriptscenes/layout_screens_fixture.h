// The frame's slot screens (save/load, galleries, viewer, music room) on the headless window:
// layout files written from a few numbers, frame and button pictures of known colours, and
// clicks as the input script gives them.
#pragma once

#include <filesystem>
#include <string>

#include "frame_runner.h"
#include "scriptscenes/cg_gallery_scene.h"
#include "scriptscenes/cg_viewer_scene.h"
#include "scriptscenes/data_scene_script.h"
#include "scriptscenes/sound_gallery_scene.h"

namespace scripttest {

// Five 80 x 40 cells side by side: normal, over, selected, selected-over, disabled.
constexpr const char* kFiveCells = "0 0\n1 0\n2 0\n3 0\n4 0\n";

// The slot part of "#frame": frames 80 x 40, a step of 100 x 60 from (12, 12); back frames and
// thumbnails 2 pixels further in.
inline std::string SlotFrameLines(bool previews) {
  std::string s = "sys\\back.bmp\nsys\\front.bmp\n5 1\n";
  s.append(kFiveCells).append("5 1\n").append(kFiveCells);
  s.append("10 10\n100 60\n12 12\n100 60\n14 14\n100 60\n");
  if (previews) s.append("400 200\n0 0\n1\n");
  return s;
}

// A button block of the long form at (x, y) with a 80 x 40 picture.
inline std::string ButtonBlock(const char* keyword, int x, int y) {
  std::string s = keyword;
  s.append("\nsys\\btn.bmp\n").append(std::to_string(x) + " " + std::to_string(y)).append("\n5 1\n").append(kFiveCells);
  s.append("sys\\none.bmp\n0 0\n0 0\n0 0\n0\n##\n");
  return s;
}

inline std::string DataSceneIni(int columns, int rows) {
  std::string s = "#frame\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n";
  s.append(SlotFrameLines(false)).append("##\n");
  s.append(ButtonBlock("#button_sub_page01", 500, 300)).append(ButtonBlock("#button_sub_page02", 540, 300));
  s.append(ButtonBlock("#button_sub_page03", 580, 300));
  return s;
}

inline std::string GalleryIni(int columns, int rows) {
  std::string s = "#page_frame_num\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n##\n";
  s.append("#frame\n").append(SlotFrameLines(true)).append("##\n");
  s.append(ButtonBlock("#button_sub_page01", 500, 300)).append(ButtonBlock("#button_sub_page02", 540, 300));
  return s;
}

class LayoutScreensTest : public FrameRunnerTest {
 protected:
  void SetUp() override {
    FrameRunnerTest::SetUp();
    WritePicture("sys/back.bmp", 400, 40, {0x200000, 0x210000, 0x220000, 0x230000, 0x240000});
    WritePicture("sys/front.bmp", 400, 40, {0x002000, 0x002100, 0x002200, 0x002300, 0x002400});
    WritePicture("sys/btn.bmp", 400, 40, {0x000020, 0x000021, 0x000022, 0x000023, 0x000024});
    WriteFile("pg/s.nut", "function scene() { while (true) Suspend(); }\n");
  }
  // A frame running the script scene, then the built-in scene of `kind` called over it.
  // A frame with the settings and marks at their defaults: the frame before it saved its own.
  SS::CGameFrameWithScript& MakeFreshFrame() {
    frame_.reset();
    std::filesystem::remove(std::filesystem::path(folder_.host()) / folder_.SaveFile("cfg.sav"));
    return MakeFrame();
  }
  template <class Scene>
  Scene* Open(int kind) {
    MakeFreshFrame();
    TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
    StepFrame();
    TheFrame().CallBuiltinScene(kind, 0, 0);
    StepFrame();
    return Scene_<Scene>(kind);
  }
  template <class Scene>
  Scene* Scene_(int kind) {
    auto& control = TheFrame().GetSceneControl();
    if (!control.HasCurrentScene() || control.GetCurrentScene() != kind) return nullptr;
    return dynamic_cast<Scene*>(control.GetTaskControl()->GetTask(kind));
  }
  // One frame's input and update without drawing, for long waits on counters.
  void UpdateOnly() {
    talktest::TalkWindowTest::Frame();
    frame_->Update();
  }
  // Mouse to (x, y), then a left click over two frames.
  void Click(int x, int y) {
    StepFrame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n");
    StepFrame("0 down left\n");
    StepFrame("0 up left\n");
  }
};

}  // namespace scripttest
