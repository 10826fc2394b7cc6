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

// What a debugger hangs on a machine; both calls come from inside a frame.
// beforeInstruction: before each instruction the processor starts at `pc`
// (never while it is halted), with the registers as they stand then; it may
// read and change them and the memory through the face, and then returns
// true (false: nothing changed, the instruction goes on as fetched).
// portAccess: the same for a watched I/O port (the Sega machines). access: a watched byte
// was read or written by the instruction now running, or by the one just
// done (told before the next one starts). videoAccess: a watched byte of
// the Sega machines' video RAM reached through the VDP's data port by the
// instruction now running (nullptr: not wanted).
//
// A debugger that mostly lets the game run says so with the optional fields
// at the end, and the run loop then calls beforeInstruction only where
// there is something to look at: at an address marked in `stopsAt`, or at
// every instruction while *lookAtEvery is true (stepping, a trace, a watch
// hit waiting; stopsAt is read only while it is false). Both nullptr:
// every instruction. Before each access, portAccess or videoAccess call
// the machine writes to *accessBy the address of the instruction that made
// the access (nullptr: not told).
struct DebugHook {
  bool (*beforeInstruction)(uint16_t pc);
  void (*access)(uint16_t address, bool write);
  void (*portAccess)(uint8_t port, bool write);
  void (*videoAccess)(uint16_t address, bool write) = nullptr;
  const bool* stopsAt = nullptr;      // 65536 entries, the caller's to keep while set
  const bool* lookAtEvery = nullptr;  // may change from inside any of the calls
  uint16_t* accessBy = nullptr;
};

// Kinds of watch on a byte (MachineFace::setWatches).
constexpr uint8_t kWatchRead = 1, kWatchWrite = 2;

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

// Every machine's samples come at this rate, 44100 a second of each channel.
constexpr int kSampleRate = 44100;

// Where a frame's sound goes: `count` signed 16-bit samples, silence 0,
// `channels` (1 or 2) interleaved (a pair counts two). With samples ==
// nullptr the chips run on and their output is dropped.
struct SoundSink {
  int16_t* samples = nullptr;
  int32_t count = 0;
  int32_t channels = 1;
};

// A change a cheat code makes. A ROM read: the program reads `value` where
// the cartridge ROM holds `compare` at `address` (compare < 0: whatever it
// holds). A RAM write: `value` is written at `address` after every frame,
// into `bank` of banked RAM (the Game Boy's cartridge RAM at 0xA000 or work
// RAM at 0xD000; bank < 0: the bank mapped there).
struct CheatPatch {
  enum Kind : uint8_t { RomRead, RamWrite };
  Kind kind = RamWrite;
  uint16_t address = 0;
  uint8_t value = 0;
  int16_t compare = -1;
  int16_t bank = -1;
  bool operator==(const CheatPatch&) const = default;
};

// A block of the console's memory at its address as the console's programs
// see it (banks the processor sees one at a time are laid out above 0xFFFF),
// for front ends that show or search it.
enum class MemoryKind : uint8_t {
  Rom,           // read only
  WorkRam,       // the work RAM, its regions in address order
  CartridgeRam,  // the cartridge's RAM (battery-backed where the cartridge has a battery)
  VideoRam,
  Registers,     // sprite attributes, I/O registers and high RAM
};
struct MemoryRegion {
  const char* name = "";
  uint8_t* bytes = nullptr;
  size_t size = 0;
  uint32_t address = 0;
  MemoryKind kind = MemoryKind::WorkRam;
};
// Blocks of the video chips after the others, at these addresses for the
// debugger's viewers. The Sega VDP block is a copy made when the regions are
// asked for and after every frame (the chip keeps what its registers mean,
// not the bytes written): registers 0-10 as rebuilt from that, then the status byte as the
// next read gives it, the line counter, the line interrupt's pending flag
// (0 or 1) and the line being run (low byte, high byte).
constexpr uint32_t kSegaColourRamRegion = 0x24000, kSegaVdpRegion = 0x24040;
constexpr size_t kSegaVdpRegionBytes = 16;
constexpr uint32_t kGbVramBank1Region = 0x40000, kGbPaletteRamRegion = 0x42000;

struct PictureSize {
  int32_t width = 160;
  int32_t height = 144;
};

