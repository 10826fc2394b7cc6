#include "shell/debugger_window.h"

#include <imgui.h>

#include <cstdio>
#include <string>

#include "debug/debugger.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"
#include "platform/keys.h"
#include "shell/modal_dialog.h"

namespace {

constexpr uint32_t kF10 = 0x79;
constexpr int kListedLines = 14;

ModalDialog dialog;
const MachineFace* sessionFace = nullptr;
int cursor = 0;            // the disassembly line under the cursor
uint16_t memoryAt = 0xC000;
bool tilePage = false;  // the tile viewer in place of the listing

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
  return DebuggerRunCommand(command);
}

// Every tile of the bank shown at 0x8000-0x97FF, in the four greys of the
// monochrome picture, 16 to a row.
void DrawTiles() {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr int kColumns = 16, kRows = 24;
  constexpr float kPixel = 1.5f;
  const ImU32 greys[4] = {IM_COL32(232, 232, 232, 255), IM_COL32(160, 160, 160, 255), IM_COL32(88, 88, 88, 255),
                          IM_COL32(16, 16, 16, 255)};
  for (int tile = 0; tile < kColumns * kRows; ++tile) {
    const float left = origin.x + (tile % kColumns) * 9 * kPixel, top = origin.y + (tile / kColumns) * 9 * kPixel;
    for (int y = 0; y < 8; ++y) {
      const uint16_t row = static_cast<uint16_t>(0x8000 + tile * 16 + y * 2);
      const uint8_t low = sessionFace->peek(row), high = sessionFace->peek(static_cast<uint16_t>(row + 1));
      for (int x = 0; x < 8; ++x) {
        const int colour = ((low >> (7 - x)) & 1) | (((high >> (7 - x)) & 1) << 1);
        draw->AddRectFilled(ImVec2(left + x * kPixel, top + y * kPixel),
                            ImVec2(left + (x + 1) * kPixel, top + (y + 1) * kPixel), greys[colour]);
      }
    }
  }
  ImGui::Dummy(ImVec2(kColumns * 9 * kPixel, kRows * 9 * kPixel));
}

void Draw() {
  if (tilePage) {
    BeginDialogWindow("Debugger: tiles");
    if (sessionFace == &FaceFor(Console::GameBoy)) DrawTiles();
    else ImGui::TextUnformatted("tiles: the Game Boy's video memory only");
    ImGui::Separator();
    ImGui::TextDisabled("T back to the listing");
    EndDialogWindow();
    return;
  }
  BeginDialogWindow("Debugger");
  const std::string& why = DebuggerStopReason();
  ImGui::TextUnformatted(why.empty() ? "paused between frames" : why.c_str());
  std::string regs;
  sessionFace->traceLine(&regs);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(regs.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Separator();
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
  ImGui::Separator();
  for (const std::string& point : DebuggerPointLines()) ImGui::TextUnformatted(point.c_str());
  ImGui::Separator();
  for (int row = 0; row < 4; ++row) {
    const uint16_t at = static_cast<uint16_t>(memoryAt + row * 8);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04X:", at);
    for (int i = 0; i < 8; ++i)
      n += std::snprintf(text + n, sizeof text - n, " %02X", sessionFace->peek(static_cast<uint16_t>(at + i)));
    ImGui::TextUnformatted(text);
  }
  ImGui::Separator();
  ImGui::TextDisabled("S step N next F finish R run to B break");
  ImGui::TextDisabled("J K memory  T tiles  C Esc F10 go on");
  EndDialogWindow();
}

void Key(uint32_t key, bool) {
  const std::vector<Line> lines = Listing();
  bool goesOn = false;
  switch (key) {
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
      break;
    }
    case 'T': tilePage = !tilePage; break;
    case 'K': memoryAt = static_cast<uint16_t>(memoryAt - 0x20); break;
    case 'J': memoryAt = static_cast<uint16_t>(memoryAt + 0x20); break;
    case 'C':
    case VkEscape:
    case kF10: goesOn = Run(CommandKind::Continue); break;
    default: break;
  }
  if (goesOn) EndModal(&dialog, 0);
}

// A stop inside a frame: the window opens there and then.
void OnStop() {
  cursor = 0;
  dialog.onKey = Key;
  dialog.draw = Draw;
  RunModal(&dialog, 0);
}

}  // namespace

void RunDebuggerWindow() {
  const MachineFace* face = RunningFace();
  if (!face) return;
  if (!DebuggerActive() || sessionFace != face) {
    DebugSession session;
    session.face = face;
    session.console = face == &FaceFor(Console::GameBoy) ? Console::GameBoy : Console::GameGear;
    ReadSymbolsBeside(currentPath, &session.symbols);
    session.onStop = OnStop;
    DebuggerStart(session);
    sessionFace = face;
  }
  cursor = 0;
  dialog.onKey = Key;
  dialog.draw = Draw;
  RunModal(&dialog, 0);
}

void EndDebuggerSession() {
  if (sessionFace) DebuggerStop();
  sessionFace = nullptr;
}
