#include "shell/debugger_window.h"

#include <imgui.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug/debugger.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "platform/keys.h"
#include "shell/debugger_memory.h"
#include "shell/debugger_viewers.h"
#include "shell/modal_dialog.h"
#include "shell/typed_keys.h"

namespace {

constexpr uint32_t kF10 = 0x79, kTab = 0x09;
constexpr int kListedLines = 10;

ModalDialog dialog;
const MachineFace* sessionFace = nullptr;
int cursor = 0;            // the disassembly line under the cursor
uint16_t memoryAt = 0xC000;
bool viewerPage = false;  // a viewer in place of the listing
Viewer viewer = Viewer::Tiles;
// The viewer follows the game: a frame runs between passes of the window.
bool live = false;
bool livePresented = false;
bool memoryPage = false;  // the memory editor in place of the listing
bool atStop = false;    // the game stands at a stop inside a frame
// What the window's ends mean: the game goes on, or (at a stop) the window
// closes with the game held until it is told to go on.
constexpr int kGoesOn = 0, kHeld = 1, kReopen = 2;
ModalDialog heldDialog;

// The commands' output: a memory stream the window shows as its console
// (and hands on to standard output, as headless runs print it).
FILE* output = nullptr;
char* outputText = nullptr;
size_t outputSize = 0, outputShown = 0;
std::string consoleLog;
std::string consoleLine;
bool typing = false;  // keys go to the console line

// A register typed in: its index while its field takes keys (-1: none), the
// digits typed so far, and the one chosen last.
int editedRegister = -1;
int chosenRegister = 0;
std::string registerDigits;

// The trace the window turns on: its file beside the game's save files.
FILE* traceFile = nullptr;
std::string tracePath;
std::string status;  // the window's status line

void TakeOutput() {
  if (!output) return;
  std::fflush(output);
  if (outputSize > outputShown) {
    std::fwrite(outputText + outputShown, 1, outputSize - outputShown, stdout);
    std::fflush(stdout);
    consoleLog.append(outputText + outputShown, outputSize - outputShown);
    outputShown = outputSize;
    // The last lines are enough to look back on.
    if (consoleLog.size() > 8192) consoleLog.erase(0, consoleLog.size() - 6144);
  }
}

struct Line {
  uint16_t address;
  std::string text;
};

uint16_t Pc() {
  for (size_t i = 0; i < sessionFace->registerCount(); ++i)
    if (std::string(sessionFace->registerName(i, nullptr)) == "PC")
      return static_cast<uint16_t>(sessionFace->readRegister(i));
  return 0;
}

// The instructions from PC on, each with its label line first when it has one.
std::vector<Line> Listing() {
  std::vector<Line> lines;
  uint16_t at = Pc();
  while (static_cast<int>(lines.size()) < kListedLines) {
    std::string text;
    const int length = sessionFace->disassemble(at, &text);
    const uint32_t bank = sessionFace->bankAt(at);
    for (const Symbol& symbol : DebuggerSymbols().symbols)
      if (symbol.address == at && (symbol.bank == bank || at >= 0xC000)) {
        lines.push_back({at, symbol.name + ":"});
        break;
      }
    char place[16];
    std::snprintf(place, sizeof place, "%02X:%04X  ", bank & 0xFF, at);
    lines.push_back({at, place + text});
    at = static_cast<uint16_t>(at + (length > 0 ? length : 1));
  }
  return lines;
}

bool Run(CommandKind kind) {
  Command command;
  command.kind = kind;
  const bool goesOn = DebuggerRunCommand(command);
  TakeOutput();
  return goesOn;
}

size_t RegisterIndex(const char* name) {
  for (size_t i = 0; i < sessionFace->registerCount(); ++i)
    if (std::string(sessionFace->registerName(i, nullptr)) == name) return i;
  return sessionFace->registerCount();
}

// The label at an address with its bank mapped; "" when none.
std::string LabelAt(uint16_t address) {
  const Symbol* symbol = DebuggerSymbols().At(sessionFace->bankAt(address), address);
  return symbol ? symbol->name : "";
}

// Start typing a command on the console line, with `text` begun.
void BeginTyping(const std::string& text) {
  typing = true;
  consoleLine = text;
}

// A register's field takes the keys: hex digits, Enter to write them.
void EditRegister(int index) {
  editedRegister = chosenRegister = index;
  registerDigits.clear();
}

// Each register with its value, the one being typed in with its digits; a
// click or E types into a field. The flags as boxes.
void DrawRegisters() {
  const size_t count = sessionFace->registerCount();
  for (size_t i = 0; i < count; ++i) {
    int bits = 0;
    const char* name = sessionFace->registerName(i, &bits);
    char label[24];
    const bool edited = static_cast<int>(i) == editedRegister;
    if (edited)
      std::snprintf(label, sizeof label, "%s %s_", name, registerDigits.c_str());
    else
      std::snprintf(label, sizeof label, bits > 8 ? "%s %04X" : "%s %02X", name,
                    static_cast<unsigned>(sessionFace->readRegister(i)));
    if (i % 6 != 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    if (edited) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.85f, 0.3f, 1.0f));
    if (ImGui::SmallButton(label)) EditRegister(static_cast<int>(i));
    if (edited) ImGui::PopStyleColor();
    ImGui::PopID();
  }
  const size_t f = RegisterIndex("F");
  if (f >= count) return;
  // The flag bits from the top: the Game Boy's Z N H C, the Z80's S Z - H - P/V N C.
  const bool gameBoy = sessionFace == &FaceFor(Console::GameBoy);
  static const char* const kGameBoyFlags[8] = {"Z", "N", "H", "C", nullptr, nullptr, nullptr, nullptr};
  static const char* const kZ80Flags[8] = {"S", "Z", nullptr, "H", nullptr, "P/V", "N", "C"};
  const char* const* names = gameBoy ? kGameBoyFlags : kZ80Flags;
  uint32_t flags = sessionFace->readRegister(f);
  bool first = true;
  for (int bit = 0; bit < 8; ++bit) {
    if (!names[bit]) continue;
    if (!first) ImGui::SameLine();
    first = false;
    bool on = (flags >> (7 - bit)) & 1;
    if (ImGui::Checkbox(names[bit], &on)) {
      flags ^= 1u << (7 - bit);
      sessionFace->writeRegister(f, flags);
    }
  }
}

