// Arbitrary bytes as what a link partner sends: cut into messages by the
// wire reader, and each slice's bytes handed to a running machine as its
// partner's lines (the first byte picks the Game Boy or the Game Gear).
// Nonsense must pull the cable, never crash or hang the machine, and the
// machine must play on alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "host/link/link_protocol.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

std::vector<std::vector<uint8_t>> slices;
size_t nextSlice = 0;
bool pulled = false;

bool Send(const uint8_t* out, size_t outBytes) {
  if (outBytes > kLinkSliceBytes) std::abort();
  (void)out;
  return true;
}
bool Receive(uint8_t* in, size_t* inBytes) {
  if (nextSlice >= slices.size()) return false;  // the partner has gone
  const std::vector<uint8_t>& slice = slices[nextSlice++];
  std::memcpy(in, slice.data(), slice.size());
  *inBytes = slice.size();
  return true;
}
void Refuse(const char*) { pulled = true; }

std::vector<uint8_t> SerialGame() {
  // Sends on its own clock without end, waiting on each interrupt flag.
  GbCartridge cart;
  GbCode main(0x150);
  main.Di().Io(0xFF, 0x00);
  const uint16_t loop = main.Here();
  main.Io(0x0F, 0x00).Io(0x01, 0x5A).Io(0x02, 0x81);
  const uint16_t wait = main.Here();
  main.LdhFrom(0x0F).Raw({0xE6, 0x08}).JrZ(wait).Jr(loop);
  cart.Place(main);
  return cart.image;
}

std::vector<uint8_t> LinkPortGame() {
  // OUT (3),A with A counting, and IN A,(4) / IN A,(1), without end.
  std::vector<uint8_t> image(0x8000, 0x00);
  const uint8_t code[] = {0xF3, 0x3E, 0x20, 0xD3, 0x05, 0x3C, 0xD3, 0x03, 0xD3, 0x01, 0xDB, 0x04, 0xDB, 0x01, 0x18, 0xF5};
  std::memcpy(image.data(), code, sizeof code);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Console console = data[0] & 1 ? Console::GameGear : Console::GameBoy;
  slices.clear();
  nextSlice = 0;
  pulled = false;
  LinkMessageReader reader;
  reader.Feed(data + 1, size - 1);
  for (;;) {
    uint8_t kind = 0;
    std::vector<uint8_t> bytes;
    std::string why;
    const LinkMessageReader::Result result = reader.Next(&kind, &bytes, &why);
    if (result == LinkMessageReader::Result::Bad && why.empty()) std::abort();  // always says why
    if (result != LinkMessageReader::Result::Message) break;
    if (kind == kLinkSliceMessage) {
      if (bytes.size() < 4 || bytes.size() - 4 > kLinkSliceBytes) std::abort();
      slices.emplace_back(bytes.begin() + 4, bytes.end());
    }
  }
  static const std::vector<uint8_t> gameBoy = SerialGame(), gameGear = LinkPortGame();
  const std::vector<uint8_t>& image = console == Console::GameBoy ? gameBoy : gameGear;
  const MachineFace& face = FaceFor(console);
  GameImage game;
  game.console = console;
  game.bytes = image.data();
  game.size = image.size();
  if (!face.load(game, nullptr)) std::abort();
  static LinkCable cable = {Send, Receive, Refuse, 1};
  cable.lagSlices = 1 + (data[0] >> 1) % 4;
  face.attachLink(&cable);
  for (int frame = 0; frame < 3; frame++) face.runFrame(0, PictureBuffer{}, SoundSink{});
  face.end();
  return 0;
}
