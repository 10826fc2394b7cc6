// One frame as the player sees it, with the rewind history and run-ahead:
// played forward, the frame runs (and with run-ahead N, N more frames run
// from a saved state to draw the picture, then the state comes back, so a
// press shows N frames sooner and the sound is the kept frame's); held on
// the rewind key, the machine goes back one frame for each frame shown, the
// earlier frame's picture drawn and no sound made.
#pragma once

#include <cstdint>

#include "core/machine_face.h"
#include "host/rewind/rewind_history.h"

// The rewind key, held (set by the window's keys and the headless script).
extern bool rewindKeyHeld;

// The history starts again from the machine's state now: at the start of a
// game, after a state is loaded and after a reset; with rewind off it is
// let go. Takes the length from settings.rewindSeconds.
void RestartRewindHistory(const MachineFace& face);
// Runs one shown frame with `pad`; false when it made no sound (a rewind
// step: the caller hands out silence).
bool RunShownFrame(const MachineFace& face, uint32_t pad, const PictureBuffer& picture, const SoundSink& sound);
// Frames back from the newest frame played forward, while rewinding.
int32_t RewoundFrames();
const RewindHistory& GameRewindHistory();
// At the game's end: the history is let go, its frames and bytes kept for
// the --stats line.
void EndRewindHistory();
size_t LastRewindFrames();
size_t LastRewindBytes();