// The words on the stack from SP up, a label beside those that are one.
void DrawStack() {
  const size_t spIndex = RegisterIndex("SP");
  if (spIndex >= sessionFace->registerCount()) return;
  const uint16_t sp = static_cast<uint16_t>(sessionFace->readRegister(spIndex));
  ImGui::TextDisabled("stack");
  for (int i = 0; i < 6; ++i) {
    if (sp + 2 * i > 0xFFFE) break;  // the top of memory: no wrap round to 0000
    const uint16_t at = static_cast<uint16_t>(sp + 2 * i);
    const uint16_t word = static_cast<uint16_t>(sessionFace->peek(at) | sessionFace->peek(static_cast<uint16_t>(at + 1)) << 8);
    const std::string label = LabelAt(word);
    ImGui::Text("%04X: %04X %s", at, word, label.c_str());
  }
}

// The breakpoints and watchpoints, each with its on/off box.
void DrawPoints() {
  const std::vector<PointInfo> points = DebuggerPoints();
  if (points.empty()) ImGui::TextDisabled("no breakpoints");
  for (const PointInfo& point : points) {
    bool on = point.enabled;
    std::string label = std::to_string(point.number) + " " + point.text;
    if (!point.watch) {
      const std::string name = LabelAt(point.address);
      if (!name.empty()) label += " (" + name + ")";
    }
    ImGui::PushID(point.number);
    if (ImGui::Checkbox(label.c_str(), &on)) DebuggerEnablePoint(point.number, on);
    ImGui::PopID();
  }
}

