// The link cable between two Game Boys. The side whose game starts a
// transfer on its own clock tells the partner, at the end of that slice, the
// byte it sends and the dots left until its last bit; the partner, if it
// waits on an external clock, answers with its SB and ends its transfer at
// that same moment of its own time. Over a cable of one slice's lag the
// answer arrives a slice later, well before the last bit of a transfer at
// 8192 bits a second (single or double speed); the faster clocks of the
// Color end sooner, and over a longer lag (a slow network) every transfer
// does: then the last bit waits for the answer, and the partner's transfer
// ends as the start reaches it.
#include "core/gameboy/gb_link.h"

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_machine.h"

namespace {

constexpr uint16_t kSb = 0xFF01, kSc = 0xFF02;
constexpr int32_t kLineDots = 456;  // a slice
// What a slice carries: tag, then its bytes.
constexpr uint8_t kStart = 0x01;  // sent byte, dots to the last bit (2 bytes, low first)
constexpr uint8_t kAnswer = 0x02;  // the byte sent back

struct GbLink {
  const LinkCable* cable = nullptr;
  bool started = false;    // a transfer on this clock began during the slice
  uint8_t sentByte = 0xFF;
  bool awaiting = false;   // its answer has not come yet
  bool answerDue = false;  // the partner's start is answered in the next slice
  uint8_t answer = 0xFF;
};
GbLink link;

int32_t CyclesPerBit() { return (gb.cart.cgbMode && (gb.memoryImage[kSc] & 0x02)) ? 16 : 512; }

uint8_t TransferStarts(uint8_t sent) {
  link.started = true;
  link.awaiting = true;
  link.sentByte = sent;
  return 0xFF;  // until the answer comes, the bits shifted in are 1s
}

void TakeAnswer(uint8_t answer) {
  if (!link.awaiting) return;
  link.awaiting = false;
  GbSerialState& s = gb.serial;
  if (s.bitsLeft <= 0) return;
  // The bits already shifted in came from the partner's byte.
  const int shifted = 8 - s.bitsLeft;
  const uint8_t mask = static_cast<uint8_t>((1u << shifted) - 1);
  gb.memoryImage[kSb] = static_cast<uint8_t>((gb.memoryImage[kSb] & ~mask) | ((answer >> s.bitsLeft) & mask));
  s.incoming = answer;
}

void TakeStart(uint8_t sent, int32_t dotsLeft) {
  // Counted from the end of the partner's slice, which was that many
  // slices ago here.
  dotsLeft -= (link.cable->lagSlices - 1) * kLineDots;
  link.answerDue = true;
  const bool waiting = (gb.memoryImage[kSc] & 0x81) == 0x80 && gb.serial.bitsLeft == 0;
  link.answer = waiting ? gb.memoryImage[kSb] : 0xFF;
  if (!waiting) return;
  if (dotsLeft <= 0) {
    GbSerialExternalByte(sent);
    return;
  }
  // The last bit comes in on the partner's clock at the moment its own does;
  // until then SB holds the partner's bits but the last.
  gb.memoryImage[kSb] = static_cast<uint8_t>(sent >> 1);
  gb.serial.incoming = sent;
  gb.serial.bitsLeft = 1;
  gb.serial.cyclesToBit = dotsLeft * gb.speedFactor;
}

void Pull(const char* why) {
  if (link.cable && why) link.cable->refuse(why);
  GbLinkAttach(nullptr);
}

}  // namespace

void GbLinkAttach(const LinkCable* cable) {
  const bool wasAwaiting = link.awaiting;
  link = GbLink{};
  link.cable = cable;
  gb.game.serialPartner = cable ? TransferStarts : nullptr;
  // A transfer left waiting for an answer ends with nobody's bits: all 1s.
  if (wasAwaiting && !cable) link.awaiting = false;
}

bool GbLinkAttached() { return link.cable != nullptr; }

bool GbLinkHoldsTransfer() { return link.awaiting; }

void GbLinkSliceEnd() {
  if (!link.cable) return;
  uint8_t out[8];
  size_t n = 0;
  GbSerialState& s = gb.serial;
  // A transfer given up (SC written again) waits for nothing.
  if (link.awaiting && s.bitsLeft == 0) link.awaiting = false;
  if (link.started && link.awaiting) {
    int32_t cycles = s.cyclesToBit + (s.bitsLeft - 1) * CyclesPerBit();
    int32_t dots = cycles / gb.speedFactor;
    if (dots < 0) dots = 0;
    if (dots > 0xFFFF) dots = 0xFFFF;
    out[n++] = kStart;
    out[n++] = link.sentByte;
    out[n++] = static_cast<uint8_t>(dots);
    out[n++] = static_cast<uint8_t>(dots >> 8);
  }
  link.started = false;
  if (link.answerDue) {
    out[n++] = kAnswer;
    out[n++] = link.answer;
    link.answerDue = false;
  }
  uint8_t in[kLinkSliceBytes];
  size_t got = 0;
  if (!link.cable->exchange(out, n, in, &got) || got > kLinkSliceBytes) {
    Pull(nullptr);
    return;
  }
  bool sawStart = false, sawAnswer = false;
  for (size_t i = 0; i < got;) {
    if (in[i] == kStart && i + 4 <= got && !sawStart) {
      sawStart = true;
      TakeStart(in[i + 1], in[i + 2] | in[i + 3] << 8);
      i += 4;
    } else if (in[i] == kAnswer && i + 2 <= got && !sawAnswer) {
      sawAnswer = true;
      TakeAnswer(in[i + 1]);
      i += 2;
    } else {
      Pull("the partner's serial line message makes no sense");
      return;
    }
  }
}
