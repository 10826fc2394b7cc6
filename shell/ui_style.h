// The look of the menu bar and the dialogs: a font sized to the window's
// scale and opaque windows.
#pragma once

// Call once the window exists, before the first present.
void SetUpShellStyle();
