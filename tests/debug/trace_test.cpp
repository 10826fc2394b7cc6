// The trace of the debugger over the machine face: the first lines on a
// monochrome Game Boy from power on, as the logs of the Gameboy Doctor tool
// begin for Blargg's single cpu_instrs tests (LY fixed at 0x90), and the
// Sega machine's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/machine_face.h"
#include "debug/debugger.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

std::string FileText(FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// One frame of `image` on `console` with the trace on; the trace's text.
std::string TraceOneFrame(Console console, const std::vector<uint8_t>& image, int fixedLy) {
  const MachineFace& face = FaceFor(console);
  GameImage game;
  game.console = console;
  game.bytes = image.data();
  game.size = image.size();
  game.model = GbModel::Monochrome;
  std::string error;
  EXPECT_TRUE(face.load(game, &error)) << error;
  face.setFixedLy(fixedLy);
  DebugSession session;
  session.face = &face;
  session.console = console;
  session.out = std::tmpfile();
  session.trace = std::tmpfile();
  DebuggerStart(session);
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  DebuggerStop();
  face.setFixedLy(-1);
  face.end();
  const std::string text = FileText(session.trace);
  std::fclose(session.trace);
  std::fclose(session.out);
  return text;
}

TEST(Trace, AMonochromeGameBoyBeginsAsTheDoctorToolsLogs) {
  // The entry point of the single tests (NOP, JP $0213, the logo's first
  // byte after it), then LY read two ways and a loop.
  GbCartridge cart;
  cart.Place(0x100, {0x00, 0xC3, 0x13, 0x02, 0xCE, 0xED});
  GbCode code(0x213);
  code.Jp(0x217);
  code.Raw({0xF5});                   // 0216, jumped over
  code.LdhFrom(0x44).LdFrom(0xFF44);  // 0217, 0219
  code.Jr(0x217);                     // 021C
  cart.Place(code);
  const std::string trace = TraceOneFrame(Console::GameBoy, cart.image, 0x90);
  const std::string expected =
      "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0100 PCMEM:00,C3,13,02\n"
      "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0101 PCMEM:C3,13,02,CE\n"
      "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0213 PCMEM:C3,17,02,F5\n"
      "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0217 PCMEM:F0,44,FA,44\n"
      "A:90 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0219 PCMEM:FA,44,FF,18\n"
      "A:90 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:021C PCMEM:18,F9,00,00\n"
      "A:90 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0217 PCMEM:F0,44,FA,44\n";
  ASSERT_GE(trace.size(), expected.size());
  EXPECT_EQ(trace.substr(0, expected.size()), expected);
  // One line per instruction: the loop's three take 12 + 16 + 8 cycles of
  // the frame's 155 x 456 (a slice's overshoot is dropped: a few more).
  const size_t loops = 155u * 456 / 36;
  EXPECT_GT(LineCount(trace), 3 * loops);
  EXPECT_LT(LineCount(trace), 3 * loops + 3 * 155 * 3);
}

TEST(Trace, AHaltedGameBoyWritesNoLines) {
  GbCartridge cart;
  GbCode code(0x150);
  code.Di().Halt().Nop();
  cart.Place(code);
  // NOP, JP, DI, HALT: then the processor waits with nothing to wake it.
  EXPECT_EQ(LineCount(TraceOneFrame(Console::GameBoy, cart.image, -1)), 4u);
}

TEST(Trace, TheSegaLineHoldsEveryRegisterInItsOrder) {
  // DI; LD SP,$DFF0; HALT
  std::vector<uint8_t> image(0x8000, 0x00);
  const uint8_t program[] = {0xF3, 0x31, 0xF0, 0xDF, 0x76};
  std::copy(std::begin(program), std::end(program), image.begin());
  const std::string trace = TraceOneFrame(Console::MasterSystem, image, -1);
  ASSERT_EQ(LineCount(trace), 3u);
  const std::string second = trace.substr(trace.find('\n') + 1, trace.find('\n', trace.find('\n') + 1) - trace.find('\n'));
  const std::string registers =
      "AF:0040 BC:0000 DE:0000 HL:0000 IX:FFFF IY:FFFF SP:FF00 PC:0001 AF':0000 BC':0000 DE':0000 HL':0000 I:00 R:";
  EXPECT_EQ(second.substr(0, registers.size()), registers);
  EXPECT_NE(second.find(" IFF1:0 IM:0 PCMEM:31,F0,DF,76\n"), std::string::npos) << second;
  EXPECT_NE(trace.find("SP:DFF0 PC:0004"), std::string::npos) << trace;
}

}  // namespace
