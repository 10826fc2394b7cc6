// The one face of both machines. Every front end (the desktop program, the
// headless runs, the libretro core), every test, benchmark and fuzz target
// starts and runs a game through a MachineFace and nothing else: load an
// image, run frames with the pad bits into a picture buffer and a sound sink
// of the caller's, save and load the state as bytes, read and write the
// battery bytes. There is one instance of each machine; a face is the table
// of functions over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Console : uint8_t { GameGear, MasterSystem, GameBoy };

// Which Game Boy the machine is for a game (the Sega machines ignore it).
enum class GbModel : uint8_t { Automatic, Monochrome, Color };

// A byte a game sends out: the Game Boy's serial port, the Sega homebrew
// debug console.
using ByteSink = void (*)(uint8_t byte);

// Choices of the player that change what a machine shows or plays but are
// no part of the console's state (never saved with it).
struct MachineOptions {
  bool noSpriteLimit = false;  // draw every sprite of a line, not only the console's 10 (8 on the Sega VDP)
  uint32_t mutedChannels = 0;  // bit n: sound channel n silent (Game Boy 0-3; sound generator 0-3)
  // The four shades of a monochrome Game Boy picture, lightest first, as
  // 0xRRGGBB; all zero: the machine's own greys.
  uint32_t monoShades[4] = {0, 0, 0, 0};
};

// What a machine starts from. The machine copies the image and the battery
// bytes: the caller keeps its own.
struct GameImage {
  Console console = Console::GameBoy;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  const uint8_t* battery = nullptr;  // the battery file as read; may be empty
  size_t batteryBytes = 0;
  // Host wall-clock seconds (Unix time) at the start: a cartridge clock
  // moves on by the time since its battery file was written, as a battery
  // clock would have. The machine never reads the host clock itself.
  int64_t hostSeconds = 0;
  GbModel model = GbModel::Automatic;
  ByteSink byteOut = nullptr;  // nullptr: the bytes go nowhere
  MachineOptions options;
};

// Where a frame's picture goes: RGB565 pixels (red in bits 15-11), pixel
// (x, y) of the console picture at pixels + y * pitch bytes + 2 * x. A frame
// run with pixels == nullptr draws nothing (frame skip) and behaves
// otherwise exactly as one that draws.
struct PictureBuffer {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
};

// Where a frame's sound goes: `bytes` bytes of 8-bit unsigned samples,
// `channels` (1 or 2) interleaved. With samples == nullptr the chips run on
// and their output is dropped.
struct SoundSink {
  uint8_t* samples = nullptr;
  int32_t bytes = 0;
  int32_t channels = 1;
};

struct PictureSize {
  int32_t width = 160;
  int32_t height = 144;
};

// The link cable as a machine sees it. A machine with a cable runs each
// frame in slices of emulated time (a line of the Game Boy, 16 lines of the
// Game Gear); at the end of every slice k it hands over what it put on the
// cable's lines during the slice and waits for what the partner put on its
// own in slice k - lagSlices + 1, which it takes at the start of slice k + 1.
// So each side sees the other's lines lagSlices late, the same on every run
// however the two programs are scheduled.
constexpr size_t kLinkSliceBytes = 240;  // the most one slice carries
struct LinkCable {
  // `in` has room for kLinkSliceBytes. False: the partner has gone (the
  // cable is pulled; the machine plays on alone).
  bool (*exchange)(const uint8_t* out, size_t outBytes, uint8_t* in, size_t* inBytes);
  // The partner's bytes make no sense: the cable is pulled with `why`.
  void (*refuse)(const char* why);
  int32_t lagSlices = 1;  // 1: the partner's slice comes with the next one
};

struct MachineFace {
  // Starts the game; false (with a reason in *error) when the image cannot
  // run on this machine or its memory cannot be had. A running game ends first.
  bool (*load)(const GameImage& game, std::string* error);
  // Power-on state; the battery-backed cartridge RAM and the image stay.
  void (*reset)();
  // The player's choices from the next frame on.
  void (*setOptions)(const MachineOptions& options);
  // One frame with `pad` (PadBits order) on the console's buttons.
  void (*runFrame)(uint32_t pad, const PictureBuffer& picture, const SoundSink& sound);
  // The whole state as the slot files hold it, and back; a refused state
  // leaves the machine as it was (false, the reason in *error when given).
  void (*saveState)(std::vector<uint8_t>* state);
  bool (*loadState)(const uint8_t* state, size_t bytes, std::string* error);
  // The largest state this game can save (for front ends that need a fixed size).
  size_t (*largestState)();
  // The battery file's bytes (batteryBytes() of them, 0: the cartridge keeps
  // none); readBattery is false when the game has nothing worth keeping yet.
  size_t (*batteryBytes)();
  bool (*readBattery)(uint8_t* battery);
  // Battery bytes as a file holds them; a short file fills only its length.
  void (*writeBattery)(const uint8_t* battery, size_t bytes, int64_t hostSeconds);
  // The running game's name as the window shows it ("" when unknown), and
  // the stem of its save files ("<stem>.sav", "<stem>.sv0" ...).
  const std::string& (*title)();
  const std::string& (*saveStem)();
  PictureSize (*pictureSize)();
  // Frames run since the game was loaded or reset (a state brings its own).
  uint32_t (*frameNumber)();
  // Gives back everything the game holds.
  void (*end)();
  // The link cable plugged in (nullptr: pulled out; the ports then behave as
  // with nobody at the other end). A loaded game starts with none.
  void (*attachLink)(const LinkCable* cable);
  // Room for the debugger: a run of a given number of cycles, and a frame
  // that a hook stops inside, come here as members.
};

// The face for a console; the Game Gear and the Master System share one
// machine, told apart by GameImage::console.
const MachineFace& FaceFor(Console console);
