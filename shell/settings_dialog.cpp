#include "shell/settings_dialog.h"

#include <imgui.h>

#include "host/app_state.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/modal_dialog.h"
#include "shell/settings_store.h"

SettingsDialogState settingsDialog;

namespace {

constexpr int kBoxCount = 6;
constexpr int kDoneFocus = 6;
constexpr int kCancelFocus = 7;

struct Box {
  int control;
  const char* text;
  uint32_t Settings::*field;
};
const Box kBoxes[kBoxCount] = {
    {1020, "Sound support", &Settings::useSound},
    {1021, "Stereo", &Settings::stereo},
    {1022, "Throttle framerate", &Settings::throttle},
    {1023, "Skip every other frame", &Settings::frameSkip},
    {1024, "Auto Load/Save", &Settings::autoLoad},
    {1025, "Scale to fit", &Settings::scaleToFit},
};

ModalDialog dialog;

void Done() {
  for (int i = 0; i < kBoxCount; i++) settings.*kBoxes[i].field = settingsDialog.checked[i] ? 1 : 0;
  SaveSettings();
  EndModal(&dialog, kDialogOk);
}

// The keyboard focus: a frame around the last item drawn.
void MarkFocus() {
  ImVec2 from = ImGui::GetItemRectMin(), to = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(from.x - 2, from.y - 2), ImVec2(to.x + 2, to.y + 2),
                                      ImGui::GetColorU32(ImGuiCol_NavHighlight), 0, 0, 2);
}

void Draw() {
  BeginDialogWindow("Settings");
  for (int i = 0; i < kBoxCount; i++) {
    bool on = settingsDialog.checked[i] != 0;
    ImGui::PushID(kBoxes[i].control);
    if (ImGui::Checkbox(kBoxes[i].text, &on)) {
      settingsDialog.checked[i] = on;
      settingsDialog.focus = i;
    }
    if (settingsDialog.focus == i) MarkFocus();
    ImGui::PopID();
  }
  int clicked = DialogButtons(settingsDialog.focus == kDoneFocus ? "[ Done ]" : "Done",
                              settingsDialog.focus == kCancelFocus ? "[ Cancel ]" : "Cancel");
  if (clicked == 0) Done();
  if (clicked == 1) EndModal(&dialog, kDialogCancel);
  EndDialogWindow();
}

}  // namespace

const char* SettingsBoxText(int box) { return box >= 0 && box < kBoxCount ? kBoxes[box].text : nullptr; }

void SettingsDialogKey(uint32_t key, bool) {
  int& focus = settingsDialog.focus;
  switch (key) {
    case VkUp: focus = (focus + kCancelFocus) % (kCancelFocus + 1); break;
    case VkDown: focus = (focus + 1) % (kCancelFocus + 1); break;
    case VkLeft:
    case VkRight:
      if (focus >= kDoneFocus) focus = focus == kDoneFocus ? kCancelFocus : kDoneFocus;
      break;
    case VkSpace:
    case VkReturn:
      if (focus < kBoxCount) {
        settingsDialog.checked[focus] ^= 1;
      } else if (focus == kDoneFocus) {
        Done();
      } else {
        EndModal(&dialog, kDialogCancel);
      }
      break;
    case VkF1: Done(); break;  // the left soft key: "Done"
    case VkF2:
    case VkEscape: EndModal(&dialog, kDialogCancel); break;
    default: break;
  }
}

int RunSettingsDialog() {
  for (int i = 0; i < kBoxCount; i++) settingsDialog.checked[i] = settings.*kBoxes[i].field == 1;
  settingsDialog.focus = 0;
  dialog.onKey = SettingsDialogKey;
  dialog.draw = Draw;
  return RunModal(&dialog, kDialogCancel);
}
