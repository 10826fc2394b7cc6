// On-screen notices: one short line shown over the picture for about two
// seconds (a state saved, a slot chosen, a file that could not be written).
// Anything may post one; the window draws the current one, the headless run
// has no screen and shows none.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kNoticeMilliseconds = 2000;

// Replaces the current notice; it shows from now for kNoticeMilliseconds.
void ShowNotice(const std::string& text);
// A failure the player must hear of: shown on screen and written to standard
// error as one line.
void ReportFailure(const std::string& text);

// The notice to draw at tick count `now`, or empty once it has run out.
std::string CurrentNotice(uint32_t now);
void ClearNotice();
