#include "shell/menu_bar.h"

#include <imgui.h>

#include <algorithm>

#include "host/app_state.h"
#include "host/launch.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "shell/commands.h"
#include "shell/key_names.h"
#include "shell/recent_files.h"
#include "shell/save_slots.h"
#include "shell/window_proc.h"

MenuState menu;

namespace {

int menuBarPixels = 20;

std::string BoundKeyLabel(int binding) { return KeyLabel(keyBindings[binding].key & 0xFF); }

void Choose(MenuPopup popup, int index) {
  const std::vector<MenuEntry> entries = MenuEntries(popup);
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  uint32_t command = entries[index].command;
  if (command == CmdRecentMenu || command == CmdLinkMenu) {
    OpenMenu(command == CmdRecentMenu ? MenuRecent : MenuLink);
    return;
  }
  CloseMenu();
  // The game held behind the menu plays on once the command has run.
  if (command) {
    PostAppMessage(Message{0, MsgCommand, command, 0});
  } else {
    ReleaseGameAfterMenu();
  }
}

// The player closed the menu without choosing.
void DismissMenu() {
  CloseMenu();
  ReleaseGameAfterMenu();
}

}  // namespace

std::vector<MenuEntry> MenuEntries(MenuPopup popup) {
  const std::string slot = " (slot " + std::to_string(chosenSlot) + ")";
  switch (popup) {
    case MenuFile:
      return {
          {"Open", CmdOpen, false, ""},
          {"Recent", CmdRecentMenu, false, ">"},
          {"Pause / Resume", CmdPauseResume, true, BoundKeyLabel(BindPause)},
          {"Quit Game", CmdQuitGame, true, BoundKeyLabel(BindExit)},
          {"Reset Game", CmdResetGame, true, BoundKeyLabel(BindReset)},
          {"Save State" + slot, CmdSaveState, true, "F5"},
          {"Load State" + slot, CmdLoadState, true, "F8"},
          {"Previous Slot", CmdPreviousSlot, true, "F6"},
          {"Next Slot", CmdNextSlot, true, "F7"},
          {"Screenshot", CmdScreenshot, true, "F12"},
          {"Link", CmdLinkMenu, true, ">"},
          {"Full Screen", CmdFullScreen, false, "F11"},
          {"About", CmdAbout, false, ""},
          {"Exit", CmdExit, false, ""},
      };
    case MenuOptions:
      return {
          {"Settings", CmdSettings, false, ""},
          {"Define Keys", CmdDefineKeys, false, ""},
          {"Cheats", CmdCheats, true, ""},
          {"Debugger", CmdDebugger, true, "F10"},
      };
    case MenuLink:
      return {
          {"Wait for a Partner", CmdLinkWait, true, ""},
          {"Join a Partner", CmdLinkJoin, true, ""},
          {"Leave the Link", CmdLinkLeave, true, ""},
      };
    case MenuRecent: {
      std::vector<MenuEntry> entries;
      for (size_t i = 0; i < recentFiles.size(); i++)
        entries.push_back({RecentFileLabel(recentFiles[i]), static_cast<uint32_t>(CmdRecentFirst + i), false, ""});
      if (entries.empty()) entries.push_back({"(no games yet)", 0, false, ""});
      return entries;
    }
    default: return {};
  }
}

void OpenMenu(MenuPopup popup) {
  menu.open = popup;
  menu.cursor = 0;
  HoldGameForMenu();
}

void CloseMenu() { menu.open = MenuClosed; }
bool MenuOpen() { return menu.open != MenuClosed; }