// The link cable as a machine sees it. A machine with a cable runs each
// frame in slices of emulated time (a line of the Game Boy, 16 lines of the
// Game Gear); at the end of every slice it sends what it put on the cable's
// lines during the slice, then takes the partner's slices in order, waiting
// for them, until it holds every one up to its own slice k - lag + 1. The
// lag is the machine's choice slice by slice (lagSlices, the most it may
// take, while the cable is idle; fewer while a transfer needs the partner
// sooner): as it depends only on what both sides did, each side sees the
// same partner slices at the same moment on every run, however the two
// programs are scheduled.
constexpr size_t kLinkSliceBytes = 240;  // the most one slice carries
struct LinkCable {
  // This side's slice. False: the partner has gone (the cable is pulled; the
  // machine plays on alone).
  bool (*send)(const uint8_t* out, size_t outBytes);
  // The partner's next slice, waited for; `in` has room for kLinkSliceBytes.
  // False: the partner has gone.
  bool (*receive)(uint8_t* in, size_t* inBytes);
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
  // The cheats in force from the next frame on, in place of those before
  // (none: every ROM byte as the image has it, no RAM written).
  void (*setCheats)(const CheatPatch* patches, size_t count);
  // The running game's memory, region by region; the pointers hold until
  // the game ends.
  std::vector<MemoryRegion> (*memoryRegions)();

  // ---- The debugger. Nothing here costs a running game anything until a
  // hook or a watch is set.
  // The hook (nullptr: none), called from inside the frames run after it.
  void (*setDebugHook)(const DebugHook* hook);
  // Watched bytes: kinds[a] holds kWatchRead / kWatchWrite for address a
  // (65536 entries, the caller's to keep while set); nullptr: none. They
  // stay through a reset and a state load.
  void (*setWatches)(const uint8_t* kinds);
  // The processor's registers by name ("A", "HL", "PC" ...), upper case,
  // and their widths in bits.
  size_t (*registerCount)();
  const char* (*registerName)(size_t index, int* bits);
  uint32_t (*readRegister)(size_t index);
  void (*writeRegister)(size_t index, uint32_t value);
  // A byte as the processor would read it (no watch sees it), and one
  // written as the program would write it.
  uint8_t (*peek)(uint16_t address);
  void (*poke)(uint16_t address, uint8_t value);
  // The ROM bank mapped at an address (0 for RAM and the fixed first bank).
  uint32_t (*bankAt)(uint16_t address);
  // The instruction at an address as text; its length in bytes.
  int (*disassemble)(uint16_t address, std::string* text);
  // The processor's state as one trace line (no line end).
  void (*traceLine)(std::string* line);
  // Game Boy: LY reads as `ly` (0-255), -1 as the LCD has it. Others ignore it.
  void (*setFixedLy)(int ly);
  // Sega machines: watched I/O ports, kinds[port] as for setWatches (256
  // entries); nullptr: none. The Game Boy ignores it.
  void (*setPortWatches)(const uint8_t* kinds);

  // ---- The link cable, plugged in (nullptr: pulled out; the ports then
  // behave as with nobody at the other end). A loaded game starts with none.
  void (*attachLink)(const LinkCable* cable);

  // ---- The debugger's memory editor.
  // The cartridge ROM's 16 KB bank `bank` as the processor reads it (*bytes);
  // the bytes in it, 0 past the last bank.
  size_t (*romBank)(uint32_t bank, const uint8_t** bytes);
  // A byte written at `offset` of region `region` of memoryRegions(): as the
  // program would write it where the processor sees that very byte now,
  // else straight into the memory with what the machine derives from it
  // (its colours) brought up to date; video and colour RAM always straight,
  // past the video chip's address latch. False for ROM, for the Sega
  // machines' registers (reached through their ports) and a place outside
  // the regions.
  bool (*writeRegion)(size_t region, size_t offset, uint8_t value);

  // ---- The debugger's watches on video RAM. Sega machines: kinds[address]
  // as for setWatches, for the 16 KB the VDP's data port reaches (0x4000
  // entries); nullptr: none. The Game Boy ignores it: its video RAM is on
  // the bus, watched with setWatches.
  void (*setVideoWatches)(const uint8_t* kinds);
};

// The face for a console; the Game Gear and the Master System share one
// machine, told apart by GameImage::console.
const MachineFace& FaceFor(Console console);
