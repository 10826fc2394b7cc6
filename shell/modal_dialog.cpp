#include "shell/modal_dialog.h"

#include <vector>

#include <imgui.h>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "shell/menu_bar.h"

namespace {

std::vector<ModalDialog*> dialogStack;
constexpr uint32_t kFullScreenKey = 0x7A;  // F11

}  // namespace

void EndModal(ModalDialog* dialog, int result) {
  dialog->ended = true;
  dialog->result = result;
}

bool DialogRunning() { return !dialogStack.empty(); }

uint32_t ControllerButtonAsKey(uint32_t button) {
  switch (button) {
    case ControllerUp: return VkUp;
    case ControllerDown: return VkDown;
    case ControllerLeft: return VkLeft;
    case ControllerRight: return VkRight;
    case ControllerSouth:
    case ControllerStart: return VkReturn;
    case ControllerEast: return VkEscape;
    default: return 0;
  }
}

int RunModal(ModalDialog* dialog, int quitResult) {
  dialog->ended = false;
  dialog->result = 0;
  dialogStack.push_back(dialog);
  std::vector<Message> deferred;
  int idlePasses = 0;
  while (!dialog->ended) {
    Message m;
    while (!dialog->ended && PeekAppMessage(&m, AnyWindow, true)) {
      switch (m.id) {
        case MsgKeyDown:
          if (m.wParam == kFullScreenKey) {
            DispatchAppMessage(m);  // full screen and back works over dialogs too
          } else if (dialog->onKey) {
            dialog->onKey(m.wParam, (m.lParam >> 30) & 1);
          }
          break;
        case MsgControllerDown:
          if (uint32_t key = ControllerButtonAsKey(m.wParam); key && dialog->onKey) dialog->onKey(key, false);
          break;
        case MsgCommand:
          deferred.push_back(m);  // no game starts or dialog opens beneath a dialog
          break;
        case MsgQuit:
          deferred.push_back(m);
          EndModal(dialog, quitResult);
          break;
        default:  // key-ups, paint, focus, close: the main window's business
          DispatchAppMessage(m);
          break;
      }
    }
    if (dialog->ended) break;
    if (dialog->onTick) dialog->onTick();
    if (dialog->ended) break;
    PresentDisplay();
    if (!WaitForAppEvent(dialog->waitMs)) {
      // Nothing can ever arrive (headless). A dialog that polls on its own
      // gets a few more passes; then the dialog ends as on a quit.
      if (dialog->polls && idlePasses++ < 64) {
        SleepMs(dialog->waitMs);
      } else {
        EndModal(dialog, quitResult);
      }
    }
  }
  dialogStack.pop_back();
  for (const Message& m : deferred) PostAppMessage(m);
  return dialog->result;
}

DisplayArea DisplayAreaRect() {
  // Dialogs run with the whole display shown.
  DisplayRect shown = PresentedWindowRect();
  return DisplayArea{static_cast<float>(shown.x), static_cast<float>(shown.y), static_cast<float>(shown.x + shown.width),
                     static_cast<float>(shown.y + shown.height)};
}

namespace {

void BeginDialogAt(const char* caption, ImVec2 position, ImVec2 size) {
  ImGui::SetNextWindowPos(position);
  ImGui::SetNextWindowSize(size);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin(caption, nullptr, flags);
  ImGui::TextColored(ImVec4(0.55f, 0.75f, 1.0f, 1.0f), "%s", caption);
  ImGui::Separator();
}

}  // namespace

void BeginDialogWindow(const char* caption) {
  DisplayArea area = DisplayAreaRect();
  BeginDialogAt(caption, ImVec2(area.left, area.top), ImVec2(area.right - area.left, area.bottom - area.top));
}

void BeginWideDialogWindow(const char* caption) {
  const ImGuiViewport* window = ImGui::GetMainViewport();
  BeginDialogAt(caption, window->WorkPos, window->WorkSize);
}

int DialogButtons(const char* left, const char* right) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float height = ImGui::GetFrameHeight();
  float width = (ImGui::GetWindowWidth() - style.WindowPadding.x * 2 - style.ItemSpacing.x) / 2;
  ImGui::SetCursorPosY(ImGui::GetWindowHeight() - height - style.WindowPadding.y);
  int clicked = -1;
  if (ImGui::Button(left, ImVec2(width, height))) clicked = 0;
  if (right) {
    ImGui::SameLine();
    if (ImGui::Button(right, ImVec2(width, height))) clicked = 1;
  }
  return clicked;
}

void EndDialogWindow() { ImGui::End(); }

void DrawDialogs() {
  for (size_t i = 0; i < dialogStack.size(); i++) {
    // A dialog beneath another stays as it was, only inert.
    bool beneath = i + 1 < dialogStack.size();
    if (beneath) {
      ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
      ImGui::BeginDisabled();
    }
    if (dialogStack[i]->draw) dialogStack[i]->draw();
    if (beneath) {
      ImGui::EndDisabled();
      ImGui::PopStyleVar();
    }
  }
}
