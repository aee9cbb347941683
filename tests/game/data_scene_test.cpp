// The save and load screens on the running game: slots written through the screen's own code,
// read back as a page, loaded into the game; broken slot files; captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "files/archive.h"
#include "game/menus/data_scene.h"
#include "game/slot_files.h"
#include "game_runner.h"
#include "platform/kernel/files.h"

namespace gametest {
namespace {

class DataSceneTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    MakePicture("sys/msgwin.bmp", 800, 140, 0x203060);
    // Slot frames 1 x 5 cells of 360 x 100; caption buttons 1 x 5 of 60 x 30; page buttons 10 x 5
    // of 60 x 50; digits; marks.
    MakePicture("obj/e002_000.bmp", 360, 500, 0x405060);
    MakePicture("obj/e002_001.bmp", 60, 150, 0x405060);
    MakePicture("obj/e001_003.bmp", 600, 250, 0x405060);
    MakePicture("obj/e002_002.bmp", 150, 20, 0xFFFFFF);
    MakePicture("obj/e003_000.bmp", 20, 20, 0xFF0000);
    MakePicture("obj/e004_000.bmp", 100, 20, 0x00FF00);
    for (const char* code : {"00_00_00", "01_01_00", "01_02_00", "01_03_00", "01_04_00", "01_04_01"}) {
      WriteMessageStory(code, std::string("m") + code);
    }
  }
  void MakePicture(const std::string& name, int w, int h, uint32_t colour) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, colour), w, h));
  }
  bool PlayUntilStep(int step, int limit = 3000) {
    return FramesUntil(
               [&] {
                 if (Step() == step) return true;
                 GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
                 if (talk->GetMessageManager()->IsTextBusy() && !talk->GetMessageManager()->IsTyping()) Click();
                 return Step() == step;
               },
               limit) >= 0;
  }
  bool Settled() { return !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene(); }
  // Calls the screen over the running scene and waits until it takes input.
  CDataScene* Open(int id) {
    App().CallScene(id, 30);
    if (FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == id && Settled(); }) < 0) return nullptr;
    return static_cast<CDataScene*>(App().m_SceneControl->GetTaskControl()->GetTask(id));
  }
  void ClickAt(int x, int y) {
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    Frame("0 up left\n");
  }
  void ClickButton(GameSdk::Objects::CButton& button) {
    const POINT p = button.GetPosition();
    ClickAt(p.x + 5, p.y + 5);
  }
  std::vector<uint8_t> SaveBytes(const std::string& name) { return folder_.ReadBytes(folder_.SaveFile(name)); }
  bool SaveExists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::path(folder_.host()) / folder_.SaveFile(name));
  }
  // A whole slot record written by the record code, with its choice record.
  void WriteSlot(int n, const std::string& caption) {
    GameSdk::Talk::CGameData data;
    data.caption = caption;
    ASSERT_TRUE(data.Save(DataSlotFileName(n, 0).c_str(), true));
    ASSERT_TRUE(data.Save(DataSlotFileName(n, 1).c_str(), true));
  }
};

TEST(DataSceneRules, CaptionsPagesAndFileNames) {
  const std::string dbcs = "\x82\xa0";  // one double-byte character
  const std::string ellipsis = "\x81\x63";
  const struct {
    std::string in, out;
  } kCaptions[] = {
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(31, 'a'), std::string(28, 'a') + ellipsis},
      {std::string(27, 'a') + dbcs + "bcd", std::string(27, 'a') + ellipsis},
      {std::string(26, 'a') + dbcs + "bcd", std::string(26, 'a') + dbcs + ellipsis},
      {"", ""},
  };
  for (const auto& c : kCaptions) EXPECT_EQ(ShortenSlotCaption(c.in), c.out) << c.in;
  const struct {
    int global0, page;
  } kPages[] = {{0, 0}, {-1, 0}, {-7, 0}, {150, 0}, {100, 0}, {36, 3}, {99, 9}, {9, 0}};
  for (const auto& c : kPages) EXPECT_EQ(DataScenePageOfLastSave(c.global0), c.page) << c.global0;
  EXPECT_NE(DataSlotFileName(10, 0).find("\\save\\save010.sav"), std::string::npos);
  EXPECT_NE(DataSlotFileName(100, 1).find("\\save\\save100s.sav"), std::string::npos);
  EXPECT_NE(DataSlotFileName(100, 2).find("\\save\\save100.bmp"), std::string::npos);
}