// The console: the commands' output and the line being typed.
void DrawConsole() {
  ImGui::BeginChild("console", ImVec2(0, 48), true);
  ImGui::TextUnformatted(consoleLog.c_str());
  ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
  if (typing) ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "> %s_", consoleLine.c_str());
  else ImGui::TextDisabled("> Enter: type a command");
}

// Runs the console line; true when it lets the game go on.
bool RunConsoleLine() {
  consoleLog += "> " + consoleLine + "\n";
  std::string error;
  const bool goesOn = DebuggerRunLine(consoleLine, &error);
  TakeOutput();
  if (!error.empty()) consoleLog += "error: " + error + "\n";
  consoleLine.clear();
  return goesOn;
}

// A key for the register field being typed in: hex digits (as many as the
// register holds), Back, Left / Right / Tab to the next field, Enter to write
// the value (as `set` would, its line in the console), Escape to leave.
void RegisterKey(uint32_t key) {
  const int count = static_cast<int>(sessionFace->registerCount());
  int bits = 0;
  const char* name = sessionFace->registerName(static_cast<size_t>(editedRegister), &bits);
  switch (key) {
    case VkEscape: editedRegister = -1; return;
    case VkBack:
      if (!registerDigits.empty()) registerDigits.pop_back();
      return;
    case VkLeft: EditRegister((editedRegister + count - 1) % count); return;
    case VkRight:
    case kTab: EditRegister((editedRegister + 1) % count); return;
    case VkReturn: {
      if (!registerDigits.empty()) {
        consoleLine = std::string("set ") + name + "=" + registerDigits;
        RunConsoleLine();
      }
      editedRegister = -1;
      return;
    }
    default: break;
  }
  const char c = TypedCharacter(key, false);
  if (std::isxdigit(static_cast<unsigned char>(c)) && static_cast<int>(registerDigits.size()) < (bits + 3) / 4)
    registerDigits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The trace on or off: on, one line per instruction into a file beside the
// game's save files, as --trace writes them.
void ToggleTrace() {
  if (traceFile) {
    DebuggerSetTrace(nullptr);
    std::fclose(traceFile);
    traceFile = nullptr;
    status = "trace off: " + tracePath;
    return;
  }
  tracePath = saveFolder + sessionFace->saveStem() + ".trace";
  traceFile = std::fopen(tracePath.c_str(), "w");
  if (!traceFile) {
    status = "cannot write " + tracePath + ": " + std::strerror(errno);
    return;
  }
  DebuggerSetTrace(traceFile);
  status = "trace on: " + tracePath;
}

// A key while typing: Enter runs the line, Escape drops it.
void TypeKey(uint32_t key) {
  if (key == VkReturn) {
    typing = false;  // the window's keys again; Enter begins the next line
    if (RunConsoleLine()) EndModal(&dialog, kGoesOn);
    return;
  }
  if (key == VkEscape) {
    typing = false;
    consoleLine.clear();
    return;
  }
  if (key == VkBack) {
    if (!consoleLine.empty()) consoleLine.pop_back();
    return;
  }
  if (const char c = TypedCharacter(key, ShiftHeld())) consoleLine += c;
}

void Draw() {
  if (memoryPage) {
    BeginWideDialogWindow("Debugger: memory");
    DrawMemoryPage(*sessionFace);
    EndDialogWindow();
    return;
  }
  if (viewerPage) {
    const std::string caption = std::string("Debugger: ") + ViewerName(viewer);
    BeginWideDialogWindow(caption.c_str());
    DrawViewer(*sessionFace, viewer);
    ImGui::Separator();
    ImGui::TextDisabled(live ? "V next viewer  T back  L hold still (live now)" : "V next viewer  T back  L live");
    EndDialogWindow();
    return;
  }
  BeginWideDialogWindow("Debugger");
  const std::string& why = DebuggerStopReason();
  if (why.empty() || !atStop) {
    ImGui::TextUnformatted("paused between frames");
  } else {
    std::string instruction;
    sessionFace->disassemble(DebuggerStopAddress(), &instruction);
    ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s: %s", why.c_str(), instruction.c_str());
  }
  DrawRegisters();
  ImGui::Separator();
  ImGui::BeginGroup();
  const std::vector<Line> lines = Listing();
  const uint16_t pc = Pc();
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const Line& line = lines[i];
    const bool label = !line.text.empty() && line.text.back() == ':';
    const char mark = !label && DebuggerBreakpointAt(line.address) ? '*' : ' ';
    const char arrow = !label && line.address == pc && (i == 0 || lines[i - 1].address != pc || lines[i - 1].text.back() == ':') ? '>' : ' ';
    const ImVec4 colour = i == cursor ? ImVec4(1.0f, 0.85f, 0.3f, 1.0f) : ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
    ImGui::TextColored(colour, "%c%c %s", mark, arrow, line.text.c_str());
  }
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, 16.0f);
  ImGui::BeginGroup();
  DrawStack();
  ImGui::Separator();
  DrawPoints();
  ImGui::Separator();
  for (int row = 0; row < 2; ++row) {
    const uint16_t at = static_cast<uint16_t>(memoryAt + row * 8);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04X:", at);
    for (int i = 0; i < 8; ++i)
      n += std::snprintf(text + n, sizeof text - n, " %02X", sessionFace->peek(static_cast<uint16_t>(at + i)));
    ImGui::TextUnformatted(text);
  }
  ImGui::EndGroup();
  ImGui::Separator();
  DrawConsole();
  if (!status.empty()) {  // wrapped: a trace file's whole path
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.85f, 1.0f, 1.0f));
    ImGui::TextWrapped("%s", status.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::TextDisabled(editedRegister >= 0 ? "0-F value  Enter write  Left Right Tab field  Esc leave"
                                          : "S step N next F finish R run to B break E registers");
  ImGui::TextDisabled("J K scroll  M memory  T tiles  V viewers  X trace");
  ImGui::TextDisabled(atStop ? "Enter command  C continue  Esc close (the game stays stopped)"
                             : "Enter command  C Esc F10 go on");
  EndDialogWindow();
}

