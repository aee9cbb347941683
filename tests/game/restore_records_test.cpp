// Restoring the main game scene from damaged records: the values the story reads out of range,
// and talk parts of random bytes. Nothing may crash; a few frames of the director follow.
#include <gtest/gtest.h>

#include <random>

#include "files/archive.h"
#include "game_runner.h"

namespace gametest {
namespace {

class RestoreRecordsTest : public GameRunnerTest {
 protected:
  // The record's stored bytes, with the talk part replaced by `talk` when it is not empty.
  static std::vector<uint8_t> Stored(GameSdk::Talk::CGameData& data) {
    LumoGameSDK4th::Base::File::CArchive archive(true);
    data.Serialize(archive);
    return archive.GetBuffer();
  }
  static void Load(GameSdk::Talk::CGameData& data, const std::vector<uint8_t>& bytes) {
    LumoGameSDK4th::Base::File::CArchive archive(false);
    archive.GetBuffer().assign(bytes.begin(), bytes.end());
    archive.SetStoring(false);
    data.Serialize(archive);
  }
  void RestoreBoth(const std::vector<uint8_t>& bytes) {
    for (bool selection : {false, true}) {
      Load(App().m_GameData, bytes);
      Load(App().m_SelectionGameData, bytes);
      GameMainSceneFlags flags;
      flags.restore = !selection;
      flags.restoreSelection = selection;
      auto* scene = new CGameMainScene(flags);
      scene->SetMediator(&App());
      scene->Init();
      for (int i = 0; i < 3; ++i) {
        scene->Update();
        App().m_SceneControl->ClearQueuedCommands();
      }
      delete scene;
    }
  }
};

TEST_F(RestoreRecordsTest, OutOfRangeStoryValuesAndRandomTalkPartsAreSurvived) {
  Start("2");
  Frame();
  const int big = 2147483647;
  const int values[][5] = {
      // system 6, 100 (task), 101 (step), 130 (options), 131 (pick)
      {big, 3, 1006, 0, 5}, {-big - 1, -1, -5, 1000, -1}, {0, 4, 9999, 2, 1}, {0, 1000, 999, 2, 0},
      {0, 2, 10001, 2, 2},  {0, 0, 10011, 2, 7},           {0, 3, 50750, 1, 0}, {0, 1, 2147483647, 0, 0},
  };
  for (const auto& v : values) {
    GameSdk::Talk::CGameData record;
    record.SetSystemInt(6, v[0]);
    record.SetSystemInt(100, v[1]);
    record.SetSystemInt(101, v[2]);
    record.SetSystemInt(130, v[3]);
    record.SetSystemInt(131, v[4]);
    RestoreBoth(Stored(record));
  }
  EXPECT_TRUE(HasDebugLine("no task for inner id 1000"));
  // Talk parts of random bytes after whole value blocks, and records cut anywhere.
  GameSdk::Talk::CGameData cleared;
  const std::vector<uint8_t> whole = Stored(cleared);
  std::mt19937 random(58931);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> bytes = whole;
    const std::size_t talk_at = whole.size() - 200 + random() % 200;
    for (std::size_t i = talk_at; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(random());
    if (round % 4 == 0) bytes.resize(random() % bytes.size());
    RestoreBoth(bytes);
  }
}

}  // namespace
}  // namespace gametest
