// The "Open File" dialog: the folders and ROM images of one folder, walked
// up and down from the keyboard (or the mouse), returning the chosen file.
#pragma once

#include <cstdint>
#include <string>

#include "shell/file_list.h"

struct FileBrowserState {
  std::string folder;     // the folder shown
  FolderListing listing;  // rows: the folders, then the files
  int selected = -1;      // row, -1 for none
  std::string typed;      // type-ahead: the name typed so far
  uint32_t lastTypedAt = 0;
};
extern FileBrowserState fileBrowser;

// Runs the dialog on `path` (a folder, "/" ended or not). On Done the path
// names the chosen file, or the shown folder ending in "/" when no row was
// selected, and kDialogOk is returned; on Cancel the path is unchanged.
int RunFileBrowser(std::string* path);

// The dialog's parts, for the tests.
void BrowseTo(const std::string& folder);
int RowCount();
bool RowIsFolder(int row);
const std::string& RowName(int row);
void FileBrowserKey(uint32_t virtualKey, bool repeat);
void ActivateRow(int row);