void Key(uint32_t key, bool) {
  if (typing) {
    TypeKey(key);
    return;
  }
  if (editedRegister >= 0 && !viewerPage && !memoryPage) {
    RegisterKey(key);
    return;
  }
  if (viewerPage) {
    if (ViewerKey(viewer, key)) return;
    if (key == 'L') {
      live = !live;
      dialog.waitMs = live ? 5 : 50;  // no long wait for an event between live frames
    }
    if (key == 'V') viewer = static_cast<Viewer>((static_cast<int>(viewer) + 1) % static_cast<int>(Viewer::Count));
    if (key == 'T' || key == VkEscape) viewerPage = false;
    return;
  }
  if (memoryPage) {
    if (!MemoryPageKey(*sessionFace, key) && (key == 'M' || key == VkEscape)) memoryPage = false;
    return;
  }
  const std::vector<Line> lines = Listing();
  bool goesOn = false;
  switch (key) {
    case VkReturn: BeginTyping(""); break;
    case 'E': EditRegister(chosenRegister); break;
    case 'X': ToggleTrace(); break;
    case VkUp: cursor = cursor > 0 ? cursor - 1 : 0; break;
    case VkDown: cursor = cursor + 1 < static_cast<int>(lines.size()) ? cursor + 1 : cursor; break;
    case 'S': goesOn = Run(CommandKind::Step); break;
    case 'N': goesOn = Run(CommandKind::Next); break;
    case 'F': goesOn = Run(CommandKind::Finish); break;
    case 'R':
      DebuggerRunTo(lines[cursor].address);
      goesOn = true;
      break;
    case 'B': {
      const uint16_t at = lines[cursor].address;
      Command command;
      if (const int number = DebuggerBreakpointAt(at)) {
        command.kind = CommandKind::Delete;
        command.count = static_cast<uint32_t>(number);
      } else {
        command.kind = CommandKind::Break;
        command.address.address = at;
      }
      DebuggerRunCommand(command);
      TakeOutput();
      break;
    }
    case 'T':
      viewerPage = true;
      viewer = Viewer::Tiles;
      break;
    case 'V': viewerPage = true; break;
    case 'M': memoryPage = true; break;
    case 'K': memoryAt = static_cast<uint16_t>(memoryAt - 0x20); break;
    case 'J': memoryAt = static_cast<uint16_t>(memoryAt + 0x20); break;
    case VkEscape:
    case kF10:
      if (atStop) {
        EndModal(&dialog, kHeld);  // the window closes; the game stays where it stopped
        return;
      }
      goesOn = Run(CommandKind::Continue);
      break;
    case 'C': goesOn = Run(CommandKind::Continue); break;
    default: break;
  }
  if (goesOn) EndModal(&dialog, kGoesOn);
}

