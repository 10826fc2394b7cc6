#include "shell/key_definitions.h"

#include <imgui.h>

#include "host/launch.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/key_names.h"
#include "shell/modal_dialog.h"
#include "shell/settings_store.h"

KeyDefinitionsState keyDefinitions;

namespace {

ModalDialog listDialog;
ModalDialog defineDialog;

constexpr uint32_t kDefinePeriodMs = 55;
constexpr uint32_t kNeverCaptured = 91;
bool heldAtOpen[256];
uint32_t lastPoll = 0;
// A double click asks for Define Key; it runs between frames, not inside
// the drawing of one.
bool defineRequested = false;

void DefineSelected() {
  int row = keyDefinitions.selected;
  if (row < 0 || row >= kKeyBindingCount) return;
  uint32_t code = RunDefineKeyDialog();
  if (code) keyBindings[row].key = code;
}

void Done() {
  SaveSettings();
  EndModal(&listDialog, kDialogOk);
}

void DrawList() {
  BeginDialogWindow("Key Definitions");
  ImGui::TextUnformatted("Press \"Enter\" to define a key");
  const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
  float height = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() - 4;
  if (ImGui::BeginTable("bindings", 3, flags, ImVec2(0, height))) {
    ImGui::TableSetupColumn("Function", ImGuiTableColumnFlags_WidthStretch, 2);
    ImGui::TableSetupColumn("Defined As", ImGuiTableColumnFlags_WidthStretch, 3);
    ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 3);
    ImGui::TableHeadersRow();
    for (int i = 0; keyBindings[i].name; i++) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      bool selected = keyDefinitions.selected == i;
      if (ImGui::Selectable(keyBindings[i].name, selected,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
        keyDefinitions.selected = i;
        if (ImGui::IsMouseDoubleClicked(0)) defineRequested = true;
      }
      if (selected) ImGui::SetScrollHereY();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(BindingKeysText(i).c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(BindingControllerText(i).c_str());
    }
    ImGui::EndTable();
  }
  if (DialogButtons("Done", nullptr) == 0) Done();
  EndDialogWindow();
}

void DrawDefine() {
  DisplayArea area = DisplayAreaRect();
  ImVec2 size((area.right - area.left) * 0.8f, ImGui::GetFrameHeight() * 4);
  ImGui::SetNextWindowPos(ImVec2((area.left + area.right - size.x) / 2, (area.top + area.bottom - size.y) / 2));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Define Key", nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextWrapped("Press the key to define this control");
  ImGui::End();
}

void ListTick() {
  if (!defineRequested) return;
  defineRequested = false;
  DefineSelected();
}

void DefineTick() {
  uint32_t now = TickCount();
  if (now - lastPoll < kDefinePeriodMs) return;
  lastPoll = now;
  if (uint32_t code = PollDefineKey(heldAtOpen)) EndModal(&defineDialog, static_cast<int>(code));
}

}  // namespace

uint32_t PollDefineKey(bool held[256]) {
  for (uint32_t key = 0; key < 255; key++) {
    if (key == kNeverCaptured) continue;
    bool down = AsyncKeyDown(key);
    if (!down) held[key] = false;
    if (down && !held[key]) return key;
  }
  return 0;
}

uint32_t RunDefineKeyDialog() {
  // The key that opened the dialog (Enter) is still down: it must not be
  // taken as the answer.
  for (uint32_t key = 0; key < 256; key++) heldAtOpen[key] = AsyncKeyDown(key);
  lastPoll = TickCount();
  defineDialog.onKey = nullptr;  // keys are read from the key state; Cancel does nothing
  defineDialog.onTick = DefineTick;
  defineDialog.polls = true;
  defineDialog.draw = DrawDefine;
  defineDialog.waitMs = kDefinePeriodMs;
  return static_cast<uint32_t>(RunModal(&defineDialog, 0));
}

void KeyDefinitionsKey(uint32_t key, bool) {
  int& selected = keyDefinitions.selected;
  switch (key) {
    case VkUp: selected = selected <= 0 ? 0 : selected - 1; break;
    case VkDown: selected = selected < 0 ? 0 : (selected + 1 < kKeyBindingCount ? selected + 1 : selected); break;
    case VkReturn: DefineSelected(); break;
    case VkF1: Done(); break;
    case VkF2:
    case VkEscape: EndModal(&listDialog, kDialogCancel); break;
    default: break;
  }
}

int RunKeyDefinitionsDialog() {
  keyDefinitions.selected = -1;
  defineRequested = false;
  listDialog.onKey = KeyDefinitionsKey;
  listDialog.onTick = ListTick;
  listDialog.draw = DrawList;
  return RunModal(&listDialog, kDialogCancel);
}
