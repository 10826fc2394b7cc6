// What the sound and video libraries print themselves (ALSA, Mesa, SDL's own
// log) reaches the terminal only when the player asks for it (--verbose):
// around the calls that set those libraries up, standard error is pointed
// away and put back after.
#pragma once

void ShowLibraryMessages(bool shown);
// Returns what EndLibraryHush needs to put standard error back.
int BeginLibraryHush();
void EndLibraryHush(int saved);
