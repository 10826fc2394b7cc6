// The Game Gear / Master System frame loop: one game run from loading the
// image to saving its state.
#pragma once

#include <string>

// Runs one game from the image at romPath until quitRequested.
void RunSegaGame(const std::string& romPath);

// Called after every frame, when the pad ports are up to date (tests,
// benchmarks and fuzzers end a run from here).
using SegaFrameHook = void (*)();
extern SegaFrameHook segaFrameHook;

extern int sampleChannels;  // 1 or 2: the sound output's channels
