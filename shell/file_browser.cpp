/*
 * Runs a modal folder browser whose state sits in one global, fileBrowser, shared by drawing,
 * keyboard handling and navigation. Rows form a single index space, folders first and files after,
 * which RowCount, RowIsFolder and RowName translate. Keys and clicks change the selection or reach
 * ActivateRow, which either moves to another folder through BrowseTo or ends the dialog through
 * EndWithPath. RunFileBrowser has to set callerPath and fill the listing before RunModal starts,
 * and it clears both afterwards.
 */
#include "shell/file_browser.h"

#include <imgui.h>

#include <cctype>

#include "platform/clock.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/modal_dialog.h"

FileBrowserState fileBrowser;

namespace {

ModalDialog dialog;
std::string* callerPath = nullptr;

constexpr uint32_t kTypeAheadMs = 1000;
constexpr int kPageRows = 10;

int FolderCount() { return static_cast<int>(fileBrowser.listing.folders.size()); }

void EndWithPath(const std::string& path) {
  if (callerPath) *callerPath = path;
  EndModal(&dialog, kDialogOk);
}

// Done: a file row or no row ends the dialog; a folder row is opened.
void Done() {
  int row = fileBrowser.selected;
  if (row < 0 || row >= RowCount()) {
    EndWithPath(WithTrailingSlash(fileBrowser.folder));
  } else if (RowIsFolder(row)) {
    ActivateRow(row);
  } else {
    EndWithPath(WithTrailingSlash(fileBrowser.folder) + RowName(row));
  }
}

// The key as a character of a name, or 0.
char TypedCharacter(uint32_t key) {
  // The virtual-key codes of digits and letters equal their ASCII codes, so 0x41 becomes 'A'.
  // Letters therefore arrive in capitals, which is why the matching ignores case.
  if ((key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A)) return static_cast<char>(key);
  switch (key) {
    case VkSpace: return ' ';
    case 0xBD: return '-';
    case 0xBE: return '.';
    default: return 0;
  }
}

bool StartsWithIgnoringCase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++) {
    // The casts matter: std::tolower is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// Selects the first row whose name begins with what was typed; typing the
// same first letter again steps through the rows that begin with it.
void TypeAhead(char c) {
  uint32_t now = TickCount();
  if (now - fileBrowser.lastTypedAt > kTypeAheadMs) fileBrowser.typed.clear();
  fileBrowser.lastTypedAt = now;
  bool repeatLetter = fileBrowser.typed.size() == 1 &&
                      std::tolower(static_cast<unsigned char>(fileBrowser.typed[0])) ==
                          std::tolower(static_cast<unsigned char>(c));
  // A repeated first letter is not appended, so typed stays "G" and the search goes on below the
  // selection. A different letter narrows the search: "G" then "O" looks for "GO" from row 0.
  if (!repeatLetter) fileBrowser.typed += c;
  int rows = RowCount();
  int from = repeatLetter && fileBrowser.selected >= 0 ? fileBrowser.selected + 1 : 0;
  for (int i = 0; i < rows; i++) {
    // Wraps past the last row: with 5 rows and a start of 4 the order is 4, 0, 1, 2, 3. If nothing
    // matches, the selection stays where it was.
    int row = (from + i) % rows;
    if (StartsWithIgnoringCase(RowName(row), fileBrowser.typed)) {
      fileBrowser.selected = row;
      return;
    }
  }
}

void MoveSelection(int by) {
  int rows = RowCount();
  if (rows == 0) return;
  // The clamp on the next line lets Home and End pass minus or plus RowCount(). With nothing
  // selected, any move picks row 0.
  int row = fileBrowser.selected < 0 ? 0 : fileBrowser.selected + by;
  fileBrowser.selected = row < 0 ? 0 : (row >= rows ? rows - 1 : row);
}

void Draw() {
  BeginDialogWindow("Open File");
  ImGui::TextUnformatted(FolderLabel(fileBrowser.folder).c_str());
  const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
  float height = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() - 4;
  // Remembered here and acted on after the table is closed, since ActivateRow can replace the
  // listing that the row loop is still reading.
  int activate = -1;
  if (ImGui::BeginTable("files", 3, flags, ImVec2(0, height))) {
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Size", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("1023.10K").x);
    ImGui::TableSetupColumn("Date", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("0000/00/00 00:00:00").x);
    ImGui::TableHeadersRow();
    for (int row = 0; row < RowCount(); row++) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      bool folder = RowIsFolder(row);
      // ImGui hides what follows "##" but counts it in the widget's ID, so the row number keeps
      // identical labels apart.
      std::string label = (folder ? "[" + RowName(row) + "]" : RowName(row)) + "##" + std::to_string(row);
      bool selected = fileBrowser.selected == row;
      if (ImGui::Selectable(label.c_str(), selected,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
        fileBrowser.selected = row;
        if (ImGui::IsMouseDoubleClicked(0)) activate = row;
      }
      if (selected && !ImGui::IsItemVisible()) ImGui::SetScrollHereY();
      if (!folder) {
        const FileEntry& file = fileBrowser.listing.files[row - FolderCount()];
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(SizeText(file.size).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(DateText(file.writeTime).c_str());
      }
    }
    ImGui::EndTable();
  }
  int clicked = DialogButtons("Done", "Cancel");
  EndDialogWindow();
  if (activate >= 0) ActivateRow(activate);
  if (clicked == 0) Done();
  if (clicked == 1) EndModal(&dialog, kDialogCancel);
}

}  // namespace

int RowCount() { return FolderCount() + static_cast<int>(fileBrowser.listing.files.size()); }
bool RowIsFolder(int row) { return row < FolderCount(); }

// Callers keep row within 0 to RowCount() - 1. With 3 folders, row 5 is files[2]. The reference
// points into the listing, so it ends when BrowseTo replaces that.
const std::string& RowName(int row) {
  return RowIsFolder(row) ? fileBrowser.listing.folders[row] : fileBrowser.listing.files[row - FolderCount()].name;
}

void BrowseTo(const std::string& folder) {
  fileBrowser.folder = folder.empty() ? "/" : folder;
  fileBrowser.listing = ListFolder(fileBrowser.folder);
  fileBrowser.selected = -1;
  fileBrowser.typed.clear();
}

void ActivateRow(int row) {
  // Enter with no selection passes -1 and does nothing here, unlike Done, which then returns the
  // shown folder.
  if (row < 0 || row >= RowCount()) return;
  if (!RowIsFolder(row)) {
    EndWithPath(WithTrailingSlash(fileBrowser.folder) + RowName(row));
  } else if (RowName(row) == "..") {
    BrowseTo(UpOneLevel(fileBrowser.folder));
  } else {
    BrowseTo(WithTrailingSlash(fileBrowser.folder) + RowName(row));
  }
}

void FileBrowserKey(uint32_t key, bool) {
  switch (key) {
    case VkUp: MoveSelection(-1); return;
    case VkDown: MoveSelection(1); return;
    case 0x21: MoveSelection(-kPageRows); return;  // Page Up
    case 0x22: MoveSelection(kPageRows); return;   // Page Down
    case 0x24: MoveSelection(-RowCount()); return; // Home
    case 0x23: MoveSelection(RowCount()); return;  // End
    case VkReturn: ActivateRow(fileBrowser.selected); return;
    case VkBack:
      if (fileBrowser.folder != "/") BrowseTo(UpOneLevel(fileBrowser.folder));
      return;
    case VkF1: Done(); return;
    case VkF2:
    case VkEscape: EndModal(&dialog, kDialogCancel); return;
    default: break;
  }
  if (char c = TypedCharacter(key)) TypeAhead(c);
}

int RunFileBrowser(std::string* path) {
  // EndWithPath writes through this pointer while RunModal is running, so the caller's string has
  // to live until then.
  callerPath = path;
  BrowseTo(*path);
  dialog.onKey = FileBrowserKey;
  dialog.draw = Draw;
  int result = RunModal(&dialog, kDialogCancel);
  fileBrowser.listing = FolderListing{};
  callerPath = nullptr;
  return result;
}