TEST_F(DataSceneTest, SaveIntoSlot37ReopenOnPage3AndLoadIt) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  ASSERT_GE(FramesUntil([&] { return !App().m_TalkManager->GetMessageManager()->IsTyping(); }), 0);
  const std::string script = App().m_TalkManager->GetScriptName();
  App().m_ConfigData.SetSetting(14, 0);  // no questions
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->GetCurrentPage(), 0);  // a fresh configuration
  // Empty slots can be chosen in the save screen; their captions cannot.
  EXPECT_FALSE(save->GetSlotButton(6).IsDisabled());
  EXPECT_TRUE(save->GetCaptionButton(6).IsDisabled());
  save->_SetPage(3);
  // Confirmations off: an empty slot is written at the click.
  ClickButton(save->GetSlotButton(6));
  EXPECT_TRUE(SaveExists("save037.sav"));
  EXPECT_TRUE(SaveExists("save037s.sav"));
  const std::vector<uint8_t> bmp = SaveBytes("save037.bmp");
  ASSERT_EQ(bmp.size(), 40422u);  // 154 x 87, 24-bit rows of 464 bytes
  EXPECT_EQ(bmp[18] | bmp[19] << 8, 154);
  EXPECT_EQ(bmp[22] | bmp[23] << 8, 87);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(0), 36);
  EXPECT_TRUE(save->GetSlotData(6).saved);
  EXPECT_TRUE(save->GetThumbnail(6).IsCreated());
  EXPECT_GT(save->GetSlotData(6).GetSystemInt(0), 2000);  // stamped with the year
  EXPECT_FALSE(save->GetCaptionButton(6).IsDisabled());
  // GK_NO leaves.
  Frame("0 key_down ESCAPE\n");
  Frame("0 key_up ESCAPE\n");
  ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMain && Settled(); }), 0);
  ASSERT_TRUE(PlayUntilStep(1003));

  CDataScene* load = Open(SceneId_Load);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->GetCurrentPage(), 3);
  // The load screen dims empty slots and they take no click.
  EXPECT_TRUE(load->GetSlotButton(5).IsDisabled());
  EXPECT_EQ(load->GetSlotManager().GetEntry(5).brightness, 80);
  EXPECT_EQ(load->GetSlotManager().GetEntry(6).brightness, 255);
  ClickButton(load->GetSlotButton(6));
  ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMainRestore && Settled(); }), 0);
  Frames(3);
  EXPECT_EQ(App().m_TalkManager->GetScriptName(), script);
  EXPECT_EQ(Step(), 1001);
}

TEST_F(DataSceneTest, QuestionKindsFollowTheModeAndTheSlot) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  WriteSlot(2, "kept");
  App().m_ConfigData.SetSetting(14, 1);
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ClickButton(save->GetSlotButton(0));
  EXPECT_EQ(save->GetConfirmationWindow()->GetKind(), kConfirmSaveEmpty);
  EXPECT_FALSE(SaveExists("save001.sav"));
  // GK_NO with the question up closes it and stays on the screen.
  ASSERT_GE(FramesUntil([&] { return save->GetConfirmationWindow()->GetState() == CConfirmationWindow::kOpen; }), 0);
  Frame("0 key_down ESCAPE\n");
  Frame("0 key_up ESCAPE\n");
  ASSERT_GE(FramesUntil([&] { return save->GetConfirmationWindow()->GetState() == CConfirmationWindow::kClosed; }), 0);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Save);
  // A filled slot asks to overwrite even with questions off, answered at once; its caption stays.
  App().m_ConfigData.SetSetting(14, 0);
  ClickButton(save->GetSlotButton(1));
  EXPECT_EQ(save->GetConfirmationWindow()->GetKind(), kConfirmOverwrite);
  Frames(2);
  EXPECT_TRUE(save->GetThumbnail(1).IsCreated());
  EXPECT_EQ(save->GetSlotData(1).caption, "kept");
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(0), 1);
}

