#include "talk/talk_translator_factory.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "talk/script_command_control.h"
#include "talk/talk_translators.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;

namespace {

// Stand-ins for talk managers: only their addresses are used.
CTalkManager* Manager(int n) {
  static char storage[4];
  return reinterpret_cast<CTalkManager*>(&storage[n]);
}

// Records what it translated and for which manager, and returns p0.
class RecordingTranslator : public CTalkTranslatorBase {
 public:
  int Translate(const SCRIPT_COMMAND& command) override {
    calls.push_back({command.id, GetMediator()});
    return command.params[0];
  }
  std::vector<std::pair<uint32_t, CTalkManager*>> calls;
};

}  // namespace

TEST(TalkTranslatorTable, SlotsAndStatusesFollowTheOpcodeTable) {
  const std::set<int> empty = {23, 24, 25, 26, 27, 28, 29, 49, 55, 56, 57, 58, 59, 61, 62, 63, 64,
                               65, 66, 67, 68, 69, 70, 76, 77, 78, 79};
  const std::set<int> ends_frame = {2, 3, 4, 5, 6, 9, 50, 73};
  CTalkTranslatorCreator* table = CTalkTranslatorCreator::GetInstance();
  SCRIPT_COMMAND command;
  for (int op = 0; op < CTalkTranslatorCreator::kSlotCount; ++op) {
    CTalkTranslatorBase* t = table->Get(op);
    if (empty.count(op) != 0 || op >= 102) {
      EXPECT_EQ(t, nullptr) << op;
      continue;
    }
    ASSERT_NE(t, nullptr) << op;
    // Without a talk manager a translator does nothing but give its status.
    t->SetMediator(nullptr);
    EXPECT_EQ(t->Translate(command), ends_frame.count(op) != 0 ? 1 : 2) << op;
  }
  EXPECT_EQ(table->Get(-1), nullptr);
  EXPECT_EQ(table->Get(200), nullptr);

  // Slots 0 and 1 hold two comment translators; the no-op commands and the two layer removals
  // share their translators' work.
  EXPECT_NE(table->Get(0), table->Get(1));
  for (int op : {0, 1, 7, 8, 46, 47, 80}) EXPECT_NE(dynamic_cast<CTransComment*>(table->Get(op)), nullptr) << op;
  EXPECT_NE(dynamic_cast<CTransEndParticle1*>(table->Get(101)), nullptr);
  EXPECT_NE(dynamic_cast<CTransWait*>(table->Get(2)), nullptr);
  EXPECT_NE(dynamic_cast<CTransEndMovie*>(table->Get(101)), nullptr);
  EXPECT_NE(dynamic_cast<CTransBeginMovie*>(table->Get(100)), nullptr);
}

TEST(TalkTranslatorFactory, MapsOpcodesAndPointsTheSharedTranslatorAtItsManager) {
  CTalkTranslatorFactory first(Manager(0));
  CTalkTranslatorFactory second(Manager(1));
  CTalkTranslatorBase* comment = CTalkTranslatorCreator::GetInstance()->Get(0);
  EXPECT_EQ(first.Create(-1), comment);
  EXPECT_EQ(first.Create(200), comment);
  EXPECT_EQ(first.Create(23), nullptr);

  auto* wait = static_cast<CTalkTranslatorBase*>(first.Create(2));
  EXPECT_EQ(wait->GetMediator(), Manager(0));
  EXPECT_EQ(second.Create(2), wait);  // one object for every manager ...
  EXPECT_EQ(wait->GetMediator(), Manager(1));  // ... pointed at the one asking
  first.Release(wait);
  EXPECT_EQ(first.Create(2), wait);
}

// A script runs through the real factory and table; a recording translator installed in the
// table sees the commands of its opcode, and the rest run without a manager.
TEST(TalkTranslatorFactory, ControlRunsScriptsThroughInstalledTranslators) {
  auto* recorder = new RecordingTranslator;
  CTalkTranslatorBase* wait = CTalkTranslatorCreator::GetInstance()->Exchange(2, recorder);

  CTalkTranslatorFactory factory(nullptr);
  CScriptCommandControl control(&factory);
  std::vector<uint8_t> bytes = CompileScript(R"(
Comment
Wait ms=1
PlayBGM file=bgm\a.ogg
Op-1
Wait ms=0
ShowMsg text=hello
)");
  ASSERT_TRUE(control.LoadBuffer("t", bytes.data(), bytes.size()));
  uint32_t last = 0;
  ASSERT_TRUE(control.Execute(last));  // the comment goes on; the recorded Wait returns its ms: 1
  EXPECT_EQ(last, 3u);
  ASSERT_TRUE(control.Execute(last));  // PlayBGM and Op-1 (a comment) go on; Wait returns 0: stays
  EXPECT_EQ(last, 6u);
  ASSERT_TRUE(control.Execute(last));
  EXPECT_EQ(last, 6u);
  using Calls = std::vector<std::pair<uint32_t, CTalkManager*>>;
  EXPECT_EQ(recorder->calls, (Calls{{3, nullptr}, {6, nullptr}, {6, nullptr}}));

  EXPECT_EQ(CTalkTranslatorCreator::GetInstance()->Exchange(2, wait), recorder);
  delete recorder;
}
