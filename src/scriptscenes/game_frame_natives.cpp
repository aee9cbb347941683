// The frame's 24 natives: scene changes with a named transition, and the stores that outlive a
// scene. Arguments are read first (strictly typed), then the transition and the scene names.
#include "scriptscenes/game_frame_with_script.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameFrameWithScript {

using GameBase::CSquirrel;

namespace {

// The returned 1 tells the script machine that one value was left on its stack. Natives without a
// result return 0 instead.
int FramePushInt(CSquirrel& sq, int value) {
  sq.PushInt(value);
  return 1;
}
int FramePushString(CSquirrel& sq, const std::string& value) {
  sq.PushString(value.c_str());
  return 1;
}
// An index outside its store is ignored on write and reads neutral; the script author hears of it.
void FrameStoreWrite(bool written, const char* native, int index) {
  // The store has already refused the write by the time this runs. Only the report is made here,
  // and the script goes on.
  if (!written) Base::Auxiliary::DebugPrint("%s: index %d is outside its store; ignored", native, index);
}
// Reports only; the getter is called afterwards in either case and supplies the neutral value. The
// size is passed by hand and has to agree with the store: with 10000, index 9999 is silent while
// 10000 and -1 are reported.
void FrameStoreRead(int index, int size, const char* native) {
  if (index < 0 || index >= size) Base::Auxiliary::DebugPrint("%s: index %d is outside its store; 0 read", native, index);
}

}  // namespace

// Each native is bound to this frame by pointer, so scripts must not call them once the frame is
// gone. The strings are the names scripts use, "Senario" included, and changing one breaks the
// scripts that call it.
void CGameFrameWithScript::RegisterNatives(CSquirrel& sq) {
  using F = CGameFrameWithScript;
  sq.RegisterNative<F>("JumpScene", &F::NativeJumpScene, this);
  sq.RegisterNative<F>("JumpUserScene", &F::NativeJumpUserScene, this);
  sq.RegisterNative<F>("CallScene", &F::NativeCallScene, this);
  sq.RegisterNative<F>("CallUserScene", &F::NativeCallUserScene, this);
  sq.RegisterNative<F>("CallTalkScene", &F::NativeCallTalkScene, this);
  sq.RegisterNative<F>("CallFastScene", &F::NativeCallFastScene, this);
  sq.RegisterNative<F>("CallFastUserScene", &F::NativeCallFastUserScene, this);
  sq.RegisterNative<F>("CallFastTalkScene", &F::NativeCallFastTalkScene, this);
  sq.RegisterNative<F>("ReturnScene", &F::NativeReturnScene, this);
  sq.RegisterNative<F>("IsTransition", &F::NativeIsTransition, this);
  sq.RegisterNative<F>("SetGlobalData", &F::NativeSetGlobalData, this);
  sq.RegisterNative<F>("GetGlobalData", &F::NativeGetGlobalData, this);
  sq.RegisterNative<F>("SetGlobalString", &F::NativeSetGlobalString, this);
  sq.RegisterNative<F>("GetGlobalString", &F::NativeGetGlobalString, this);
  sq.RegisterNative<F>("SetConfigData", &F::NativeSetConfigData, this);
  sq.RegisterNative<F>("GetConfigData", &F::NativeGetConfigData, this);
  sq.RegisterNative<F>("SetLocalSystemData", &F::NativeSetLocalSystemData, this);
  sq.RegisterNative<F>("GetLocalSystemData", &F::NativeGetLocalSystemData, this);
  sq.RegisterNative<F>("SetLocalSenarioData", &F::NativeSetLocalSenarioData, this);
  sq.RegisterNative<F>("GetLocalSenarioData", &F::NativeGetLocalSenarioData, this);
  sq.RegisterNative<F>("SetLocalSystemString", &F::NativeSetLocalSystemString, this);
  sq.RegisterNative<F>("GetLocalSystemString", &F::NativeGetLocalSystemString, this);
  sq.RegisterNative<F>("SetLocalSenarioString", &F::NativeSetLocalSenarioString, this);
  sq.RegisterNative<F>("GetLocalSenarioString", &F::NativeGetLocalSenarioString, this);
}

