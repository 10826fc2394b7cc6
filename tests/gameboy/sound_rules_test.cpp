// The sound unit's rules as a program reads them back through NR52 and the
// registers: a length counter that runs out stops its channel, a trigger of
// a spent counter starts the full length, the counters count only while
// enabled (heard or not), the sweep's overflow check at the trigger and with
// a shift of 0, a sweep period of 0, sound off clearing NR10-NR51, and the
// monochrome console's length writes while the sound is off. Each case is a
// program of register writes the test's cartridge makes, then frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/gameboy/gb_machine.h"
#include "core/machine_face.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

struct Step {
  Writes writes;  // made by the program, then
  int frames;     // frames run
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  uint8_t channels;  // NR52 bits 0-3 at the end
  GbModel model = GbModel::Automatic;
  std::vector<std::pair<uint8_t, uint8_t>> reads = {};  // registers read back at the end
};

// Sound on, every channel to both sides.
const Writes kOn = {{0x26, 0x80}, {0x25, 0xFF}, {0x24, 0x77}};

Writes With(Writes first, const Writes& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

TEST(SoundRules, WhatTheRegistersReadBack) {
  const Case cases[] = {
      {"a length that runs out stops the channel", {{With(kOn, {{0x11, 0x3F}, {0x12, 0xF0}, {0x14, 0xC0}}), 1}}, 0x0},
      {"without its enable bit it plays on", {{With(kOn, {{0x11, 0x3F}, {0x12, 0xF0}, {0x14, 0x80}}), 1}}, 0x1},
      {"a trigger of a spent counter starts the full length",
       {{With(kOn, {{0x11, 0x3F}, {0x12, 0xF0}, {0x14, 0xC0}}), 1}, {{{0x14, 0xC0}}, 10}}, 0x1},
      {"... which runs out a quarter of a second later",
       {{With(kOn, {{0x11, 0x3F}, {0x12, 0xF0}, {0x14, 0xC0}}), 1}, {{{0x14, 0xC0}}, 17}}, 0x0},
      {"a channel routed nowhere counts its length", {{With(kOn, {{0x25, 0x00}, {0x16, 0x3F}, {0x17, 0xF0}, {0x19, 0xC0}}), 1}}, 0x0},
      {"a length counts only from its enable on",
       {{With(kOn, {{0x20, 0x3F}, {0x21, 0xF0}, {0x23, 0x80}}), 5}, {{{0x23, 0x40}}, 1}}, 0x0},
      {"... and not before", {{With(kOn, {{0x20, 0x3F}, {0x21, 0xF0}, {0x23, 0x80}}), 5}}, 0x8},
      {"the wave channel's length", {{With(kOn, {{0x1A, 0x80}, {0x1B, 0xFF}, {0x1C, 0x20}, {0x1E, 0xC0}}), 2}}, 0x0},
      {"a converter turned off stops the channel", {{With(kOn, {{0x12, 0xF0}, {0x14, 0x80}, {0x12, 0x07}}), 0}}, 0x0},
      {"the sweep's first step past 2047 stops it at the trigger",
       {{With(kOn, {{0x10, 0x11}, {0x12, 0xF0}, {0x13, 0x00}, {0x14, 0x87}}), 0}}, 0x0},
      {"a falling sweep has no such check",
       {{With(kOn, {{0x10, 0x19}, {0x12, 0xF0}, {0x13, 0x00}, {0x14, 0x87}}), 0}}, 0x1},
      {"a shift of 0 checks at each step without changing the frequency",
       {{With(kOn, {{0x10, 0x10}, {0x12, 0xF0}, {0x13, 0xDC}, {0x14, 0x85}}), 1}}, 0x0},
      {"... and leaves a frequency whose double fits alone",
       {{With(kOn, {{0x10, 0x10}, {0x12, 0xF0}, {0x13, 0x00}, {0x14, 0x83}}), 2}}, 0x1},
      {"a sweep period of 0 makes no step", {{With(kOn, {{0x10, 0x01}, {0x12, 0xF0}, {0x13, 0x00}, {0x14, 0x84}}), 30}}, 0x1},
      {"sound off clears NR10-NR51",
       {{With(kOn, {{0x10, 0x35}, {0x12, 0xF3}, {0x1C, 0x40}, {0x21, 0x55}, {0x26, 0x00}, {0x26, 0x80}}), 0}}, 0x0,
       GbModel::Automatic, {{0x10, 0x80}, {0x12, 0x00}, {0x1C, 0x9F}, {0x21, 0x00}, {0x24, 0x00}, {0x25, 0x00}}},
      {"a Color takes no length write while the sound is off",
       {{{{0x26, 0x00}, {0x11, 0x3F}, {0x26, 0x80}, {0x25, 0xFF}, {0x12, 0xF0}, {0x14, 0xC0}}, 1}}, 0x1},
      {"a monochrome console takes the length part",
       {{{{0x26, 0x00}, {0x11, 0xFF}, {0x26, 0x80}, {0x25, 0xFF}, {0x12, 0xF0}, {0x14, 0xC0}}, 1}}, 0x0,
       GbModel::Monochrome, {{0x11, 0x3F}}},
  };
  const MachineFace& face = FaceFor(Console::GameBoy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program: each step's writes, then a wait for that many frames
    // (VBlank by VBlank), then the next step.
    GbCartridge cart;
    GbCode code;
    code.Di().LdSp(0xFFFE);
    for (const Step& step : c.steps) {
      for (const auto& [reg, value] : step.writes) code.Io(reg, value);
      for (int f = 0; f < step.frames; f++) {
        const uint16_t out = code.Here();
        code.LdhFrom(0x44).Cp(144).JrZ(out);
        const uint16_t in = code.Here();
        code.LdhFrom(0x44).Cp(144).JrNz(in);
      }
    }
    code.LdA(0x01).LdTo(0xC000).Spin();  // done
    cart.Place(code);
    GameImage game;
    game.bytes = cart.image.data();
    game.size = cart.image.size();
    game.model = c.model;
    ASSERT_TRUE(face.load(game, nullptr));
    int frames = 0;
    for (const Step& step : c.steps) frames += step.frames;
    for (int i = 0; i < frames + 2 && gb.memoryImage[0xC000] != 1; i++) face.runFrame(0, PictureBuffer{}, SoundSink{});
    ASSERT_EQ(gb.memoryImage[0xC000], 1) << "the program did not finish";
    EXPECT_EQ(GbReadByte(0xFF26) & 0x0F, c.channels);
    for (const auto& [reg, value] : c.reads) EXPECT_EQ(GbReadByte(0xFF00 | reg), value) << std::hex << int(reg);
    face.end();
  }
}

}  // namespace
