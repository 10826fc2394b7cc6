#include "shell/link_dialog.h"

#include <imgui.h>

#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/modal_dialog.h"

namespace {

ModalDialog dialog;
char address[128] = "127.0.0.1:7766";

void Draw() {
  BeginDialogWindow("Join a Partner");
  ImGui::Spacing();
  ImGui::TextUnformatted("The partner's address and port (it shows them as it waits):");
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  ImGui::InputText("##address", address, sizeof address);
  const int button = DialogButtons("Join", "Cancel");
  if (button == 0) EndModal(&dialog, kDialogOk);
  if (button == 1) EndModal(&dialog, kDialogCancel);
  EndDialogWindow();
}

void Key(uint32_t key, bool) {
  if (key == VkReturn || key == VkF1) EndModal(&dialog, kDialogOk);
  if (key == VkEscape || key == VkF2) EndModal(&dialog, kDialogCancel);
}

}  // namespace

std::string RunLinkJoinDialog() {
  dialog = ModalDialog{};
  dialog.onKey = Key;
  dialog.draw = Draw;
  if (RunModal(&dialog, kDialogCancel) != kDialogOk) return "";
  return address;
}