// Live viewers: once the window has been shown, the game runs on to the end
// of its frame, where the window opens again.
void LiveTick() {
  if (!viewerPage || !live) return;
  if (!livePresented) {
    livePresented = true;
    return;
  }
  livePresented = false;
  if (Run(CommandKind::Frame)) EndModal(&dialog, kGoesOn);
}

// The game held at a stop with the window closed: a line over the picture.
void DrawHeld() {
  ImGui::SetNextWindowPos(ImVec2(DisplayAreaRect().left + 4, DisplayAreaRect().top + 4));
  ImGui::Begin("held", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
  ImGui::Text("stopped: %s  (F10 debugger, C continue)", DebuggerStopReason().c_str());
  ImGui::End();
}

void HeldKey(uint32_t key, bool) {
  if (key == kF10) EndModal(&heldDialog, kReopen);
  if (key == 'C') EndModal(&heldDialog, kGoesOn);
}

// The window until the game goes on: closed at a stop, it leaves the game
// held there until F10 opens it again or C lets the game go on.
void RunWindow() {
  cursor = 0;
  dialog.onKey = Key;
  dialog.draw = Draw;
  dialog.onTick = LiveTick;
  dialog.waitMs = live ? 5 : 50;
  heldDialog.onKey = HeldKey;
  heldDialog.draw = DrawHeld;
  while (RunModal(&dialog, kGoesOn) == kHeld) {
    if (RunModal(&heldDialog, kGoesOn) != kReopen) {
      Run(CommandKind::Continue);
      return;
    }
  }
}

// A stop inside a frame: the window opens there and then.
void OnStop() {
  TakeOutput();
  atStop = true;
  RunWindow();
  atStop = false;
}

}  // namespace

void RunDebuggerWindow() {
  const MachineFace* face = RunningFace();
  if (!face) return;
  if (traceFile) std::fflush(traceFile);  // the lines so far there to read
  if (!DebuggerActive() || sessionFace != face) {
    if (traceFile) {  // the last game's
      std::fclose(traceFile);
      traceFile = nullptr;
    }
    status.clear();
    editedRegister = -1;
    DebugSession session;
    session.face = face;
    session.console = face == &FaceFor(Console::GameBoy) ? Console::GameBoy : Console::GameGear;
    ReadSymbolsBeside(currentPath, &session.symbols);
    session.onStop = OnStop;
    // The frame's end, for `frame` and the live viewers (the run loop's hook
    // is free on the desktop; headless runs have their own session).
    if (!gameFrameHook) gameFrameHook = DebuggerFrameEnded;
    if (!output) output = open_memstream(&outputText, &outputSize);
    if (output) session.out = output;
    DebuggerStart(session);
    sessionFace = face;
    ResetMemoryPage();
  }
  RunWindow();
}

void EndDebuggerSession() {
  if (sessionFace) DebuggerStop();
  if (traceFile) {
    std::fclose(traceFile);
    traceFile = nullptr;
  }
  status.clear();
  editedRegister = -1;
  if (gameFrameHook == DebuggerFrameEnded) gameFrameHook = nullptr;
  sessionFace = nullptr;
}
