// The link cable between two Game Boys. The side whose game starts a
// transfer on its own clock tells the partner, at the end of that slice, the
// byte it sends and the dots left until its last bit; the partner answers
// every start with its SB (0xFF when its port was not waiting) in its next
// slice, and the starter's last bit waits for that answer. The two sides
// keep a frame's slack while their ports are idle, but a side whose port
// waits on the partner's clock (while the partner's does not), or whose
// transfer waits for the answer, takes the partner's every slice before it
// runs the next one of its own. So a start reaches a waiting partner at the
// end of the same slice of its time, its transfer ends at the same moment,
// and the answer is back before the starter's last bit at 8192 bits a
// second: both interrupts come as on two consoles joined by a cable. A start
// that comes late (both ports were waiting, so both kept the slack) ends a
// waiting transfer at once and the starter's last bit waits for the answer.
// The Color's faster clocks end sooner than a slice: their last bit waits too.
#include "core/gameboy/gb_link.h"

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_machine.h"

namespace {

constexpr uint16_t kSb = 0xFF01, kSc = 0xFF02;
// What a slice carries: tag, then its bytes.
constexpr uint8_t kStart = 0x01;  // sent byte, dots to the last bit (2 bytes, low first)
constexpr uint8_t kAnswer = 0x02;  // the byte sent back
constexpr uint8_t kWaiting = 0x03;  // no bytes: the port waits on the partner's clock

struct GbLink {
  const LinkCable* cable = nullptr;
  bool started = false;    // a transfer on this clock began during the slice
  uint8_t sentByte = 0xFF;
  bool awaiting = false;   // its answer has not come yet
  bool answerDue = false;  // the partner's start is answered in the next slice
  uint8_t answer = 0xFF;
  bool partnerWaits = false;  // as the partner's latest slice here says
  uint32_t slicesSent = 0, slicesTaken = 0;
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

// The port waits on the partner: its slices are wanted at once.
bool Waiting() { return (gb.memoryImage[kSc] & 0x81) == 0x80 && gb.serial.bitsLeft == 0; }

// The partner's slices are wanted at once. Two waiting ports keep the slack:
// nothing happens until one of them clocks.
bool Busy() { return link.awaiting || (Waiting() && !link.partnerWaits); }

// The partner's start, taken at the end of the same slice of this side's
// time (dots counted from there) or `late`.
void TakeStart(uint8_t sent, int32_t dotsLeft, bool late) {
  link.answerDue = true;
  const bool waiting = Waiting();
  link.answer = waiting ? gb.memoryImage[kSb] : 0xFF;
  if (!waiting) return;
  if (late || dotsLeft <= 0) {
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

void TakeSlice(const uint8_t* in, size_t got, uint32_t number) {
  // Only the partner's slice of the same number as this side's last one is
  // on time for a start.
  const bool onTime = number + 1 == link.slicesSent;
  bool sawStart = false, sawAnswer = false;
  link.partnerWaits = false;
  for (size_t i = 0; i < got;) {
    if (in[i] == kStart && i + 4 <= got && !sawStart) {
      sawStart = true;
      TakeStart(in[i + 1], in[i + 2] | in[i + 3] << 8, !onTime);
      i += 4;
    } else if (in[i] == kWaiting && !link.partnerWaits) {
      link.partnerWaits = true;
      i += 1;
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
  if (Waiting()) out[n++] = kWaiting;
  if (!link.cable->send(out, n)) {
    Pull(nullptr);
    return;
  }
  link.slicesSent++;
  const int32_t lag = Busy() ? 1 : link.cable->lagSlices;
  while (link.cable && static_cast<int64_t>(link.slicesTaken) < static_cast<int64_t>(link.slicesSent) - lag + 1) {
    uint8_t in[kLinkSliceBytes];
    size_t got = 0;
    if (!link.cable->receive(in, &got) || got > kLinkSliceBytes) {
      Pull(nullptr);
      return;
    }
    const uint32_t number = link.slicesTaken++;
    TakeSlice(in, got, number);
  }
}
