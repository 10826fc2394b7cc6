#include "shell/ui_style.h"

#include <imgui.h>

#include <filesystem>

#include "platform/display.h"
#include "shell/menu_bar.h"

namespace {

// Debian's fonts-dejavu-core; ImGui's own font when it is not installed.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

void SetUpShellStyle() {
  if (!ImGui::GetCurrentContext()) return;
  ImGuiIO& io = ImGui::GetIO();
  float size = 6.0f * static_cast<float>(DisplayWindowScale());
  std::error_code error;
  if (size > 13 && std::filesystem::exists(kFontPath, error)) {
    io.Fonts->Clear();
    io.Fonts->AddFontFromFileTTF(kFontPath, size);
  } else {
    size = 13;  // ImGui's own font
  }
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  style.WindowRounding = 0;
  style.FrameRounding = 2;
  SetMenuBarPixels(static_cast<int>(size) + 8);
}