void MenuKey(uint32_t key) {
  if (!MenuOpen()) return;
  int count = static_cast<int>(MenuEntries(menu.open).size());
  switch (key) {
    case VkUp: menu.cursor = (menu.cursor + count - 1) % count; break;
    case VkDown: menu.cursor = (menu.cursor + 1) % count; break;
    case VkLeft:
    case VkRight:
      if (menu.open == MenuRecent || menu.open == MenuLink) {
        const uint32_t back = menu.open == MenuRecent ? CmdRecentMenu : CmdLinkMenu;
        OpenMenu(MenuFile);
        const std::vector<MenuEntry> file = MenuEntries(MenuFile);
        for (int i = 0; i < static_cast<int>(file.size()); i++)
          if (file[i].command == back) menu.cursor = i;  // back on the entry it came from
      } else {
        OpenMenu(menu.open == MenuFile ? MenuOptions : MenuFile);
      }
      break;
    case VkReturn: Choose(menu.open, menu.cursor); break;
    case VkF1: menu.open == MenuFile ? DismissMenu() : OpenMenu(MenuFile); break;
    case VkF2: menu.open == MenuOptions ? DismissMenu() : OpenMenu(MenuOptions); break;
    case VkEscape: DismissMenu(); break;
    default: break;
  }
}

int MenuBarPixels() { return menuBarPixels; }
void SetMenuBarPixels(int pixels) { menuBarPixels = pixels; }

void DrawMenuBar(bool enabled) {
  ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 padding = style.FramePadding;
  style.FramePadding.y = (MenuBarPixels() - ImGui::GetFontSize()) / 2;
  ImVec2 popupAt[5] = {};
  if (!enabled) ImGui::BeginDisabled();
  if (ImGui::BeginMainMenuBar()) {
    const struct {
      const char* title;
      MenuPopup popup;
    } titles[] = {{"File", MenuFile}, {"Options", MenuOptions}};
    for (const auto& t : titles) {
      popupAt[t.popup] = ImVec2(ImGui::GetCursorScreenPos().x, static_cast<float>(MenuBarPixels()));
      bool shown = menu.open == t.popup || (t.popup == MenuFile && (menu.open == MenuRecent || menu.open == MenuLink));
      if (ImGui::MenuItem(t.title, nullptr, shown)) {
        shown ? DismissMenu() : OpenMenu(t.popup);
      }
    }
    popupAt[MenuRecent] = popupAt[MenuLink] = popupAt[MenuFile];
    if (ImGui::MenuItem("Help")) PostAppMessage(Message{0, MsgCommand, CmdHelp, 0});
    ImGui::EndMainMenuBar();
  }
  if (!enabled) ImGui::EndDisabled();
  style.FramePadding = padding;
  if (!enabled || !MenuOpen()) return;

  ImGui::SetNextWindowPos(popupAt[menu.open]);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("##menu", nullptr, flags)) {
    const std::vector<MenuEntry> entries = MenuEntries(menu.open);
    float keysWidth = 0;
    for (const MenuEntry& e : entries) keysWidth = std::max(keysWidth, ImGui::CalcTextSize(e.keys.c_str()).x);
    MenuPopup shown = menu.open;
    for (int i = 0; i < static_cast<int>(entries.size()); i++) {
      const MenuEntry& e = entries[i];
      bool inert = (e.needsGame && !gameRunning) || e.command == 0;
      ImGui::PushID(i);
      if (inert) ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
      float textWidth = ImGui::CalcTextSize(e.text.c_str()).x;
      bool clicked = ImGui::Selectable(e.text.c_str(), menu.cursor == i, 0,
                                       ImVec2(textWidth + keysWidth + 3 * ImGui::GetFontSize(), 0));
      bool hovered = ImGui::IsItemHovered();
      if (!e.keys.empty()) {
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - keysWidth);
        ImGui::TextDisabled("%s", e.keys.c_str());
      }
      if (inert) ImGui::PopStyleColor();
      ImGui::PopID();
      if (hovered && ImGui::GetIO().MouseDelta.x + ImGui::GetIO().MouseDelta.y != 0) menu.cursor = i;
      if (clicked && menu.open == shown) Choose(shown, i);
    }
  }
  bool overMenu = ImGui::IsWindowHovered();
  ImGui::End();
  // A click anywhere but the pop-up and the bar closes the pop-up.
  if (ImGui::IsMouseClicked(0) && !overMenu && ImGui::GetIO().MousePos.y >= MenuBarPixels()) DismissMenu();
}
