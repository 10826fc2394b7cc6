// What the shell asks of the desktop window beyond the platform layer: its
// icon, and whether it is on a display anyone can see.
#pragma once

void SetProgramIcon();
// False when SDL fell back to a video driver without a screen (no X or
// Wayland display): the window would run where nobody can see or close it.
bool WindowIsOnADisplay();
