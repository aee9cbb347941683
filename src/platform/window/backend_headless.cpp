// The headless backend (a fake desktop fed by an input script) and the script itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/window/window_state.h"

namespace platform::detail {

namespace {
struct KeyName {
  const char* name;
  int code;
};

// The platform's virtual-key names without their "VK_" prefix.
constexpr KeyName kKeyNames[] = {
    {"LBUTTON", 0x01}, {"RBUTTON", 0x02}, {"CANCEL", 0x03}, {"MBUTTON", 0x04}, {"BACK", 0x08}, {"TAB", 0x09},
    {"CLEAR", 0x0C}, {"RETURN", 0x0D}, {"SHIFT", 0x10}, {"CONTROL", 0x11}, {"MENU", 0x12}, {"PAUSE", 0x13},
    {"CAPITAL", 0x14}, {"KANA", 0x15}, {"JUNJA", 0x17}, {"FINAL", 0x18}, {"KANJI", 0x19}, {"ESCAPE", 0x1B},
    {"CONVERT", 0x1C}, {"NONCONVERT", 0x1D}, {"ACCEPT", 0x1E}, {"MODECHANGE", 0x1F}, {"SPACE", 0x20},
    {"PRIOR", 0x21}, {"NEXT", 0x22}, {"END", 0x23}, {"HOME", 0x24}, {"LEFT", 0x25}, {"UP", 0x26},
    {"RIGHT", 0x27}, {"DOWN", 0x28}, {"SELECT", 0x29}, {"PRINT", 0x2A}, {"EXECUTE", 0x2B}, {"SNAPSHOT", 0x2C},
    {"INSERT", 0x2D}, {"DELETE", 0x2E}, {"HELP", 0x2F}, {"LWIN", 0x5B}, {"RWIN", 0x5C}, {"APPS", 0x5D},
    {"SLEEP", 0x5F}, {"MULTIPLY", 0x6A}, {"ADD", 0x6B}, {"SEPARATOR", 0x6C}, {"SUBTRACT", 0x6D},
    {"DECIMAL", 0x6E}, {"DIVIDE", 0x6F}, {"NUMLOCK", 0x90}, {"SCROLL", 0x91}, {"LSHIFT", 0xA0},
    {"RSHIFT", 0xA1}, {"LCONTROL", 0xA2}, {"RCONTROL", 0xA3}, {"LMENU", 0xA4}, {"RMENU", 0xA5},
    {"OEM_1", 0xBA}, {"OEM_PLUS", 0xBB}, {"OEM_COMMA", 0xBC}, {"OEM_MINUS", 0xBD}, {"OEM_PERIOD", 0xBE},
    {"OEM_2", 0xBF}, {"OEM_3", 0xC0}, {"OEM_4", 0xDB}, {"OEM_5", 0xDC}, {"OEM_6", 0xDD}, {"OEM_7", 0xDE},
    {"OEM_8", 0xDF}, {"OEM_AX", 0xE1}, {"OEM_102", 0xE2}, {"ICO_HELP", 0xE3}, {"ICO_00", 0xE4},
    {"PROCESSKEY", 0xE5}, {"ICO_CLEAR", 0xE6}, {"OEM_RESET", 0xE9}, {"OEM_JUMP", 0xEA}, {"OEM_PA1", 0xEB},
    {"OEM_PA2", 0xEC}, {"OEM_PA3", 0xED}, {"OEM_WSCTRL", 0xEE}, {"OEM_CUSEL", 0xEF}, {"OEM_ATTN", 0xF0},
    {"OEM_FINISH", 0xF1}, {"OEM_COPY", 0xF2}, {"OEM_AUTO", 0xF3}, {"OEM_ENLW", 0xF4}, {"OEM_BACKTAB", 0xF5},
    {"ATTN", 0xF6}, {"CRSEL", 0xF7}, {"EXSEL", 0xF8}, {"EREOF", 0xF9}, {"PLAY", 0xFA}, {"ZOOM", 0xFB},
    {"NONAME", 0xFC}, {"PA1", 0xFD}, {"OEM_CLEAR", 0xFE},
};

int ButtonFromName(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  if (name == "middle") return 2;
  return -1;
}

class HeadlessBackend : public Backend {
 public:
  bool OpenDisplay() override { return true; }
  bool CreateRealWindow(const std::string&, int, int, bool) override { return true; }
  void DestroyRealWindow() override {}
  void SetTitle(const std::string&) override {}
  void SetVisible(bool) override {}
  void SetMinimized(bool) override {}
  void SetFullscreen(bool) override {}
  void SetClientSize(int, int) override {}
  void SetTopmost(bool) override {}
  void Raise() override {}
  void SetTextInput(bool) override {}
  void SetTextInputRect(const RECT&) override {}
  bool WarpMouse(int, int) override { return true; }
  void Poll(std::vector<Event>&) override {}
  void Show(const std::uint32_t*, int, int) override {}
  void DesktopSize(int& width, int& height) override {
    width = 1920;
    height = 1080;
  }
  int ShowMessageBox(const std::string& caption, const std::string& text, UINT type, int scripted) override {
    bool yes_no = (type & 0x0Fu) == MB_YESNO;
    int result = scripted != 0 ? scripted : (yes_no ? IDYES : IDOK);
    if (!yes_no && result != IDOK) result = IDOK;
    if (yes_no && result == IDOK) result = IDYES;
    std::fprintf(stderr, "[message box] %s: %s -> %s\n", caption.c_str(), text.c_str(),
                 result == IDYES ? "yes" : result == IDNO ? "no" : "ok");
    return result;
  }
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

int VirtualKeyFromName(const std::string& name) {
  std::string n = name;
  if (n.rfind("VK_", 0) == 0) n = n.substr(3);
  if (n.size() == 1 && ((n[0] >= '0' && n[0] <= '9') || (n[0] >= 'A' && n[0] <= 'Z'))) return n[0];
  if (n.size() >= 2 && n[0] == 'F') {
    int f = std::atoi(n.c_str() + 1);
    if (f >= 1 && f <= 24 && std::to_string(f) == n.substr(1)) return 0x70 + f - 1;
  }
  if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && n[6] >= '0' && n[6] <= '9') return 0x60 + (n[6] - '0');
  for (const KeyName& k : kKeyNames)
    if (n == k.name) return k.code;
  return -1;
}

bool ParseInputLine(const std::string& raw, ScriptedEvent& out, std::string& error) {
  std::string line = raw;
  if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream in(line);
  long long frame;
  std::string name;
  if (!(in >> frame >> name) || frame < 0) {
    error = "expected FRAME EVENT";
    return false;
  }
  out.frame = static_cast<std::uint32_t>(frame);
  Event& e = out.event;
  e = Event{};
  auto rest = [&] {
    std::string r;
    std::getline(in, r);
    std::size_t start = r.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : r.substr(start);
  };
  if (name == "move") {
    e.type = EventType::kMove;
    if (!(in >> e.x >> e.y)) return error = "move needs X Y", false;
  } else if (name == "down" || name == "up") {
    e.type = name == "down" ? EventType::kButtonDown : EventType::kButtonUp;
    std::string b;
    in >> b;
    e.button = ButtonFromName(b);
    if (e.button < 0) return error = "unknown button", false;
  } else if (name == "wheel") {
    e.type = EventType::kWheel;
    if (!(in >> e.value)) return error = "wheel needs N", false;
  } else if (name == "key_down" || name == "key_up") {
    e.type = name == "key_down" ? EventType::kKeyDown : EventType::kKeyUp;
    std::string k;
    in >> k;
    e.value = VirtualKeyFromName(k);
    if (e.value < 0) return error = "unknown key " + k, false;
  } else if (name == "text") {
    // "text UTF8TEXT": a committed string, as the input method (or plain typing) delivers it.
    e.type = EventType::kText;
    e.text = rest();
  } else if (name == "edit") {
    // "edit CURSOR UTF8TEXT": the composition string with the cursor in characters; without
    // a text the composition ends uncommitted.
    e.type = EventType::kEditing;
    if (!(in >> e.value)) return error = "edit needs CURSOR TEXT", false;
    e.text = rest();
  } else if (name == "answer") {
    e.type = EventType::kAnswer;
    std::string a;
    in >> a;
    if (a == "yes") e.value = IDYES; else if (a == "no") e.value = IDNO; else if (a == "ok") e.value = IDOK;
    else return error = "answer needs yes, no or ok", false;
  } else if (name == "close") {
    e.type = EventType::kClose;
  } else if (name == "shot") {
    e.type = EventType::kShot;
  } else if (name == "focus_lost") {
    e.type = EventType::kFocusLost;
  } else if (name == "focus_gained") {
    e.type = EventType::kFocusGained;
  } else if (name == "minimize") {
    e.type = EventType::kMinimized;
  } else if (name == "maximize") {
    e.type = EventType::kMaximized;
  } else if (name == "restore") {
    e.type = EventType::kRestored;
  } else if (name == "expose") {
    e.type = EventType::kExposed;
  } else {
    error = "unknown event " + name;
    return false;
  }
  return true;
}

namespace {
void AddScript(WindowSystem& s, std::istream& in, std::uint32_t base) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    ScriptedEvent e;
    std::string error;
    if (!ParseInputLine(line, e, error)) {
      std::fprintf(stderr, "input script line %d skipped (%s): %s\n", number, error.c_str(), line.c_str());
      continue;
    }
    e.frame += base;
    s.script.push_back(e);
  }
  std::stable_sort(s.script.begin(), s.script.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
}
}  // namespace

void LoadScriptFromEnvironment() {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  if (s.script_loaded) return;
  s.script_loaded = true;
  const char* path = std::getenv("TAMSEL_INPUT");
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "input script %s cannot be read\n", path);
    return;
  }
  AddScript(s, in, 0);
}

void TakeDueScriptedEvents(std::vector<Event>& out) {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  std::uint32_t now = s.frame.load();
  auto it = s.script.begin();
  while (it != s.script.end() && it->frame <= now) {
    out.push_back(it->event);
    ++it;
  }
  s.script.erase(s.script.begin(), it);
}

int TakeScriptedAnswer() {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  if (!s.answers.empty()) {
    int a = s.answers.front();
    s.answers.pop_front();
    return a;
  }
  // A box may open before the frame its answer was written for.
  for (auto it = s.script.begin(); it != s.script.end(); ++it) {
    if (it->event.type == EventType::kAnswer) {
      int a = it->event.value;
      s.script.erase(it);
      return a;
    }
  }
  return 0;
}

}  // namespace platform::detail

namespace platform {

void QueueInputScript(const std::string& text, bool relative) {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  std::istringstream in(text);
  detail::AddScript(s, in, relative ? s.frame.load() : 0);
}

void ClearInputScript() {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  s.script.clear();
  s.answers.clear();
}

}  // namespace platform
