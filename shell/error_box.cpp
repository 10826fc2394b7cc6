#include "shell/error_box.h"

#include <imgui.h>

#include "platform/keys.h"
#include "shell/modal_dialog.h"

namespace {

ModalDialog dialog;
std::string shownText;
std::string shownCaption;

void Draw() {
  BeginDialogWindow(shownCaption.c_str());
  ImGui::Spacing();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(shownText.c_str());
  ImGui::PopTextWrapPos();
  if (DialogButtons("OK", nullptr) == 0) EndModal(&dialog, 0);
  EndDialogWindow();
}

void Key(uint32_t key, bool) {
  if (key == VkF1 || key == VkReturn || key == VkEscape) EndModal(&dialog, 0);
}

}  // namespace

void RunErrorBox(const std::string& text, const std::string& caption) {
  // A box raised from inside another (a failure while one is up) is told on
  // standard error only.
  if (dialog.draw && !dialog.ended && DialogRunning()) return;
  shownText = text;
  shownCaption = caption;
  dialog.onKey = Key;
  dialog.draw = Draw;
  RunModal(&dialog, 0);
}