// The name is first looked up among the built-in scenes and otherwise taken as a script file whose
// function "scene" is run. "Config" is found at 3 and jumps to that kind; "scene\\a.txt" gives -1
// and is jumped to as a script. A script file named exactly like a built-in scene cannot be
// reached this way.
int CGameFrameWithScript::NativeJumpScene(CSquirrel& sq) {
  const std::string scene = sq.GetString(0), trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  const int mode = FindTransitionNumber(trans);
  const int kind = FindSceneKind(scene);
  if (kind >= 0) {
    JumpBuiltinScene(kind, mode, time);
  } else {
    JumpScriptScene(scene, "scene", mode, time);
  }
  return 0;
}

// The number is the host's own and is passed on as it is; the frame negates it to keep it apart
// from the built-in kinds.
int CGameFrameWithScript::NativeJumpUserScene(CSquirrel& sq) {
  const int n = sq.GetInt(0);
  const std::string trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  JumpUserScene(n, FindTransitionNumber(trans), time);
  return 0;
}

// Resolves the name as NativeJumpScene does, but the new scene is stacked on the current one, so
// ReturnScene can lead back.
int CGameFrameWithScript::NativeCallScene(CSquirrel& sq) {
  const std::string scene = sq.GetString(0), trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  const int mode = FindTransitionNumber(trans);
  const int kind = FindSceneKind(scene);
  if (kind >= 0) {
    CallBuiltinScene(kind, mode, time);
  } else {
    CallScriptScene(scene, "scene", mode, time);
  }
  return 0;
}

int CGameFrameWithScript::NativeCallUserScene(CSquirrel& sq) {
  const int n = sq.GetInt(0);
  const std::string trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  CallUserScene(n, FindTransitionNumber(trans), time);
  return 0;
}

// The bool picks the talk manager, false for the first and true for the second. The frame hands
// the file to that manager before it asks for the scene.
int CGameFrameWithScript::NativeCallTalkScene(CSquirrel& sq) {
  const std::string file = sq.GetString(0);
  const bool second = sq.GetBool(1);
  const std::string trans = sq.GetString(2);
  const int time = sq.GetInt(3);
  CallTalkScene(file, second, FindTransitionNumber(trans), time);
  return 0;
}

// Same lookup as NativeCallScene. The difference lies in the scene control, which is asked to keep
// the calling scene alive instead of making an ordinary call.
int CGameFrameWithScript::NativeCallFastScene(CSquirrel& sq) {
  const std::string scene = sq.GetString(0), trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  const int mode = FindTransitionNumber(trans);
  const int kind = FindSceneKind(scene);
  if (kind >= 0) {
    CallFastBuiltinScene(kind, mode, time);
  } else {
    CallFastScriptScene(scene, "scene", mode, time);
  }
  return 0;
}

// The fast form of NativeCallUserScene, with the same arguments in the same order.
int CGameFrameWithScript::NativeCallFastUserScene(CSquirrel& sq) {
  const int n = sq.GetInt(0);
  const std::string trans = sq.GetString(1);
  const int time = sq.GetInt(2);
  CallFastUserScene(n, FindTransitionNumber(trans), time);
  return 0;
}

// The manager is chosen as in NativeCallTalkScene; only the way the calling scene is kept differs.
int CGameFrameWithScript::NativeCallFastTalkScene(CSquirrel& sq) {
  const std::string file = sq.GetString(0);
  const bool second = sq.GetBool(1);
  const std::string trans = sq.GetString(2);
  const int time = sq.GetInt(3);
  CallFastTalkScene(file, second, FindTransitionNumber(trans), time);
  return 0;
}

// No scene is named because the frame's scene stack decides where the return leads. The transition
// belongs to the return, not to the earlier call.
int CGameFrameWithScript::NativeReturnScene(CSquirrel& sq) {
  const std::string trans = sq.GetString(0);
  const int time = sq.GetInt(1);
  ReturnScene(FindTransitionNumber(trans), time);
  return 0;
}

// Also true for a transition that is requested but has not begun, so a script can ask right after
// changing scenes.
int CGameFrameWithScript::NativeIsTransition(CSquirrel& sq) {
  sq.PushBool(IsTransition());
  return 1;
}

// The stores ignore a write outside their block and read it as 0 or empty.
int CGameFrameWithScript::NativeSetGlobalData(CSquirrel& sq) {
  // The setter tells whether the index was inside the store. The index argument is read a second
  // time only for the message.
  FrameStoreWrite(config_.SetGlobalData(sq.GetInt(0), sq.GetInt(1)), "SetGlobalData", sq.GetInt(0));
  return 0;
}
// The global store holds 10000 numbers, while the one for strings ends at 1000.
int CGameFrameWithScript::NativeGetGlobalData(CSquirrel& sq) { FrameStoreRead(sq.GetInt(0), 10000, "GetGlobalData");
  return FramePushInt(sq, config_.GetGlobalData(sq.GetInt(0))); }
