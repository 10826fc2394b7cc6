// The look of the menu bar and the dialogs: a font sized to the window's
// scale and opaque windows.
#pragma once

// Call once the window exists, before the first present.
void SetUpShellStyle();
// The font follows the window: 6 window pixels a display pixel of the whole
// display as the window shows it (ImGui's own 13-pixel font below that),
// and the menu bar with it. Called when the window's size changes.
void FitShellFontToWindow();
