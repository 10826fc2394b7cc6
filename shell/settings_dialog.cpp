#include "shell/settings_dialog.h"

#include <imgui.h>

#include <algorithm>

#include "host/loops/game_run.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/modal_dialog.h"
#include "shell/settings_store.h"

SettingsDialogState settingsDialog;

namespace {

constexpr uint32_t kTabKey = 0x09, kPageUpKey = 0x21, kPageDownKey = 0x22;
constexpr uint32_t kVolumeStep = 5;
constexpr int kRewindStep = 10, kShortestRewind = 10, kLongestRewind = 300;

enum ItemKind { Box, Choice, Volume, ChannelBox, Shade, Seconds };

// One line of a page: a box over a 0/1 field, a choice among `choices`, the
// volume, a channel's box (bit `index` of a mute mask: ticked = heard), one
// of the player's own four shades, or the rewind's length in seconds.
struct Item {
  ItemKind kind;
  const char* text;
  uint32_t Settings::*field = nullptr;
  const char* const* choices = nullptr;
  uint32_t choiceCount = 0;
  int index = 0;
};

const char* const kModels[] = {"Automatic", "Game Boy", "Game Boy Color"};
const char* const kPalettes[] = {"Grey", "Green, as the original screen", "My own four colours"};
const char* const kFilters[] = {"Sharp pixels", "Smooth scaling", "LCD grid (handhelds)"};
const char* const kRunAhead[] = {"Off", "1 frame", "2 frames", "3 frames", "4 frames"};

const Item kGeneral[] = {
    {Box, "Sound support", &Settings::useSound},      {Box, "Stereo", &Settings::stereo},
    {Box, "Throttle framerate", &Settings::throttle}, {Box, "Skip every other frame", &Settings::frameSkip},
    {Box, "Auto Load/Save", &Settings::autoLoad},     {Box, "Scale to fit", &Settings::scaleToFit},
};
const Item kVideo[] = {
    {Choice, "Picture", &Settings::pictureFilter, kFilters, 3},
    {Box, "Colour correction (Game Boy Color, Game Gear)", &Settings::colourCorrection},
    {Box, "No sprite limit", &Settings::noSpriteLimit},
};
const Item kSound[] = {
    {Volume, "Volume", &Settings::volume},
    {ChannelBox, "Game Boy: pulse 1", &Settings::mutedGameBoy, nullptr, 0, 0},
    {ChannelBox, "Game Boy: pulse 2", &Settings::mutedGameBoy, nullptr, 0, 1},
    {ChannelBox, "Game Boy: wave", &Settings::mutedGameBoy, nullptr, 0, 2},
    {ChannelBox, "Game Boy: noise", &Settings::mutedGameBoy, nullptr, 0, 3},
    {ChannelBox, "Sega: tone 1", &Settings::mutedSoundGenerator, nullptr, 0, 0},
    {ChannelBox, "Sega: tone 2", &Settings::mutedSoundGenerator, nullptr, 0, 1},
    {ChannelBox, "Sega: tone 3", &Settings::mutedSoundGenerator, nullptr, 0, 2},
    {ChannelBox, "Sega: noise", &Settings::mutedSoundGenerator, nullptr, 0, 3},
};
const Item kGameBoy[] = {
    {Choice, "Model (for the next game started)", &Settings::gbModel, kModels, 3},
    {Choice, "Monochrome palette", &Settings::monoPalette, kPalettes, 3},
    {Shade, "Own colour 1 (lightest)", nullptr, nullptr, 0, 0},
    {Shade, "Own colour 2", nullptr, nullptr, 0, 1},
    {Shade, "Own colour 3", nullptr, nullptr, 0, 2},
    {Shade, "Own colour 4 (darkest)", nullptr, nullptr, 0, 3},
};

const Item kPlay[] = {
    {Box, "Rewind (hold Backspace)", &Settings::rewind},
    {Seconds, "Rewind length", &Settings::rewindSeconds},
    {Choice, "Run ahead", &Settings::runAhead, kRunAhead, 5},
};

struct Page {
  const char* name;
  const Item* items;
  int count;
};
const Page kPages[kSettingsPageCount] = {
    {"General", kGeneral, static_cast<int>(std::size(kGeneral))},
    {"Video", kVideo, static_cast<int>(std::size(kVideo))},
    {"Sound", kSound, static_cast<int>(std::size(kSound))},
    {"Game Boy", kGameBoy, static_cast<int>(std::size(kGameBoy))},
    {"Play", kPlay, static_cast<int>(std::size(kPlay))},
};

ModalDialog dialog;
// A page chosen by key is selected on the tab bar at the next drawing.
bool pageChosenByKey = false;

int DoneFocus() { return kPages[settingsDialog.page].count; }
int CancelFocus() { return DoneFocus() + 1; }

void Done() {
  const bool rewindChanged = settings.rewind != settingsDialog.edited.rewind ||
                             settings.rewindSeconds != settingsDialog.edited.rewindSeconds;
  settings = settingsDialog.edited;
  SaveSettings();
  // The running game hears and shows the new choices from its next frame.
  ApplyMachineOptions();
  if (rewindChanged) ApplyRewindSettings();
  EndModal(&dialog, kDialogOk);
}

void Step(const Item& item, int direction) {
  Settings& edited = settingsDialog.edited;
  switch (item.kind) {
    case Box: edited.*item.field ^= 1; break;
    case ChannelBox: edited.*item.field ^= 1u << item.index; break;
    case Choice:
      edited.*item.field = (edited.*item.field + item.choiceCount + (direction < 0 ? -1 : 1)) % item.choiceCount;
      break;
    case Volume: {
      int volume = static_cast<int>(edited.volume) + (direction < 0 ? -1 : 1) * static_cast<int>(kVolumeStep);
      edited.volume = static_cast<uint32_t>(std::clamp(volume, 0, 100));
      break;
    }
    case Seconds: {
      const int seconds = static_cast<int>(edited.*item.field) + (direction < 0 ? -kRewindStep : kRewindStep);
      edited.*item.field = static_cast<uint32_t>(std::clamp(seconds, kShortestRewind, kLongestRewind));
      break;
    }
    case Shade: break;  // the colour picker takes the mouse
  }
}

void ChangePage(int direction) {
  settingsDialog.page = (settingsDialog.page + kSettingsPageCount + direction) % kSettingsPageCount;
  settingsDialog.focus = 0;
  pageChosenByKey = true;
}

// The keyboard focus: a frame around the last item drawn.
void MarkFocus() {
  ImVec2 from = ImGui::GetItemRectMin(), to = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(from.x - 2, from.y - 2), ImVec2(to.x + 2, to.y + 2),
                                      ImGui::GetColorU32(ImGuiCol_NavHighlight), 0, 0, 2);
}

