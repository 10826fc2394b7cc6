// Gives the program's window its icon.
#pragma once

void SetProgramIcon();