TEST_F(DataSceneTest, BrokenSlotFilesShowAsEmptyAndCanBeSavedOver) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  WriteSlot(3, "cut");
  WriteSlot(4, "bad picture");
  WriteSlot(5, "whole");
  const std::vector<uint8_t> whole = SaveBytes("save003.sav");
  folder_.Write(folder_.SaveFile("save001.sav"), std::string());
  folder_.Write(folder_.SaveFile("save002.sav"), std::string("not a packed block at all"));
  folder_.Write(folder_.SaveFile("save003.sav"), std::string(whole.begin(), whole.begin() + whole.size() / 2));
  folder_.Write(folder_.SaveFile("save004.bmp"), std::string("BM broken"));
  // A record that unpacks to less than a whole record.
  LumoGameSDK4th::Base::File::CArchive unpacked(false);
  ASSERT_TRUE(unpacked.Load(DataSlotFileName(5, 0).c_str()));
  LumoGameSDK4th::Base::File::CArchive short_record(true);
  short_record.GetBuffer().assign(unpacked.GetBuffer().begin(), unpacked.GetBuffer().begin() + 1000);
  ASSERT_TRUE(short_record.Save(DataSlotFileName(6, 0).c_str()));
  platform::ClearDebugOutputLines();
  CDataScene* load = Open(SceneId_Load);
  ASSERT_NE(load, nullptr);
  for (int e = 0; e < 10; ++e) EXPECT_EQ(load->GetSlotData(e).saved, e == 4) << e;
  for (const char* name : {"save001.sav", "save002.sav", "save003.sav", "save004.bmp", "save006.sav"})
    EXPECT_TRUE(HasDebugLine(name)) << name;
  EXPECT_FALSE(HasDebugLine("save007.sav"));  // missing is just empty
  Frame("0 key_down ESCAPE\n");
  Frame("0 key_up ESCAPE\n");
  ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMain && Settled(); }), 0);
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->_SaveSlot(0, 1));
  EXPECT_TRUE(save->GetSlotData(1).saved);
}

TEST_F(DataSceneTest, AFailedWriteLeavesTheOldSlotWhole) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->_SaveSlot(0, 0));
  const std::vector<uint8_t> before[] = {SaveBytes("save001.sav"), SaveBytes("save001s.sav"), SaveBytes("save001.bmp")};
  App().m_GameData.SetScenarioInt(10, 77);
  App().m_ConfigData.SetGlobalData(0, 50);
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(save->_SaveSlot(0, 0));
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(SaveBytes("save001.sav"), before[0]);
  EXPECT_EQ(SaveBytes("save001s.sav"), before[1]);
  EXPECT_EQ(SaveBytes("save001.bmp"), before[2]);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(0), 50);
  EXPECT_TRUE(save->GetSlotData(0).saved);
}

// Every step of a slot save, as a kill there would leave the folder: a copy of the save folder
// taken at the step, then what the next start makes of it.
std::string* g_cut_save_folder = nullptr;
void CopySaveFolderAtStep(int step) {
  std::filesystem::copy(*g_cut_save_folder, *g_cut_save_folder + "_cut" + std::to_string(step),
                        std::filesystem::copy_options::recursive);
}

TEST_F(DataSceneTest, ASaveCutOffAtAnyStepLeavesTheWholeOldOrTheWholeNewSlot) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->_SaveSlot(0, 0));
  const char* const files[] = {"save001.sav", "save001s.sav", "save001.bmp"};
  std::vector<std::vector<uint8_t>> old_slot, new_slot;
  for (const char* file : files) old_slot.push_back(SaveBytes(file));
  App().m_GameData.SetScenarioInt(10, 77);
  App().m_SelectionGameData.SetScenarioInt(10, 77);
  std::string folder = (std::filesystem::path(folder_.host()) / "data/Tamsel/save").string();
  g_cut_save_folder = &folder;
  SetSlotCommitStepHookForTest(CopySaveFolderAtStep);
  const bool saved = save->_SaveSlot(0, 0);
  SetSlotCommitStepHookForTest(nullptr);
  ASSERT_TRUE(saved);
  for (const char* file : files) new_slot.push_back(SaveBytes(file));
  ASSERT_NE(old_slot[0], new_slot[0]);
  ASSERT_NE(old_slot[1], new_slot[1]);
  // 0: the temporaries written; 1: the marker; 2-4: each rename; 5: the marker gone.
  for (int step = 0; step <= 5; ++step) {
    const std::string cut = "data/Tamsel/save_cut" + std::to_string(step);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(folder_.host()) / cut)) << step;
    RecoverSlotFiles(folder_.Win("data\\Tamsel\\save_cut" + std::to_string(step)));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(folder_.ReadBytes(cut + "/" + files[i]), step == 0 ? old_slot[i] : new_slot[i]) << step << " " << files[i];
    }
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_.host()) / cut)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".commit") == std::string::npos) << step << " " << name;
    }
  }
}

