// The WebAssembly side of the page: one running game behind the machines'
// face, and flat functions the page's script calls. Memory the script
// reads (picture, sound, state, battery, texts) stays valid until the next
// call of the same kind.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "web/image_checks.h"

namespace {

// The largest picture of either machine (the Master System's 256 x 192,
// with room to spare).
constexpr int kPictureMaxWidth = 256;
constexpr int kPictureMaxHeight = 240;
// A frame's sound at 44100 Hz and 60 frames a second, as the desktop
// takes it: 744 mono samples.
constexpr int kSoundBlockSamples = 744;

struct Running {
  const MachineFace* face = nullptr;
  Console console = Console::GameBoy;
  std::vector<uint8_t> image;  // as the machine got it (copier header gone)
  PictureSize size;
};

Running running;
std::string lastText;  // the reason of the last failure, or the last remark
std::vector<uint8_t> demoImage;
std::vector<uint8_t> stateBytes;
std::vector<uint8_t> batteryCopy;
std::vector<uint8_t> picture565(kPictureMaxWidth * kPictureMaxHeight * 2);
std::vector<uint8_t> pictureRgba(kPictureMaxWidth * kPictureMaxHeight * 4);
int16_t soundSamples[kSoundBlockSamples];
float soundLevels[kSoundBlockSamples];

// RGB565 to 8 bits a colour, the top bits repeated below as the desktop's
// screenshots do.
void ExpandPicture() {
  const int pixels = running.size.width * running.size.height;
  for (int i = 0; i < pixels; i++) {
    const uint32_t pixel = picture565[2 * i] | picture565[2 * i + 1] << 8;
    const uint32_t red = pixel >> 11, green = (pixel >> 5) & 0x3F, blue = pixel & 0x1F;
    uint8_t* out = &pictureRgba[4 * i];
    out[0] = static_cast<uint8_t>(red << 3 | red >> 2);
    out[1] = static_cast<uint8_t>(green << 2 | green >> 4);
    out[2] = static_cast<uint8_t>(blue << 3 | blue >> 2);
    out[3] = 0xFF;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* web_alloc(uint32_t bytes) { return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)); }
EMSCRIPTEN_KEEPALIVE void web_free(uint8_t* block) { std::free(block); }

// The built-in demo cartridge: 0 the Game Boy one, 1 the Game Gear one.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_demo_image(int which) {
  demoImage = which == 1 ? BuildGameGearDemo() : BuildDemoCartridge();
  return demoImage.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t web_demo_bytes() { return static_cast<uint32_t>(demoImage.size()); }

// The text of the last failure or remark (UTF-8, ends with a zero byte).
EMSCRIPTEN_KEEPALIVE const char* web_text() { return lastText.c_str(); }

// The remark an image gets before it runs ("" when none), after the copier
// header of a Sega image is taken off.
EMSCRIPTEN_KEEPALIVE const char* web_image_remark(int console, const uint8_t* image, uint32_t bytes) {
  const Console which = static_cast<Console>(console);
  const size_t header = CopierHeaderBytes(which, bytes);
  lastText = ImageRemark(which, image + header, bytes - header);
  return lastText.c_str();
}

// Starts a game; 0 when it cannot run (web_text says why). The image and
// the battery bytes are copied.
EMSCRIPTEN_KEEPALIVE int web_load(int console, const uint8_t* image, uint32_t bytes, const uint8_t* battery,
                                  uint32_t batteryBytes, double hostSeconds) {
  if (running.face) running.face->end();
  running.face = nullptr;
  const Console which = static_cast<Console>(console);
  const size_t header = CopierHeaderBytes(which, bytes);
  if (bytes - header == 0) {
    lastText = "nothing but a 512-byte copier header";
    return 0;
  }
  running.image.assign(image + header, image + bytes);
  GameImage game;
  game.console = which;
  game.bytes = running.image.data();
  game.size = running.image.size();
  game.battery = batteryBytes ? battery : nullptr;
  game.batteryBytes = batteryBytes;
  game.hostSeconds = static_cast<int64_t>(hostSeconds);
  const MachineFace& face = FaceFor(which);
  lastText.clear();
  if (!face.load(game, &lastText)) {
    if (lastText.empty()) lastText = "the machine cannot run this image";
    return 0;
  }
  running.face = &face;
  running.console = which;
  running.size = face.pictureSize();
  return 1;
}

EMSCRIPTEN_KEEPALIVE void web_reset() {
  if (running.face) running.face->reset();
}

// One frame; with `draw` the picture goes into web_picture(), with `sound`
// the frame's samples into web_sound().
EMSCRIPTEN_KEEPALIVE void web_run_frame(uint32_t pad, int draw, int sound) {
  if (!running.face) return;
  PictureBuffer picture;
  if (draw) {
    picture.pixels = picture565.data();
    picture.pitch = running.size.width * 2;
  }
  SoundSink sink;
  if (sound) {
    sink.samples = soundSamples;
    sink.count = kSoundBlockSamples;
  }
  running.face->runFrame(pad, picture, sink);
  if (draw) ExpandPicture();
  if (sound)
    for (int i = 0; i < kSoundBlockSamples; i++) soundLevels[i] = soundSamples[i] / 32768.0f;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* web_picture() { return pictureRgba.data(); }
EMSCRIPTEN_KEEPALIVE int web_picture_width() { return running.size.width; }
EMSCRIPTEN_KEEPALIVE int web_picture_height() { return running.size.height; }
EMSCRIPTEN_KEEPALIVE const float* web_sound() { return soundLevels; }
EMSCRIPTEN_KEEPALIVE int web_sound_samples() { return kSoundBlockSamples; }

// The state as a slot file holds it: its length, the bytes at web_state().
EMSCRIPTEN_KEEPALIVE uint32_t web_save_state() {
  stateBytes.clear();
  if (running.face) running.face->saveState(&stateBytes);
  return static_cast<uint32_t>(stateBytes.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* web_state() { return stateBytes.data(); }
EMSCRIPTEN_KEEPALIVE int web_load_state(const uint8_t* state, uint32_t bytes) {
  if (!running.face) return 0;
  lastText.clear();
  if (running.face->loadState(state, bytes, &lastText)) return 1;
  if (lastText.empty()) lastText = "not a state of this game";
  return 0;
}

// The battery file's bytes: their length (0 when the game has none or
// nothing worth keeping yet), the bytes at web_battery().
EMSCRIPTEN_KEEPALIVE uint32_t web_read_battery() {
  if (!running.face) return 0;
  batteryCopy.assign(running.face->batteryBytes(), 0);
  if (batteryCopy.empty() || !running.face->readBattery(batteryCopy.data())) return 0;
  return static_cast<uint32_t>(batteryCopy.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* web_battery() { return batteryCopy.data(); }

EMSCRIPTEN_KEEPALIVE const char* web_save_stem() { return running.face ? running.face->saveStem().c_str() : ""; }
EMSCRIPTEN_KEEPALIVE const char* web_title() { return running.face ? running.face->title().c_str() : ""; }

}  // extern "C"
