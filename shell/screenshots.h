// F12: the running game's picture at its own resolution, as a PNG in the
// user's pictures folder ("Tavrix" inside `xdg-user-dir PICTURES`, else
// ~/Pictures), named "<stem>-YYYYMMDD-HHMMSS.png".
#pragma once

#include <ctime>
#include <string>

// The pictures folder, ending with "/".
std::string PicturesFolder();
// "<stem>-YYYYMMDD-HHMMSS.png" in local time.
std::string ScreenshotFileName(const std::string& stem, std::time_t when);

// The picture of the running game: the one on screen, or while paused the
// one the pause covers (KeepPausedPicture). Writes it and shows the path as
// a notice, or reports the failure. Nothing while no game runs.
void TakeScreenshot();
// Keeps the picture on screen now, before the pause screen covers it.
void KeepPausedPicture();
