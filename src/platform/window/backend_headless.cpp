// The headless backend (a fake desktop fed by an input script) and the script itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/window/window_state.h"

namespace platform::detail {

namespace {
// Stands in for a desktop that draws nothing and feeds the window system timed input from a text
// script. AddScript tries each script line first as a wait, then as an event, and puts events
// either in the frame-ordered queue or behind the last wait read. TakeDueScriptedEvents hands out
// what is due, TakeScriptedAnswer picks message box answers, and CheckScriptWaits releases a
// wait's lines once the presented picture shows its colour. The queues live in the shared
// WindowSystem under input_lock, which AddScript's callers already hold.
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
  // Like CreateRealWindow and WarpMouse, it reports success so that callers carry on as if a
  // desktop were there.
  bool OpenDisplay() override { return true; }
  bool CreateRealWindow(const std::string&, int, int, int, int, bool) override { return true; }
  void DestroyRealWindow() override {}
  void SetTitle(const std::string&) override {}
  void SetVisible(bool) override {}
  void SetMinimized(bool) override {}
  void SetFullscreen(bool) override {}
  void SetClientRect(int, int, int, int) override {}
  void SetTopmost(bool) override {}
  void Raise() override {}
  void SetTextInput(bool) override {}
  void SetTextInputRect(const RECT&) override {}
  bool WarpMouse(int, int) override { return true; }
  // No device delivers input here; scripted events come through TakeDueScriptedEvents instead.
  void Poll(std::vector<Event>&) override {}
  void Show(const std::uint32_t*, int, int) override {}
  // A fixed size keeps anything computed from the desktop the same on every machine.
  void DesktopSize(int& width, int& height) override {
    width = 1920;
    height = 1080;
  }
  // Second windows are only recorded: what a desktop would show, for tests to look at.
  void ShowSecondWindow(HWND hwnd, const SecondWindow& desc) override {
    std::lock_guard<std::mutex> guard(lock_);
    // The reference points into the vector, so it holds only while the lock is kept: another
    // window added or removed could move the records.
    SecondWindowRecord& r = Record(hwnd);
    r.title_utf8 = desc.title_utf8;
    // Right and bottom are exclusive: x 10 with width 200 gives right 210.
    r.rect = RECT{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
    r.framed = desc.framed;
    r.topmost = desc.topmost;
  }
  // An unknown handle changes nothing, and the remaining records keep their order.
  void HideSecondWindow(HWND hwnd) override {
    std::lock_guard<std::mutex> guard(lock_);
    second_.erase(std::remove_if(second_.begin(), second_.end(), [hwnd](const SecondWindowRecord& r) { return r.hwnd == hwnd; }),
                  second_.end());
  }
  // The window must have been recorded by ShowSecondWindow first; a picture for an unknown handle
  // is dropped. The pixels are copied, so the caller may reuse its buffer afterwards.
  void ShowSecondImage(HWND hwnd, const std::uint32_t* pixels, int width, int height) override {
    std::lock_guard<std::mutex> guard(lock_);
    for (SecondWindowRecord& r : second_) {
      if (r.hwnd != hwnd) continue;
      r.image.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
      r.image_width = width;
      r.image_height = height;
    }
  }
  std::vector<SecondWindowRecord> SecondWindows() override {
    std::lock_guard<std::mutex> guard(lock_);
    // The copy is made before the guard lets go, so the caller gets a consistent snapshot.
    return second_;
  }

  // Opens no box and never blocks: it settles on an answer that fits the box's buttons, logs it
  // and returns.
  int ShowMessageBox(const std::string& caption, const std::string& text, UINT type, int scripted) override {
    bool yes_no = (type & 0x0Fu) == MB_YESNO;
    // A scripted 0 means no answer was given; the box is then accepted with yes or OK.
    int result = scripted != 0 ? scripted : (yes_no ? IDYES : IDOK);
    // A box without a yes/no choice can only end in OK, so a scripted "no" becomes OK here.
    if (!yes_no && result != IDOK) result = IDOK;
    // The reverse case: a scripted "ok" on a yes/no box counts as yes, since that box has no OK
    // button.
    if (yes_no && result == IDOK) result = IDYES;
    std::fprintf(stderr, "[message box] %s: %s -> %s\n", caption.c_str(), text.c_str(),
                 result == IDYES ? "yes" : result == IDNO ? "no" : "ok");
    return result;
  }

 private:
  SecondWindowRecord& Record(HWND hwnd) {
    for (SecondWindowRecord& r : second_)
      if (r.hwnd == hwnd) return r;
    // A new record starts with no picture and a size of 0 x 0; ShowSecondWindow fills in the
    // description, and the picture stays empty until ShowSecondImage.
    second_.push_back(SecondWindowRecord{hwnd, {}, RECT{}, false, false, {}, 0, 0});
    return second_.back();
  }

  std::mutex lock_;
  std::vector<SecondWindowRecord> second_;  // in the order they appeared
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

// Accepts names with or without "VK_", and case matters: "A" and "VK_A" both give 0x41, while "a"
// gives -1.
int VirtualKeyFromName(const std::string& name) {
  std::string n = name;
  if (n.rfind("VK_", 0) == 0) n = n.substr(3);
  // Digits and capital letters have virtual-key codes equal to their ASCII codes. This also takes
  // a lone "F" as the letter before the function keys are tried.
  if (n.size() == 1 && ((n[0] >= '0' && n[0] <= '9') || (n[0] >= 'A' && n[0] <= 'Z'))) return n[0];
  if (n.size() >= 2 && n[0] == 'F') {
    int f = std::atoi(n.c_str() + 1);
    // Turning the number back into text refuses spellings such as "F05" or "F5x", which atoi would
    // accept. "F5" gives 0x70 + 5 - 1 = 0x74.
    if (f >= 1 && f <= 24 && std::to_string(f) == n.substr(1)) return 0x70 + f - 1;
  }
  // Exactly one digit may follow: "NUMPAD7" gives 0x67.
  if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && n[6] >= '0' && n[6] <= '9') return 0x60 + (n[6] - '0');
  for (const KeyName& k : kKeyNames)
    if (n == k.name) return k.code;
  return -1;
}

// Reads one "FRAME EVENT ..." line. On failure `out` may already be partly filled, so use it only
// when the result is true.
bool ParseInputLine(const std::string& raw, ScriptedEvent& out, std::string& error) {
  std::string line = raw;
  // The comment is cut before anything is parsed, so the text of "text", "edit" and "close" ends
  // at a '#' as well.
  if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream in(line);
  long long frame;
  std::string name;
  // The frame is read as a signed number so that a negative one is seen and refused rather than
  // wrapping to a huge frame.
  if (!(in >> frame >> name) || frame < 0) {
    error = "expected FRAME EVENT";
    return false;
  }
  out.frame = static_cast<std::uint32_t>(frame);
  Event& e = out.event;
  // Clears whatever an earlier parse left in `out`; fields an event does not set keep their
  // defaults, such as a null target.
  e = Event{};
  // Takes the remainder of the line without its leading spaces; inner and trailing spaces stay.
  // With nothing left it gives an empty string, which is no error.
  auto rest = [&] {
    std::string r;
    std::getline(in, r);
    std::size_t start = r.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : r.substr(start);
  };
  if (name == "move") {
    e.type = EventType::kMove;
    // The comma expression stores the message and then returns false.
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
    // The cursor has to be read first, because rest() uses up everything left on the line.
    if (!(in >> e.value)) return error = "edit needs CURSOR TEXT", false;
    e.text = rest();
  } else if (name == "answer") {
    e.type = EventType::kAnswer;
    std::string a;
    in >> a;
    // These are the codes a message box returns, so the value can be passed on as the scripted
    // answer unchanged.
    if (a == "yes") e.value = IDYES; else if (a == "no") e.value = IDNO; else if (a == "ok") e.value = IDOK;
    else return error = "answer needs yes, no or ok", false;
  } else if (name == "close") {
    // "close [UTF8TITLE]": the close button of the game's window, or of the second window
    // with that title.
    e.type = EventType::kClose;
    e.text = rest();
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

// Has three outcomes: true with `is_wait` false for a line that is not a wait, true with `is_wait`
// set for a good wait, and false for a malformed wait.
bool ParseWaitLine(const std::string& raw, ScriptWait& out, bool& is_wait, std::string& error) {
  std::string line = raw;
  if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream in(line);
  long long frame;
  std::string name;
  is_wait = false;
  // A line without a readable frame also leaves here as "not a wait", so ParseInputLine gets to
  // report it.
  if (!(in >> frame >> name) || name != "wait") return true;
  is_wait = true;
  std::string colour;
  long long x;
  long long y;
  // The upper bounds also make the later casts to int lossless.
  if (frame < 0 || !(in >> x >> y >> colour) || x < 0 || y < 0 || x > 100000 || y > 100000)
    return error = "wait needs X Y RRGGBB [TIMEOUT]", false;
  // With exactly six hex digits guaranteed, std::stoul below cannot throw. A form such as "0x12AB"
  // fails on the 'x'.
  if (colour.size() != 6 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return error = "wait colour must be RRGGBB", false;
  // Brings back the defaults, among them the timeout of 600 that stays when the line names none.
  out = ScriptWait{};
  out.frame = static_cast<std::uint32_t>(frame);
  out.x = static_cast<int>(x);
  out.y = static_cast<int>(y);
  out.rgb = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
  long long timeout;
  if (in >> timeout) {
    if (timeout <= 0 || timeout > 1000000) return error = "wait timeout must be 1..1000000 frames", false;
    out.timeout = static_cast<std::uint32_t>(timeout);
  } else if (!in.eof()) {
    // Reaching the end of the line means the timeout was left out, which is allowed; stopping
    // earlier means a word stands where the number belongs.
    return error = "wait timeout must be a number of frames", false;
  }
  std::string extra;
  if (in.clear(), in >> extra) return error = "wait has extra words", false;
  return true;
}

namespace {
// Adds the lines of a script: those before its first wait count from `base`; each wait's own
// frame counts from the frame the previous one was met (or from `base` for the first), and
// waits queue behind any still pending.
void AddScript(WindowSystem& s, std::istream& in, std::uint32_t base, const std::string& source) {
  std::string line;
  int number = 0;
  ScriptWait* last = nullptr;  // the wait the lines now read come after
  // Waits already pending before this script; if there are any, the script's first wait must stay
  // unarmed behind them.
  std::size_t first_new_wait = s.waits.size();
  while (std::getline(in, line)) {
    ++number;
    // Scripts with CRLF line ends would otherwise carry the '\r' into event texts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string error;
    ScriptWait wait;
    bool is_wait = false;
    // A rejected line is reported and passed over; the lines after it still belong to the last
    // accepted wait, or to `base` if there is none.
    if (!ParseWaitLine(line, wait, is_wait, error)) {
      std::fprintf(stderr, "input script line %d skipped (%s): %s\n", number, error.c_str(), line.c_str());
      continue;
    }
    if (is_wait) {
      // Line and source together let CheckScriptWaits recognise this wait again after it has
      // released the lock.
      wait.line = number;
      wait.source = source;
      if (last == nullptr && first_new_wait == 0) {
        // The first wait of a script is armed at once unless older waits are still pending;
        // behind them it counts from the frame the one before it is met, as a later line would.
        wait.frame += base;
        // From here on the frame is absolute: "30 wait ..." with base 100 is checked from frame
        // 130.
        wait.armed = true;
      }
      s.waits.push_back(std::move(wait));
      last = &s.waits.back();
      continue;
    }
    ScriptedEvent e;
    if (!ParseInputLine(line, e, error)) {
      std::fprintf(stderr, "input script line %d skipped (%s): %s\n", number, error.c_str(), line.c_str());
      continue;
    }
    if (last != nullptr) {
      // The frame stays relative, since the frame at which the wait is met is not known yet.
      last->then.push_back(e);
    } else {
      e.frame += base;
      s.script.push_back(e);
    }
  }
  // Merges the new events with those already queued. The sort is stable so that events of one
  // frame keep their written order, such as a move before the button press that depends on it.
  // TakeDueScriptedEvents relies on this order.
  std::stable_sort(s.script.begin(), s.script.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
}

// The colour (0xRRGGBB) of the real window's last presented frame at a client point; false
// when nothing was presented or the point is outside it.
bool PresentedColour(int x, int y, std::uint32_t& rgb) {
  HWND real = platform::GetRealWindow();
  if (real == nullptr) return false;
  // The shared pointer keeps the window object alive while its picture is read.
  std::shared_ptr<WindowObject> w = FindWindow(real);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  // Only the upper edges are tested: ParseWaitLine has already refused negative coordinates.
  if (!w->presented || x >= w->image_width || y >= w->image_height) return false;
  // Rows follow each other without gaps: point (10, 2) of a 640-wide image is pixel 1290. The mask
  // drops the top byte, which a script colour does not have.
  rgb = w->image[static_cast<std::size_t>(y) * w->image_width + x] & 0xFFFFFFu;
  return true;
}

std::string HexColour(std::uint32_t rgb) {
  // Six digits and the terminator need seven bytes; the mask keeps the number from growing longer.
  char text[8];
  std::snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return text;
}
}  // namespace

// Each pass deals with the front wait. The loop ends when no wait is due, when the colour is
// missing but time remains, or when a wait has failed.
void CheckScriptWaits() {
  WindowSystem& s = System();
  for (;;) {
    ScriptWait wait;
    std::uint32_t now = s.frame.load();
    {
      std::lock_guard<std::mutex> guard(s.input_lock);
      if (s.waits.empty()) return;
      ScriptWait& front = s.waits.front();
      if (!front.armed || now < front.frame) return;
      // The timeout runs from the first actual check, not from the frame written in the script,
      // which may have been passed without a check.
      if (!front.checking) {
        front.checking = true;
        front.started = now;
      }
      wait = front;  // the colour is read without the input lock (the system lock comes first)
      wait.then.clear();
    }
    std::uint32_t seen = 0xFFFFFFFFu;
    bool have = PresentedColour(wait.x, wait.y, seen);
    if (have && seen == wait.rgb) {
      std::lock_guard<std::mutex> guard(s.input_lock);
      // The queue was unlocked while the pixel was read, so it may have been cleared or changed
      // meanwhile; lines are released only if the same wait is still in front.
      if (s.waits.empty() || s.waits.front().line != wait.line || s.waits.front().source != wait.source) return;
      for (ScriptedEvent e : s.waits.front().then) {
        // The lines now get absolute frames: one written as 5 behind a wait met at frame 200
        // becomes due at 205.
        e.frame += now;
        s.script.push_back(e);
      }
      std::stable_sort(s.script.begin(), s.script.end(),
                       [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
      s.waits.pop_front();
      // The following wait was counted from this one, so its frame can be made absolute only now.
      if (!s.waits.empty() && !s.waits.front().armed) {
        s.waits.front().frame += now;
        s.waits.front().armed = true;
      }
      continue;  // the next wait may be met by this frame too
    }
    // With a first check at frame 100 and a timeout of 600, frame 699 still waits and frame 700
    // fails.
    if (now - wait.started < wait.timeout) return;
    std::string message = "input script ";
    message.append(wait.source).append(" line ").append(std::to_string(wait.line)).append(": colour ");
    message.append(HexColour(wait.rgb)).append(" at ").append(std::to_string(wait.x)).append(",");
    message.append(std::to_string(wait.y)).append(" not shown within ").append(std::to_string(wait.timeout));
    message.append(" frames (frame ").append(std::to_string(now)).append(" shows ");
    message.append(have ? HexColour(seen) : std::string("nothing there")).append(")");
    std::function<void(const std::string&)> failed;
    {
      std::lock_guard<std::mutex> guard(s.input_lock);
      s.waits.clear();  // the rest of the script cannot be placed in time any more
      // The handler is copied and then called without the lock, so it can queue or clear scripts
      // itself without deadlocking on input_lock.
      failed = s.wait_failed;
    }
    if (failed) {
      failed(message);
      return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // Ends the process at once, without destructors or exit handlers, hence the explicit flush
    // before it.
    std::_Exit(kScriptWaitFailedExitCode);
  }
}

void LoadScriptFromEnvironment() {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  if (s.script_loaded) return;
  // Set before the path is even looked at, so an unset variable or an unreadable file is not tried
  // again on later calls.
  s.script_loaded = true;
  const char* path = std::getenv("TAMSEL_INPUT");
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "input script %s cannot be read\n", path);
    return;
  }
  // With base 0 the frames in the file are absolute.
  AddScript(s, in, 0, path);
}

// Appends the due events in frame order and removes them from the queue, so each is delivered
// once.
void TakeDueScriptedEvents(std::vector<Event>& out) {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  std::uint32_t now = s.frame.load();
  auto it = s.script.begin();
  // Events of frames that were skipped are included: at frame 12, events for 10 and 12 go out and
  // one for 15 stays.
  while (it != s.script.end() && it->frame <= now) {
    out.push_back(it->event);
    ++it;
  }
  s.script.erase(s.script.begin(), it);
}

// Returns the next answer and removes it, or 0 when there is none, which ShowMessageBox reads as
// unscripted. Answers still held behind an unmet wait are not considered.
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
      // Erasing invalidates the iterator, so the function returns without advancing the loop.
      s.script.erase(it);
      return a;
    }
  }
  return 0;
}

}  // namespace platform::detail

namespace platform {

// With `relative`, frames count from now: "10 shot" queued at frame 300 is due at 310. Without it
// they are absolute. If older waits are pending, the script's first wait counts from the one
// before it in either case.
void QueueInputScript(const std::string& text, bool relative) {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  std::istringstream in(text);
  detail::AddScript(s, in, relative ? s.frame.load() : 0, "(queued)");
}

// Drops events, waits and answers alike. The environment script is not loaded again afterwards,
// because its loaded flag stays set.
void ClearInputScript() {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  s.script.clear();
  s.waits.clear();
  s.answers.clear();
}

// Passing an empty function brings back the default, which prints the message and ends the
// process.
void SetInputWaitFailureForTest(std::function<void(const std::string&)> failed) {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  s.wait_failed = std::move(failed);
}

// Counts waits not yet met, including those still queued behind another; it falls to 0 after a
// failure, which drops them all.
std::size_t PendingInputWaits() {
  detail::WindowSystem& s = detail::System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  return s.waits.size();
}

}  // namespace platform