void DrawItem(const Item& item, int i) {
  Settings& edited = settingsDialog.edited;
  ImGui::PushID(i);
  switch (item.kind) {
    case Box: {
      bool on = edited.*item.field != 0;
      if (ImGui::Checkbox(item.text, &on)) edited.*item.field = on ? 1 : 0;
      break;
    }
    case ChannelBox: {
      bool heard = (edited.*item.field & (1u << item.index)) == 0;
      if (ImGui::Checkbox(item.text, &heard)) edited.*item.field ^= 1u << item.index;
      break;
    }
    case Choice: {
      int chosen = static_cast<int>(std::min(edited.*item.field, item.choiceCount - 1));
      ImGui::TextUnformatted(item.text);
      ImGui::SetNextItemWidth(-1);
      if (ImGui::Combo("##choice", &chosen, item.choices, static_cast<int>(item.choiceCount)))
        edited.*item.field = static_cast<uint32_t>(chosen);
      break;
    }
    case Volume: {
      int volume = static_cast<int>(edited.volume);
      ImGui::SetNextItemWidth(-1);
      if (ImGui::SliderInt("##volume", &volume, 0, 100, "Volume %d%%")) edited.volume = static_cast<uint32_t>(volume);
      break;
    }
    case Seconds: {
      int seconds = std::clamp(static_cast<int>(edited.*item.field), kShortestRewind, kLongestRewind);
      ImGui::SetNextItemWidth(-1);
      if (ImGui::SliderInt("##seconds", &seconds, kShortestRewind, kLongestRewind, "Rewind length %d s"))
        edited.*item.field = static_cast<uint32_t>(seconds);
      break;
    }
    case Shade: {
      const uint32_t shade = edited.monoShade[item.index];
      float colour[3] = {((shade >> 16) & 0xFF) / 255.0f, ((shade >> 8) & 0xFF) / 255.0f, (shade & 0xFF) / 255.0f};
      if (ImGui::ColorEdit3(item.text, colour, ImGuiColorEditFlags_NoInputs)) {
        uint32_t rgb = 0;
        for (float c : colour) rgb = rgb << 8 | static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
        edited.monoShade[item.index] = rgb;
      }
      break;
    }
  }
  if (ImGui::IsItemActivated() || ImGui::IsItemEdited()) settingsDialog.focus = i;
  if (settingsDialog.focus == i) MarkFocus();
  ImGui::PopID();
}

