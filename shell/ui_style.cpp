/*
 * Sets the ImGui colours and corners once, then picks a font size from the window scale and
 * rebuilds the font atlas when that size changes. The menu bar's height is derived from the same
 * size, so text and bar change together.
 */
#include "shell/ui_style.h"

#include <imgui.h>

#include <filesystem>

#include "platform/display.h"
#include "shell/menu_bar.h"

namespace {

// Debian's fonts-dejavu-core; ImGui's own font when it is not installed.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

namespace {

float fontSize = 0;  // of the font loaded now

}  // namespace

void SetUpShellStyle() {
  if (!ImGui::GetCurrentContext()) return;
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  style.WindowRounding = 0;
  style.FrameRounding = 2;
  // No real size equals 0, so the call below loads a font even if one was loaded before.
  fontSize = 0;
  FitShellFontToWindow();
}

void FitShellFontToWindow() {
  if (!ImGui::GetCurrentContext()) return;
  float size = 6.0f * static_cast<float>(DisplayWindowScale());
  std::error_code error;
  // A scale of 3 gives 18 and uses the font file; a scale of 2 gives 12 and falls back to 13.
  const bool ownFont = size > 13 && std::filesystem::exists(kFontPath, error);
  if (!ownFont) size = 13;  // ImGui's own font
  // Size alone identifies the font, since 13 always means ImGui's own and anything larger the
  // file.
  if (size == fontSize) return;
  fontSize = size;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  if (ownFont) {
    io.Fonts->AddFontFromFileTTF(kFontPath, size);
  } else {
    io.Fonts->AddFontDefault();
  }
  ReloadOverlayFonts();
  SetMenuBarPixels(static_cast<int>(size) + 8);
  SetMenuBarHeight(MenuBarPixels());
}
