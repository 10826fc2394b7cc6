#include "core/sega/ports.h"

#include <cstring>

#include "core/sega/machine.h"
#include "core/sega/psg.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"

void (*debugConsoleOut)(uint8_t byte) = nullptr;

namespace {

struct PortTables {
  uint8_t cross[128];
  uint8_t vCounter[kFrameLines + 1];
  PortTables() {
    static const int kTarget[7] = {2, 3, 0, 1, 5, 4, 6};
    for (int x = 0; x < 128; x++) {
      int crossed = 0;
      for (int bit = 0; bit < 7; bit++) {
        if (x & (1 << bit)) crossed |= 1 << kTarget[bit];
      }
      cross[x] = static_cast<uint8_t>(crossed);
    }
    for (int line = 0; line <= kFrameLines; line++) {
      vCounter[line] = static_cast<uint8_t>(line < 220 ? (line - 1) & 0xFF : line - 7);
    }
  }
};
const PortTables tables;

bool RingEmpty(const LinkRing& ring) { return ring.writeIndex == ring.readIndex; }

}  // namespace

uint8_t Cross(uint8_t value) { return tables.cross[value & 0x7F]; }

uint8_t VCounter(int line) {
  if (line < 0 || line > kFrameLines) return 0xFF;
  return tables.vCounter[line];
}

void ResetLinkRings() {
  for (LinkRing* link : {&sega.inboundLink, &sega.outboundLink}) {
    link->writeIndex = link->readIndex = 0;
    std::memset(link->ring, 0, sizeof link->ring);
  }
}

uint8_t SmsPortRead(uint8_t port) {
  switch (port) {
    case 0x00: return sega.ggPort0;
    case 0x01:
      return (Cross(sega.inboundLink.parallelByte) & sega.ggPort2) | (sega.outboundLink.parallelByte & ~sega.ggPort2);
    case 0x02:
    case 0x03: return 0;
    case 0x04: {
      if (!(sega.ggPort5 & 0x20)) return 0;
      const uint8_t value = sega.inboundLink.ring[sega.inboundLink.readIndex & (kLinkRingBytes - 1)];
      if (!RingEmpty(sega.inboundLink)) sega.inboundLink.readIndex = (sega.inboundLink.readIndex + 1) & (kLinkRingBytes - 1);
      return value;
    }
    case 0x05: {
      uint8_t value = sega.ggPort5 & 0xF8;
      if ((sega.ggPort5 & 0x20) && !RingEmpty(sega.inboundLink)) value |= 0x02;
      return value;
    }
    case 0x7E: return VCounter(sega.currentLine);
    case 0x7F: return 0x40;
    case 0xBD:
    case 0xBF: return VdpStatusRead();
    case 0xBE: return VdpDataRead();
    case 0xC0:
    case 0xDC: return sega.padPortA;
    case 0xC1:
    case 0xDD: return (sega.ioControl & 0x80) | ((sega.ioControl & 0x20) << 1) | 0x3F;
    default: return 0xFF;  // nothing behind it, the FM ports 0xF0-0xF2 among them
  }
}

void SmsPortWrite(uint8_t port, uint8_t value, int32_t cyclesToGo) {
  switch (port) {
    case 0x01: sega.outboundLink.parallelByte = value | sega.ggPort2; break;
    case 0x02: sega.ggPort2 = value; break;
    case 0x03:
      sega.outboundLink.ring[sega.outboundLink.writeIndex & (kLinkRingBytes - 1)] = value;
      sega.outboundLink.writeIndex = (sega.outboundLink.writeIndex + 1) & (kLinkRingBytes - 1);
      break;
    case 0x05: sega.ggPort5 = value; break;
    case 0x06: sega.ggStereo = value; break;
    case 0x3F: sega.ioControl = value; break;
    case 0x7E:
    case 0x7F:
      PsgLogWrite(&sega.psgWriteLog, static_cast<uint32_t>(sega.cyclesLeft + cyclesToGo), value);
      break;
    case 0xBD:
    case 0xBF: VdpControlWrite(value); break;
    case 0xBE: VdpDataWrite(value); break;
    case 0xFD:  // homebrew debug console text
      if (debugConsoleOut) debugConsoleOut(value);
      break;
    default: break;  // 0xFC (console commands) and the rest have no effect
  }
}

void UpdatePadPorts(uint32_t pad) {
  sega.padPortA = static_cast<uint8_t>(~(pad & 0x3F));
  sega.ggPort0 = (pad & 0x80) ? 0x40 : 0xC0;
  const bool pause = !sega.gameGear && (pad & 0x80);
  if (pause && !sega.pauseButtonHeld) sega.InterruptRequest |= kNmiRequest;
  sega.pauseButtonHeld = pause;
}
