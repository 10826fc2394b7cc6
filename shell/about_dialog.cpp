/*
 * Shows two modal boxes, About and Help, each driven by its own file-level ModalDialog. The Run
 * functions install a key callback and a draw callback, then pass the object to RunModal. The
 * button and the closing keys both end a box through EndModal on that same object, with result 0.
 * Since draw callbacks take no arguments, the help message reaches its box through a file-level
 * string.
 */
#include "shell/about_dialog.h"

#include <imgui.h>

#include "platform/keys.h"
#include "shell/artwork.h"
#include "shell/modal_dialog.h"
#include "shell/options.h"

namespace {

ModalDialog dialog;

// Measures with the current ImGui font and window, so call it between BeginDialogWindow and
// EndDialogWindow. A 100-wide text in a 300-wide window starts at x = 100.
void CentredText(const char* text) {
  float width = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) / 2);
  ImGui::TextUnformatted(text);
}

// The icon, one filled square per pixel.
void DrawIcon(float pixel) {
  const Bitmap& icon = IconBitmap();
  float size = icon.width * pixel;
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - size) / 2);
  // Draw lists take screen coordinates, while SetCursorPosX above is relative to the window.
  ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int y = 0; y < icon.height; y++) {
    for (int x = 0; x < icon.width; x++) {
      if (IconPixelTransparent(x, y)) continue;
      uint16_t p = icon.pixels[y * icon.width + x];
      // Widens RGB565 to 8 bits a channel by shifting, which leaves the low bits zero: 0xFFFF
      // becomes 248, 252, 248.
      ImU32 colour = IM_COL32((p >> 11) << 3, ((p >> 5) & 0x3F) << 2, (p & 0x1F) << 3, 255);
      draw->AddRectFilled(ImVec2(at.x + x * pixel, at.y + y * pixel),
                          ImVec2(at.x + (x + 1) * pixel, at.y + (y + 1) * pixel), colour);
    }
  }
  // Draw list shapes do not move the layout cursor; this reserves their area so the next text
  // lands below the icon.
  ImGui::Dummy(ImVec2(size, icon.height * pixel));
}

void Draw() {
  BeginDialogWindow("Tavrix");
  ImGui::Spacing();
  CentredText("Tavrix, a Game Gear, Master System");
  CentredText("and Game Boy emulator");
  CentredText("Korvane");
  CentredText("by the Tavrix developers");
  const std::string version = VersionText();
  CentredText(version.c_str());
  const std::string built = BuiltText();
  CentredText(built.c_str());
  ImGui::Spacing();
  DrawIcon(2);
  ImGui::Spacing();
  CentredText("For more info, visit");
  CentredText("the README (Help in the menu bar)");
  if (DialogButtons("Done", nullptr) == 0) EndModal(&dialog, 0);
  EndDialogWindow();
}

void Key(uint32_t key, bool) {
  // Done is the only entry; Enter and Escape close the box as well.
  if (key == VkF1 || key == VkReturn || key == VkEscape) EndModal(&dialog, 0);
}

}  // namespace

std::string BuiltText() { return "Built: " __DATE__; }

std::string VersionText() { return std::string("Version ") + ProgramVersion(); }

std::string HelpDialogText(const std::string& documentPath) {
  if (documentPath.empty()) return "No viewer could open the help, and its file, README.md, was not found beside the program.";
  return "No viewer could open the help (xdg-open is missing or failed). It is the file\n\n" + documentPath +
         "\n\nOpen it with any text viewer.";
}

namespace {

ModalDialog helpDialog;
std::string helpText;

void DrawHelp() {
  BeginDialogWindow("Help");
  // The "%s" keeps a percent sign in the path from being read as a format.
  ImGui::TextWrapped("%s", helpText.c_str());
  if (DialogButtons("Done", nullptr) == 0) EndModal(&helpDialog, 0);
  EndDialogWindow();
}

void HelpKey(uint32_t key, bool) {
  if (key == VkF1 || key == VkReturn || key == VkEscape) EndModal(&helpDialog, 0);
}

}  // namespace

void RunHelpDialog(const std::string& documentPath) {
  // Must be set before RunModal, as DrawHelp reads it.
  helpText = HelpDialogText(documentPath);
  helpDialog.onKey = HelpKey;
  helpDialog.draw = DrawHelp;
  RunModal(&helpDialog, 0);
}

void RunAboutDialog() {
  dialog.onKey = Key;
  dialog.draw = Draw;
  RunModal(&dialog, 0);
}
