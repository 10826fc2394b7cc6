#include "shell/cheats_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "host/cheat_list.h"
#include "host/loops/game_run.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/modal_dialog.h"

namespace {

constexpr uint32_t kDeleteKey = 0x2E;

ModalDialog dialog;
// The list page's focus: a code (0 to n - 1), then Add, then Done.
int focus = 0;
bool editing = false;
size_t editIndex = 0;  // the code edited; the list's length for a new one
bool typingFocus = false;  // the edit page takes the keyboard's text at its first draw
CheatEdit edit;

int AddFocus() { return static_cast<int>(gameCheats.size()); }
int DoneFocus() { return AddFocus() + 1; }

// The list as it is now: in the game's file and in the machine.
void Keep() {
  SaveCheatList();
  if (const MachineFace* face = RunningFace()) ApplyCheats(*face);
}

void OpenEdit(size_t index) {
  editing = true;
  editIndex = index;
  edit = CheatEdit{};
  if (index < gameCheats.size()) {
    edit.name = gameCheats[index].name;
    edit.code = gameCheats[index].code;
  }
  typingFocus = true;
}

void FinishEdit() {
  CheatEntry entry;
  entry.name = edit.name;
  entry.code = edit.code;
  entry.enabled = editIndex < gameCheats.size() ? gameCheats[editIndex].enabled : true;
  if (!PutCheat(entry, editIndex, &edit.refused)) return;  // the reason shows; the list is as it was
  editing = false;
  focus = static_cast<int>(std::min(editIndex, gameCheats.size() - 1));
  Keep();
}

void Toggle(int row) {
  gameCheats[static_cast<size_t>(row)].enabled = !gameCheats[static_cast<size_t>(row)].enabled;
  Keep();
}

void Delete(int row) {
  DeleteCheat(static_cast<size_t>(row));
  if (focus > 0 && focus >= AddFocus()) focus = std::max(0, AddFocus() - 1);
  Keep();
}

void MarkFocus() {
  ImVec2 from = ImGui::GetItemRectMin(), to = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(from.x - 2, from.y - 2), ImVec2(to.x + 2, to.y + 2),
                                      ImGui::GetColorU32(ImGuiCol_NavHighlight), 0, 0, 2);
}

void DrawList() {
  BeginDialogWindow("Cheats");
  if (!RunningFace()) {
    ImGui::TextWrapped("Start a game to give it cheats.");
  } else if (gameCheats.empty()) {
    ImGui::TextWrapped("No codes yet. Add one: Game Genie, GameShark, Pro Action Replay or AAAA:VV.");
  }
  for (int row = 0; row < AddFocus(); row++) {
    CheatEntry& entry = gameCheats[static_cast<size_t>(row)];
    ImGui::PushID(row);
    bool on = entry.enabled;
    const std::string label = (entry.name.empty() ? entry.code : entry.name) + "##code";
    if (ImGui::Checkbox(label.c_str(), &on)) {
      focus = row;
      Toggle(row);
    }
    if (focus == row) MarkFocus();
    if (!entry.name.empty()) {
      ImGui::SameLine();
      ImGui::TextDisabled("%s", entry.code.c_str());
    }
    ImGui::PopID();
  }
  if (RunningFace()) {
    if (ImGui::Button("Add")) OpenEdit(gameCheats.size());
    if (focus == AddFocus()) MarkFocus();
    ImGui::TextDisabled("Space: on/off  Enter: edit  Del: delete");
  }
  if (DialogButtons(focus == DoneFocus() ? "[ Done ]" : "Done", nullptr) == 0) EndModal(&dialog, kDialogOk);
  EndDialogWindow();
}

void DrawEdit() {
  BeginDialogWindow(editIndex < gameCheats.size() ? "Edit Cheat" : "Add Cheat");
  ImGui::TextUnformatted("Name");
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##name", &edit.name);
  ImGui::TextUnformatted("Code");
  if (typingFocus) {
    ImGui::SetKeyboardFocusHere();
    typingFocus = false;
  }
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##code", &edit.code);
  if (!edit.refused.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 96, 96, 255));
    ImGui::TextWrapped("%s", edit.refused.c_str());
    ImGui::PopStyleColor();
  }
  const int clicked = DialogButtons("OK", "Cancel");
  if (clicked == 0) FinishEdit();
  if (clicked == 1) editing = false;
  EndDialogWindow();
}

void Draw() {
  if (editing) DrawEdit();
  else DrawList();
}

// A key typed while no text field has the keyboard (or without a window):
// digits, letters, '-', ':' (the ';' key) and '+' (the '=' key) go to the
// code, Backspace takes its last character back.
void TypeKey(uint32_t key) {
  char c = 0;
  if (key >= 0x30 && key <= 0x39) c = static_cast<char>('0' + (key - 0x30));
  if (key >= 0x41 && key <= 0x5A) c = static_cast<char>('A' + (key - 0x41));
  if (key == 0xBD) c = '-';
  if (key == 0xBA) c = ':';
  if (key == 0xBB) c = '+';
  if (c) edit.code += c;
  if (key == VkBack && !edit.code.empty()) edit.code.pop_back();
}

void EditKey(uint32_t key) {
  switch (key) {
    case VkReturn:
    case VkF1: FinishEdit(); break;
    case VkEscape:
    case VkF2: editing = false; break;
    default:
      if (!ImGui::GetCurrentContext() || !ImGui::GetIO().WantTextInput) TypeKey(key);
      break;
  }
}

void Key(uint32_t key, bool) {
  if (editing) {
    EditKey(key);
    return;
  }
  switch (key) {
    case VkUp: focus = (focus + DoneFocus()) % (DoneFocus() + 1); break;
    case VkDown: focus = (focus + 1) % (DoneFocus() + 1); break;
    case VkSpace:
      if (focus < AddFocus()) Toggle(focus);
      break;
    case VkReturn:
      if (focus < AddFocus()) OpenEdit(static_cast<size_t>(focus));
      else if (focus == AddFocus() && RunningFace()) OpenEdit(gameCheats.size());
      else EndModal(&dialog, kDialogOk);
      break;
    case kDeleteKey:
      if (focus < AddFocus()) Delete(focus);
      break;
    case VkF1:
    case VkF2:
    case VkEscape: EndModal(&dialog, kDialogOk); break;
    default: break;
  }
}

}  // namespace

CheatEdit* CheatsDialogEdit() { return editing ? &edit : nullptr; }

int RunCheatsDialog() {
  focus = 0;
  editing = false;
  dialog = ModalDialog{};
  dialog.onKey = Key;
  dialog.draw = Draw;
  return RunModal(&dialog, kDialogOk);
}
