#include "shell/menu_bar.h"

#include <imgui.h>

#include "host/app_state.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "shell/commands.h"

MenuState menu;

namespace {

const MenuEntry kFileEntries[] = {
    {"Open", CmdOpen, false},          {"Pause / Resume", CmdPauseResume, true},
    {"Quit Game", CmdQuitGame, true},  {"Reset Game", CmdResetGame, true},
    {"About", CmdAbout, false},        {"Exit", CmdExit, false},
    {nullptr, 0, false},
};
const MenuEntry kOptionsEntries[] = {
    {"Settings", CmdSettings, false},
    {"Define Keys", CmdDefineKeys, false},
    {nullptr, 0, false},
};

int EntryCount(MenuPopup popup) {
  int count = 0;
  for (const MenuEntry* e = MenuEntries(popup); e && e->text; e++) count++;
  return count;
}

void Choose(MenuPopup popup, int index) {
  uint32_t command = MenuEntries(popup)[index].command;
  CloseMenu();
  PostAppMessage(Message{0, MsgCommand, command, 0});
}

// A pop-up opened by the mouse during play pauses the game, as the handheld
// did when a menu took the screen.
void PauseForMenu() {
  if (gameRunning && !paused) PostAppMessage(Message{0, MsgCommand, CmdPauseResume, 0});
}

}  // namespace

const MenuEntry* MenuEntries(MenuPopup popup) {
  switch (popup) {
    case MenuFile: return kFileEntries;
    case MenuOptions: return kOptionsEntries;
    default: return nullptr;
  }
}

void OpenMenu(MenuPopup popup) {
  menu.open = popup;
  menu.cursor = 0;
}

void CloseMenu() { menu.open = MenuClosed; }
bool MenuOpen() { return menu.open != MenuClosed; }

void MenuKey(uint32_t key) {
  if (!MenuOpen()) return;
  int count = EntryCount(menu.open);
  switch (key) {
    case VkUp: menu.cursor = (menu.cursor + count - 1) % count; break;
    case VkDown: menu.cursor = (menu.cursor + 1) % count; break;
    case VkLeft:
    case VkRight: OpenMenu(menu.open == MenuFile ? MenuOptions : MenuFile); break;
    case VkReturn: Choose(menu.open, menu.cursor); break;
    case VkF1: menu.open == MenuFile ? CloseMenu() : OpenMenu(MenuFile); break;
    case VkF2: menu.open == MenuOptions ? CloseMenu() : OpenMenu(MenuOptions); break;
    case VkEscape: CloseMenu(); break;
    default: break;
  }
}

namespace {
int menuBarPixels = 20;
}  // namespace

int MenuBarPixels() { return menuBarPixels; }
void SetMenuBarPixels(int pixels) { menuBarPixels = pixels; }

void DrawMenuBar(bool enabled) {
  ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 padding = style.FramePadding;
  style.FramePadding.y = (MenuBarPixels() - ImGui::GetFontSize()) / 2;
  ImVec2 popupAt[3] = {};
  if (!enabled) ImGui::BeginDisabled();
  if (ImGui::BeginMainMenuBar()) {
    const struct {
      const char* title;
      MenuPopup popup;
    } titles[] = {{"File", MenuFile}, {"Options", MenuOptions}};
    for (const auto& t : titles) {
      popupAt[t.popup] = ImVec2(ImGui::GetCursorScreenPos().x, static_cast<float>(MenuBarPixels()));
      if (ImGui::MenuItem(t.title, nullptr, menu.open == t.popup)) {
        if (menu.open == t.popup) {
          CloseMenu();
        } else {
          OpenMenu(t.popup);
          PauseForMenu();
        }
      }
    }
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
    const MenuEntry* entries = MenuEntries(menu.open);
    MenuPopup shown = menu.open;
    for (int i = 0; entries[i].text; i++) {
      bool inert = entries[i].needsGame && !gameRunning;
      if (inert) ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
      bool clicked = ImGui::Selectable(entries[i].text, menu.cursor == i);
      if (inert) ImGui::PopStyleColor();
      if (ImGui::IsItemHovered() && ImGui::GetIO().MouseDelta.x + ImGui::GetIO().MouseDelta.y != 0) menu.cursor = i;
      if (clicked && menu.open == shown) Choose(shown, i);
    }
  }
  bool overMenu = ImGui::IsWindowHovered();
  ImGui::End();
  // A click anywhere but the pop-up and the bar closes the pop-up.
  if (ImGui::IsMouseClicked(0) && !overMenu && ImGui::GetIO().MousePos.y >= MenuBarPixels()) CloseMenu();
}
