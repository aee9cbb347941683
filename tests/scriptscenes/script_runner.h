// The script runner: a script object on the headless window's software device with its input
// objects, configuration and texture pool, running a real scene script (loaded through the
// include pre-pass and started as the script scene starts it), stepped frame by frame with
// input-script lines, as the script scene drives it (Update, then Draw into a presented frame).
//
//   class MyTest : public scripttest::ScriptRunnerTest {};
//   TEST_F(MyTest, Something) {
//     ASSERT_TRUE(Run("function main() { LoadSprite(1, \"pic\\\\a.bmp\", true); }"));
//     Step("0 move 10 10\n");
//     EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "scriptscenes/game_script.h"
#include "talk_window_fixture.h"

namespace scripttest {

namespace SS = LumoGameSDK4th::GameFrameWithScript;

// What the script's print function received (errors included).
inline std::string& Printed() {
  static std::string printed;
  return printed;
}
inline void CapturePrint(HSQUIRRELVM, const SQChar* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  Printed() += buf;
}

class ScriptRunnerTest : public talktest::TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    // A left click is the decide key, as in the frame.
    keys_.AddKey(talktest::kKeyOk, &mouse_, 1);
    keys_.AddKey(talktest::kKeyNo, &keyboard_, VK_ESCAPE);
    keys_.AddKey(talktest::kKeySkip, &keyboard_, VK_CONTROL);
    Printed().clear();
  }
  void TearDown() override {
    script_.reset();
    pool_.Clear();
    TalkWindowTest::TearDown();
  }

  // Writes the scene script and starts its function; `capture` sends the machine's print
  // (errors included) to Printed().
  bool Run(const std::string& source, const std::string& function = "main", bool capture = true) {
    folder_.Write("pg/scene.nut", source);
    script_ = std::make_unique<SS::CGameScript>();
    script_->SetInputs(&keyboard_, &mouse_, &keys_, &Config(), &pool_);
    return script_->Start("pg\\scene.nut", function.c_str(), [capture](LumoGameSDK4th::GameBase::CSquirrel& sq) {
      if (capture) sq_setprintfunc(sq.GetVM(), CapturePrint);
    });
  }
  SS::CGameScript& Script() { return *script_; }
  HSQUIRRELVM VM() { return script_->Squirrel().GetVM(); }

  // One frame: input sampled (with the lines given), the script object's Update and, when
  // drawing, its Draw into a presented frame over black.
  void Step(const std::string& input = "") {
    Frame(input);
    script_->Update();
    if (draw_) Present(0xFF000000u, [this] { script_->Draw(); });
    ++frames_;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Keeps the last presented frame as a BMP in the build folder.
  void Keep(const std::string& name) {
    std::vector<uint32_t> pixels(frame_.pixels.begin(), frame_.pixels.end());
    platform::WriteBmp24(std::string(TAMSEL_SCRIPT_SHOTS_DIR) + "/" + name + ".bmp", pixels, frame_.width,
                         frame_.height);
  }

  // A value the script left in the root table (`::name <- value`); neutral when missing.
  SQObjectType GlobalType(const char* name) {
    SQInteger top = sq_gettop(VM());
    sq_pushroottable(VM());
    sq_pushstring(VM(), name, -1);
    SQObjectType type = OT_NULL;
    if (SQ_SUCCEEDED(sq_get(VM(), -2))) type = sq_gettype(VM(), -1);
    sq_settop(VM(), top);
    return type;
  }
  template <class T, class Get>
  T Global(const char* name, Get get) {
    SQInteger top = sq_gettop(VM());
    sq_pushroottable(VM());
    sq_pushstring(VM(), name, -1);
    T value{};
    if (SQ_SUCCEEDED(sq_get(VM(), -2))) get(VM(), -1, &value);
    sq_settop(VM(), top);
    return value;
  }
  int Int(const char* name) {
    EXPECT_EQ(GlobalType(name), OT_INTEGER) << name;
    return Global<SQInteger>(name, sq_getinteger);
  }
  float Float(const char* name) {
    EXPECT_EQ(GlobalType(name), OT_FLOAT) << name;
    return Global<SQFloat>(name, sq_getfloat);
  }
  bool Bool(const char* name) {
    EXPECT_EQ(GlobalType(name), OT_BOOL) << name;
    return Global<SQBool>(name, sq_getbool) != SQFalse;
  }

  // Element i of an array the script left in the root table.
  template <class T, class Get>
  T Element(const char* name, int i, Get get) {
    SQInteger top = sq_gettop(VM());
    sq_pushroottable(VM());
    sq_pushstring(VM(), name, -1);
    T value{};
    if (SQ_SUCCEEDED(sq_get(VM(), -2))) {
      sq_pushinteger(VM(), i);
      if (SQ_SUCCEEDED(sq_get(VM(), -2))) get(VM(), -1, &value);
    }
    sq_settop(VM(), top);
    return value;
  }
  int IntAt(const char* name, int i) { return Element<SQInteger>(name, i, sq_getinteger); }
  float FloatAt(const char* name, int i) { return Element<SQFloat>(name, i, sq_getfloat); }
  bool BoolAt(const char* name, int i) { return Element<SQBool>(name, i, sq_getbool) != SQFalse; }

  // The pictures and the sound the scene scripts use.
  void WriteSceneData() {
    WritePicture("pic/a.bmp", 101, 51, {0xFF0000});
    WritePicture("pic/cells.bmp", 200, 50, {0xFF0000, 0x0000FF, 0xFFFF00, 0x00FFFF});
    WritePicture("pic/btn.bmp", 400, 40, {0x800000, 0x008000, 0x000080, 0x808000, 0x808080});
    WritePicture("pic/p.bmp", 8, 8, {0xFFFFFF});
    WriteSound("snd/tone.wav", 1.0);
  }

  LumoGameSDK4th::GameBase::CTexturePool pool_;
  std::unique_ptr<SS::CGameScript> script_;
  bool draw_ = false;
  int frames_ = 0;
};

}  // namespace scripttest
