// The Gear-to-Gear cable: the bytes a game writes to port 3 go, at the end
// of the slice, into the partner's inbound ring (its port 4, with the status
// of its port 5); the parallel byte of port 1 (its output bits as port 2
// sets them) reaches the partner's parallel lines. The ports themselves work
// as ever (core/sega/ports.cpp).
#include "core/sega/link_port.h"

#include "core/sega/machine.h"
#include "core/sega/ports.h"

namespace {

constexpr int kSliceLines = 16;
// What a slice carries: tag, then its bytes.
constexpr uint8_t kParallel = 0x01;  // the parallel byte
constexpr uint8_t kSerial = 0x02;    // a count, then that many serial bytes
constexpr size_t kMostSerialBytes = 200;
constexpr uint32_t kRingMask = kLinkRingBytes - 1;

const LinkCable* cable = nullptr;
int parallelSent = -1;  // the parallel byte as last sent (-1: not yet)
uint32_t slicesSent = 0, slicesTaken = 0;

void Pull(const char* why) {
  if (cable && why) cable->refuse(why);
  SegaLinkAttach(nullptr);
}

void Receive(uint8_t byte) {
  LinkRing& ring = sega.inboundLink;
  // A full ring keeps what it holds; the new byte is lost, as it would be.
  if (((ring.writeIndex + 1) & kRingMask) == (ring.readIndex & kRingMask)) return;
  ring.ring[ring.writeIndex & kRingMask] = byte;
  ring.writeIndex = (ring.writeIndex + 1) & kRingMask;
}

void TakeSlice(const uint8_t* in, size_t got);

void SliceEnd() {
  uint8_t out[kLinkSliceBytes];
  size_t n = 0;
  if (sega.outboundLink.parallelByte != parallelSent) {
    parallelSent = sega.outboundLink.parallelByte;
    out[n++] = kParallel;
    out[n++] = sega.outboundLink.parallelByte;
  }
  LinkRing& outbound = sega.outboundLink;
  size_t count = 0;
  const size_t countAt = n + 1;
  while ((outbound.readIndex & kRingMask) != (outbound.writeIndex & kRingMask) && count < kMostSerialBytes) {
    if (count == 0) {
      out[n++] = kSerial;
      n++;  // the count, below
    }
    out[n++] = outbound.ring[outbound.readIndex & kRingMask];
    outbound.readIndex = (outbound.readIndex + 1) & kRingMask;
    count++;
  }
  if (count) out[countAt] = static_cast<uint8_t>(count);
  if (!cable->send(out, n)) {
    Pull(nullptr);
    return;
  }
  slicesSent++;
  // The port's bytes wait in rings: a fixed lag serves it.
  while (cable && static_cast<int64_t>(slicesTaken) < static_cast<int64_t>(slicesSent) - cable->lagSlices + 1) {
    uint8_t in[kLinkSliceBytes];
    size_t got = 0;
    if (!cable->receive(in, &got) || got > kLinkSliceBytes) {
      Pull(nullptr);
      return;
    }
    slicesTaken++;
    TakeSlice(in, got);
  }
}

void TakeSlice(const uint8_t* in, size_t got) {
  for (size_t i = 0; i < got;) {
    if (in[i] == kParallel && i + 2 <= got) {
      sega.inboundLink.parallelByte = in[i + 1] & 0x7F;
      i += 2;
    } else if (in[i] == kSerial && i + 2 <= got && in[i + 1] > 0 && i + 2 + in[i + 1] <= got) {
      for (size_t k = 0; k < in[i + 1]; k++) Receive(in[i + 2 + k]);
      i += 2 + in[i + 1];
    } else {
      Pull("the partner's link port message makes no sense");
      return;
    }
  }
}

}  // namespace

void SegaLinkAttach(const LinkCable* attached) {
  cable = sega.gameGear ? attached : nullptr;  // the Master System has no link port
  parallelSent = -1;
  slicesSent = slicesTaken = 0;
}

void SegaLinkLineEnd(int line) {
  if (!cable) return;
  if ((line + 1) % kSliceLines == 0 || line == kFrameLines - 1) SliceEnd();
}