TEST_F(DataSceneTest, RenamingRewritesOnlyTheRecordWithoutAStamp) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->_SaveSlot(0, 0));
  save->GetSlotData(0).SetSystemInt(5, 61);  // a second no stamp can give
  ASSERT_TRUE(save->GetSlotData(0).Save(DataSlotFileName(1, 0).c_str(), false));
  const std::vector<uint8_t> choice = SaveBytes("save001s.sav");
  const std::vector<uint8_t> picture = SaveBytes("save001.bmp");
  App().m_EditText.SetText(std::string(31, 'x').c_str());
  ASSERT_TRUE(save->_RenameSlot(0, 0));
  EXPECT_EQ(save->GetSlotData(0).caption, std::string(28, 'x') + "\x81\x63");
  EXPECT_EQ(save->GetSlotData(0).GetSystemInt(5), 61);
  EXPECT_EQ(SaveBytes("save001s.sav"), choice);
  EXPECT_EQ(SaveBytes("save001.bmp"), picture);
  // The caption survives an overwrite.
  App().m_ConfigData.SetSetting(14, 0);
  ASSERT_TRUE(save->_SaveSlot(0, 0));
  EXPECT_EQ(save->GetSlotData(0).caption, std::string(28, 'x') + "\x81\x63");
}

TEST_F(DataSceneTest, GlobalZeroOutOfRangeOpensPageZero) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  App().m_ConfigData.SetGlobalData(0, 150);
  CDataScene* load = Open(SceneId_Load);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->GetCurrentPage(), 0);
  EXPECT_TRUE(load->GetPageButton(0).IsSelected());
}

TEST_F(DataSceneTest, APageSlidesOutOverTwentyFramesAndInOverThirty) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  App().m_ConfigData.SetGlobalData(0, 55);
  CDataScene* load = Open(SceneId_Load);
  ASSERT_NE(load, nullptr);
  ASSERT_EQ(load->GetCurrentPage(), 5);
  ClickButton(load->GetPageButton(2));
  EXPECT_EQ(load->GetSlideDirection(), 0);
  int out_frames = 0;
  while (load->GetCurrentPage() == 5 && out_frames < 100) {
    Frame();
    ++out_frames;
  }
  EXPECT_EQ(load->GetCurrentPage(), 2);
  EXPECT_LT(load->GetSlideOffset(), 0);  // comes in from the left
  int in_frames = 0;
  while (load->GetSlideDirection() >= 0 && in_frames < 100) {
    Frame();
    ++in_frames;
  }
  EXPECT_EQ(out_frames + 1, 20);  // the click's release frame slid too
  EXPECT_EQ(in_frames, 30);
  EXPECT_EQ(load->GetSlideOffset(), 0);
}