void Draw() {
  BeginDialogWindow("Settings");
  if (ImGui::BeginTabBar("pages")) {
    for (int p = 0; p < kSettingsPageCount; p++) {
      const ImGuiTabItemFlags flags = pageChosenByKey && settingsDialog.page == p ? ImGuiTabItemFlags_SetSelected : 0;
      if (ImGui::BeginTabItem(kPages[p].name, nullptr, flags)) {
        if (!pageChosenByKey && settingsDialog.page != p) {
          settingsDialog.page = p;
          settingsDialog.focus = 0;
        }
        ImGui::EndTabItem();
      }
    }
    pageChosenByKey = false;
    ImGui::EndTabBar();
  }
  const float buttons = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y;
  ImGui::BeginChild("items", ImVec2(0, ImGui::GetContentRegionAvail().y - buttons));
  const Page& page = kPages[settingsDialog.page];
  for (int i = 0; i < page.count; i++) {
    const Item& item = page.items[i];
    // The own colours matter only while they are the palette.
    const bool inert = item.kind == Shade && settingsDialog.edited.monoPalette != PaletteOwn;
    if (inert) ImGui::BeginDisabled();
    DrawItem(item, i);
    if (inert) ImGui::EndDisabled();
    if (settingsDialog.focus == i) ImGui::SetScrollHereY();
  }
  ImGui::EndChild();
  int clicked = DialogButtons(settingsDialog.focus == DoneFocus() ? "[ Done ]" : "Done",
                              settingsDialog.focus == CancelFocus() ? "[ Cancel ]" : "Cancel");
  if (clicked == 0) Done();
  if (clicked == 1) EndModal(&dialog, kDialogCancel);
  EndDialogWindow();
}

}  // namespace

const char* SettingsBoxText(int box) {
  return box >= 0 && box < static_cast<int>(std::size(kGeneral)) ? kGeneral[box].text : nullptr;
}

const char* SettingsPageName(int page) { return page >= 0 && page < kSettingsPageCount ? kPages[page].name : nullptr; }

int SettingsPageItems(int page) { return page >= 0 && page < kSettingsPageCount ? kPages[page].count : 0; }

void SettingsDialogKey(uint32_t key, bool) {
  int& focus = settingsDialog.focus;
  const int positions = CancelFocus() + 1;
  const Page& page = kPages[settingsDialog.page];
  switch (key) {
    case VkUp: focus = (focus + positions - 1) % positions; break;
    case VkDown: focus = (focus + 1) % positions; break;
    case VkLeft:
    case VkRight:
      if (focus >= DoneFocus()) {
        focus = focus == DoneFocus() ? CancelFocus() : DoneFocus();
      } else if (page.items[focus].kind == Choice || page.items[focus].kind == Volume ||
                 page.items[focus].kind == Seconds) {
        Step(page.items[focus], key == VkLeft ? -1 : 1);
      }
      break;
    case VkSpace:
    case VkReturn:
      if (focus < DoneFocus()) {
        Step(page.items[focus], 1);
      } else if (focus == DoneFocus()) {
        Done();
      } else {
        EndModal(&dialog, kDialogCancel);
      }
      break;
    case kTabKey:
    case kPageDownKey: ChangePage(1); break;
    case kPageUpKey: ChangePage(-1); break;
    case VkF1: Done(); break;  // the left soft key: "Done"
    case VkF2:
    case VkEscape: EndModal(&dialog, kDialogCancel); break;
    default: break;
  }
}

int RunSettingsDialog() {
  settingsDialog.edited = settings;
  settingsDialog.page = PageGeneral;
  settingsDialog.focus = 0;
  pageChosenByKey = true;
  dialog.onKey = SettingsDialogKey;
  dialog.draw = Draw;
  return RunModal(&dialog, kDialogCancel);
}
