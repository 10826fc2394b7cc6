/*
 * Writes the game picture to a PNG whose folder comes from the desktop's own setting and whose
 * name comes from the save stem and the local time. TakeScreenshot takes the picture first, then
 * settles a free path, makes the folder and writes. While the game is paused it uses the copy that
 * KeepPausedPicture stored, so that call has to come before the pause screen is drawn.
 */
#include "shell/screenshots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/app_state.h"
#include "host/launch.h"
#include "host/notices.h"
#include "platform/folders.h"
#include "shell/headless_run.h"

namespace {

PictureShot pausedPicture;
// False until a capture succeeds, and again after one fails, so an outdated pausedPicture is not
// written.
bool havePausedPicture = false;

// The first line `xdg-user-dir PICTURES` prints; "" when it cannot run.
std::string AskXdgPicturesFolder() {
  FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (!pipe) return "";
  char line[4096];
  std::string folder;
  if (std::fgets(line, sizeof line, pipe)) folder = line;
  pclose(pipe);
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  return folder;
}

}  // namespace

std::string PicturesFolder() {
  std::string folder = AskXdgPicturesFolder();
  // xdg-user-dir answers $HOME when no pictures folder is set up.
  const char* home = std::getenv("HOME");
  std::string homeFolder = home && home[0] == '/' ? home : "";
  // An answer that is empty, relative or the home folder itself is replaced: with HOME at
  // /home/user, both "/home/user" and "/home/user/" become "/home/user/Pictures".
  if (folder.empty() || folder[0] != '/' || folder == homeFolder || folder == homeFolder + "/")
    folder = homeFolder + "/Pictures";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string ScreenshotFileName(const std::string& stem, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stem + "-" + stamp + ".png";
}

void KeepPausedPicture() { havePausedPicture = CapturePicture(&pausedPicture); }

void TakeScreenshot() {
  const std::string stem = RunningSaveStem();
  if (stem.empty()) return;
  PictureShot shot;
  // The comma expression copies the kept picture and then yields its flag as the result.
  bool captured = paused ? (shot = pausedPicture, havePausedPicture) : CapturePicture(&shot);
  if (!captured) return;
  const std::string folder = PicturesFolder() + "Tavrix/";
  const std::string name = ScreenshotFileName(stem, std::time(nullptr));
  std::string path = folder + name;
  // Two shots in one second: the second gets a number rather than
  // replacing the first.
  std::error_code error;
  // Dropping the last four characters removes ".png", so the number goes before the extension:
  // "-2.png", then "-3.png", until a name is free.
  for (int n = 2; std::filesystem::exists(path, error); n++)
    path = folder + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png";
  // The path is already settled here, so either failure message can name the file.
  if (!MakeFolders(folder)) {
    ReportFailure("Cannot write the screenshot " + path + ": the folder " + folder + " cannot be made");
    return;
  }
  std::string reason;
  if (!WritePng(path, shot, &reason)) {
    ReportFailure("Cannot write the screenshot " + path + ": " + reason);
    return;
  }
  ShowNotice("Screenshot: " + path);
}