TEST_F(DataSceneTest, ACaptionTypedThroughTheInputMethodIsStoredAtTheSecondClick) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->_SaveSlot(0, 0));
  const std::vector<uint8_t> choice = SaveBytes("save001s.sav");
  const std::vector<uint8_t> picture = SaveBytes("save001.bmp");
  save->GetSlotData(0).SetSystemInt(5, 61);  // a second no stamp can give
  ASSERT_TRUE(save->GetSlotData(0).Save(DataSlotFileName(1, 0).c_str(), false));
  const std::vector<uint8_t> record = SaveBytes("save001.sav");

  ClickButton(save->GetCaptionButton(0));
  GameSdk::Objects::CEditTextTexture& edit = App().m_EditText;
  ASSERT_TRUE(edit.IsInputActive());
  EXPECT_EQ(save->GetCaptionFocus(), 0);
  // A composition, shown but not yet text, then the committed Japanese text.
  Frame("0 edit 2 \xE3\x81\xAB\xE3\x81\xBB\n");
  EXPECT_TRUE(edit.IsComposing());
  EXPECT_EQ(edit.GetComposition(), "\x82\xC9\x82\xD9");
  EXPECT_EQ(edit.GetText(), "");
  Frame("0 text \xE6\x97\xA5\xE6\x9C\xAC\n");
  EXPECT_FALSE(edit.IsComposing());
  EXPECT_EQ(edit.GetText(), "\x93\xFA\x96\x7B");
  // While typing no key is a game key, and the cancel key does not leave.
  Frame("0 key_down SPACE\n");
  EXPECT_FALSE(App().m_VirtualKey.IsPressed(0));
  Frame("0 key_up SPACE\n");
  Frame("0 key_down ESCAPE\n");
  EXPECT_FALSE(App().m_VirtualKey.IsPressed(1));
  Frame("0 key_up ESCAPE\n");
  Frames(3);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Save);
  EXPECT_TRUE(edit.IsInputActive());
  EXPECT_EQ(SaveBytes("save001.sav"), record);

  // The second click stores the caption: only the record is written again, without a stamp.
  ClickButton(save->GetCaptionButton(0));
  EXPECT_FALSE(edit.IsInputActive());
  EXPECT_EQ(save->GetSlotData(0).caption, "\x93\xFA\x96\x7B");
  EXPECT_EQ(save->GetSlotData(0).GetSystemInt(5), 61);
  EXPECT_NE(SaveBytes("save001.sav"), record);
  EXPECT_EQ(SaveBytes("save001s.sav"), choice);
  EXPECT_EQ(SaveBytes("save001.bmp"), picture);
  GameSdk::Talk::CGameData stored;
  ASSERT_TRUE(stored.Load(DataSlotFileName(1, 0).c_str()));
  EXPECT_EQ(stored.caption, "\x93\xFA\x96\x7B");
  EXPECT_EQ(stored.GetSystemInt(5), 61);
}

// A slot frame is a choice button, which takes no click while selected. After each way a slot's
// question ends, or a save without one, the same slot takes the next click in the save screen as
// it does in the load screen: its question opens, and "はい" writes the slot again.
TEST_F(DataSceneTest, ASlotJustSavedIntoOrDeclinedTakesTheNextClick) {
  MakePicture("obj/a003_002.bmp", 200, 250, 0x406080);  // the question's buttons: 2 x 5 cells of 100 x 50
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  App().m_ConfigData.SetSetting(14, 1);
  CDataScene* save = Open(SceneId_Save);
  ASSERT_NE(save, nullptr);
  CConfirmationWindow* question = save->GetConfirmationWindow();
  // The slot's frame clicked; whether its question opened, of that kind.
  auto asks = [&](int entry, int kind) -> ::testing::AssertionResult {
    ClickButton(save->GetSlotButton(entry));
    if (FramesUntil([&] { return question->GetState() == CConfirmationWindow::kOpen; }, 60) < 0) {
      return ::testing::AssertionFailure() << "slot " << entry + 1 << " asked nothing";
    }
    if (question->GetKind() != kind) return ::testing::AssertionFailure() << "question kind " << question->GetKind();
    return ::testing::AssertionSuccess();
  };
  auto closed = [&] {
    return FramesUntil([&] { return question->GetState() == CConfirmationWindow::kClosed && !question->IsFading(); },
                       60) >= 0;
  };
  auto yes = [&] {
    ClickButton(question->GetButton(0));
    return closed();
  };
  const struct {
    const char* name;
    std::function<bool()> end;  // ends the open question without a save
  } kDeclines[] = {
      {"いいえ", [&] {
         ClickButton(question->GetButton(1));
         return closed();
       }},
      {"the cancel key", [&] {
         Frame("0 key_down ESCAPE\n");
         Frame("0 key_up ESCAPE\n");
         return closed();
       }},
  };

  ASSERT_TRUE(asks(0, kConfirmSaveEmpty));
  ASSERT_TRUE(yes());
  ASSERT_TRUE(save->GetSlotData(0).saved);
  std::vector<uint8_t> record = SaveBytes("save001.sav");
  int mark = 1;
  // Saved, then declined each way: each time the slot asks again at the next click.
  for (const auto& decline : kDeclines) {
    SCOPED_TRACE(decline.name);
    ASSERT_TRUE(asks(0, kConfirmOverwrite));
    ASSERT_TRUE(decline.end());
    EXPECT_EQ(SaveBytes("save001.sav"), record);
    EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Save);
  }
  // Declined, asked again: "はい" writes the slot again, and it asks once more after that.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    App().m_GameData.SetScenarioInt(10, ++mark);
    ASSERT_TRUE(asks(0, kConfirmOverwrite));
    ASSERT_TRUE(yes());
    EXPECT_NE(SaveBytes("save001.sav"), record);
    record = SaveBytes("save001.sav");
    EXPECT_EQ(save->GetSlotData(0).GetScenarioInt(10), mark);
  }

  // Questions off: an empty slot is written at the click, and written again at the next one.
  App().m_ConfigData.SetSetting(14, 0);
  ClickButton(save->GetSlotButton(1));
  ASSERT_TRUE(save->GetSlotData(1).saved);
  EXPECT_EQ(save->GetSlotData(1).GetScenarioInt(10), mark);
  App().m_GameData.SetScenarioInt(10, ++mark);
  ClickButton(save->GetSlotButton(1));
  Frames(2);
  EXPECT_EQ(save->GetSlotData(1).GetScenarioInt(10), mark);
  for (int e = 0; e < 2; ++e) EXPECT_FALSE(save->GetSlotButton(e).IsSelected()) << e;
}