int CGameFrameWithScript::NativeSetGlobalString(CSquirrel& sq) {
  FrameStoreWrite(config_.SetGlobalString(sq.GetInt(0), sq.GetString(1)), "SetGlobalString", sq.GetInt(0));
  return 0;
}
int CGameFrameWithScript::NativeGetGlobalString(CSquirrel& sq) {
  FrameStoreRead(sq.GetInt(0), 1000, "GetGlobalString");
  return FramePushString(sq, config_.GetGlobalString(sq.GetInt(0)));
}
// A setting is held to the range the configuration file is held to: the talk system and the
// screens count on it (a text speed of 2^31 would run the text that many times a frame).
int CGameFrameWithScript::NativeSetConfigData(CSquirrel& sq) {
  const int index = sq.GetInt(0), value = sq.GetInt(1);
  // The index goes in with the value because the range depends on the setting. The script gets no
  // error: it continues with the held value, and only the debug output mentions the change.
  const int32_t held = GameLibrary::CConfigData::BringIntoRange(index, value);
  if (held != value) {
    Base::Auxiliary::DebugPrint("SetConfigData: value %d of setting %d is outside its range; %d stored", value, index,
                                held);
  }
  // An index outside the store is caught here, separately from a value outside its range.
  FrameStoreWrite(config_.SetSetting(index, held), "SetConfigData", index);
  return 0;
}
int CGameFrameWithScript::NativeGetConfigData(CSquirrel& sq) { FrameStoreRead(sq.GetInt(0), 1000, "GetConfigData");
  return FramePushInt(sq, config_.GetSetting(sq.GetInt(0))); }
int CGameFrameWithScript::NativeSetLocalSystemData(CSquirrel& sq) {
  // These values belong to game_data_, which LoadGameData replaces with the slot's content. Global
  // data sits in config_ and stays as it is when a slot is loaded. Index 6 has a meaning to the
  // frame: ApplyPhaseWindow reads the phase window's number from it.
  FrameStoreWrite(game_data_.SetSystemInt(sq.GetInt(0), sq.GetInt(1)), "SetLocalSystemData", sq.GetInt(0));
  return 0;
}
int CGameFrameWithScript::NativeGetLocalSystemData(CSquirrel& sq) {
  FrameStoreRead(sq.GetInt(0), 10000, "GetLocalSystemData");
  return FramePushInt(sq, game_data_.GetSystemInt(sq.GetInt(0)));
}
int CGameFrameWithScript::NativeSetLocalSenarioData(CSquirrel& sq) {
  // Scenario numbers are a store of their own in game_data_, so the same index here and in the
  // system data names two different values.
  FrameStoreWrite(game_data_.SetScenarioInt(sq.GetInt(0), sq.GetInt(1)), "SetLocalSenarioData", sq.GetInt(0));
  return 0;
}
int CGameFrameWithScript::NativeGetLocalSenarioData(CSquirrel& sq) {
  FrameStoreRead(sq.GetInt(0), 10000, "GetLocalSenarioData");
  return FramePushInt(sq, game_data_.GetScenarioInt(sq.GetInt(0)));
}
int CGameFrameWithScript::NativeSetLocalSystemString(CSquirrel& sq) {
  FrameStoreWrite(game_data_.SetSystemString(sq.GetInt(0), sq.GetString(1)), "SetLocalSystemString", sq.GetInt(0));
  return 0;
}
int CGameFrameWithScript::NativeGetLocalSystemString(CSquirrel& sq) {
  // System strings are checked against 10000 but scenario strings against 1000: index 5000 is
  // silent here and reported by GetLocalSenarioString.
  FrameStoreRead(sq.GetInt(0), 10000, "GetLocalSystemString");
  return FramePushString(sq, game_data_.GetSystemString(sq.GetInt(0)));
}
int CGameFrameWithScript::NativeSetLocalSenarioString(CSquirrel& sq) {
  FrameStoreWrite(game_data_.SetScenarioString(sq.GetInt(0), sq.GetString(1)), "SetLocalSenarioString", sq.GetInt(0));
  return 0;
}
int CGameFrameWithScript::NativeGetLocalSenarioString(CSquirrel& sq) {
  FrameStoreRead(sq.GetInt(0), 1000, "GetLocalSenarioString");
  return FramePushString(sq, game_data_.GetScenarioString(sq.GetInt(0)));
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
