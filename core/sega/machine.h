// The Game Gear / Master System machine as a whole: its blocks, the values
// of the running game, the reset and the 262 lines of a frame.
#pragma once

#include <cstdint>
#include <string>

constexpr int kLineCycles = 228;
constexpr int kFrameLines = 262;
constexpr int kFrameCycles = kLineCycles * kFrameLines;  // 59736
constexpr int kZ80ClockHz = 3580000;
constexpr int kSampleRate = 44100;
constexpr int kFramesPerSecond = 60;

// Values of the running game.
extern uint32_t romCrc;
extern int32_t viewWidth, viewHeight;  // 160 x 144 Game Gear, 256 x 192 Master System
extern int32_t viewLeft, viewTop;      // picture position inside the 256 x 192 VDP screen
extern int32_t currentLine;            // the video line being executed, 0 to 261
extern int32_t cyclesLeft;             // frame cycles left after the current line
extern std::string segaGameTitle;      // the name the window shows, "" for an unlisted image
extern std::string segaSaveStem;       // stem of the save files of the running game

// Power-on state of the VDP, memory map, processor and link port. Cartridge
// RAM is battery backed and survives it.
void ResetSegaMachine();

bool SegaMachineAllocate();  // the machine's blocks, zero-filled
void SegaMachineFree();      // every block, RomImage included
// With RomImage and romSize set: CRC, banks, geometry and colours for
// isGameGear, the game's name and save stem as given, the port handlers.
void SegaPrepareGame(const std::string& title, const std::string& saveStem);
void SegaEmulateFrame();     // the 262 lines of one frame