// While a caption is typed the field draws inside its slot's frame, at 1280 x 720 and at
// 800 x 450: wide Latin letters, more than the field holds, run past the frame's right edge, and
// the screen there stays as it was, while the letters show up to the edge.
TEST_F(DataSceneTest, ACaptionBeingTypedDrawsInsideItsSlot) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  // Each size on a slot of its own (an overwrite keeps the caption typed before).
  const struct {
    int mode, size_index, width, entry;
  } kSizes[] = {{0, 0, 1280, 0}, {2, 2, 800, 2}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(size.width);
    App().m_ConfigData.SetSetting(52, 0);
    App().m_ConfigData.SetSetting(53, size.size_index);
    App().m_RequestedWindowMode = size.mode;
    Frame();
    ASSERT_EQ(App().m_ConfigData.GetScreenWidth(), size.width);
    CDataScene* save = Open(SceneId_Save);
    ASSERT_NE(save, nullptr);
    const int e = size.entry;
    ASSERT_TRUE(save->_SaveSlot(0, e));
    ClickButton(save->GetCaptionButton(e));
    GameSdk::Objects::CEditTextTexture& edit = App().m_EditText;
    ASSERT_TRUE(edit.IsInputActive());
    Frames(2);
    ASSERT_TRUE(Shot());
    ASSERT_EQ(shot_width_, size.width);
    const float s = static_cast<float>(size.width) / 1280.0f;
    const RECT frame = save->GetSlotButton(e).GetHitRect();
    ASSERT_EQ(frame.right, static_cast<int>(60 * s) + static_cast<int>(360 * s));  // the test's cells: 360 x 100
    // The field's rows, at 182 of the slot's layout: left of the frame's edge, and right of it.
    const int top = static_cast<int>((182 + 119 * (e / 2)) * s), bottom = top + static_cast<int>(24 * s);
    std::vector<uint32_t> before;
    for (int y = top; y < bottom; ++y)
      for (int x = frame.right - 20; x < frame.right + 20; ++x) before.push_back(Pixel(x, y));
    Frame("0 text " + std::string(48, 'W') + "\n");
    Frames(2);
    ASSERT_EQ(edit.GetText(), std::string(34, 'W'));  // the field's column limit
    ASSERT_TRUE(Shot());
    int inside = 0, outside = 0;
    size_t i = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = frame.right - 20; x < frame.right + 20; ++x, ++i) {
        if (Pixel(x, y) == before[i]) continue;
        ++(x < frame.right ? inside : outside);
      }
    EXPECT_GT(inside, 10) << "the letters reach the frame's edge";
    EXPECT_EQ(outside, 0) << "nothing of the field past the frame's edge";
    // Stored at the second click, shortened with the ellipsis.
    ClickButton(save->GetCaptionButton(e));
    EXPECT_FALSE(edit.IsInputActive());
    EXPECT_EQ(save->GetSlotData(e).caption, std::string(28, 'W') + "\x81\x63");
    Frame("0 key_down ESCAPE\n");
    Frame("0 key_up ESCAPE\n");
    ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMain && Settled(); }), 0);
  }
}

}  // namespace
}  // namespace gametest
