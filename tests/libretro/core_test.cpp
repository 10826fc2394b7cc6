// The libretro core under a front end of the tests' own: every frame's
// picture and sound, the states it serializes, its save RAM and its reset
// are those of the same machine driven through its face in this process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "roms/rom_files.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/libretro/core_frontend.h"
#include "tests/sega/sega_programs.h"

namespace {

using core_frontend::Picture;
using core_frontend::received;

// Sample pairs in one frame. At 44,100 a second this makes 44100 / 744 = 59.27 frames a second,
// and a frame's interleaved sound is 2 * 744 = 1488 values.
constexpr int kFrameSamples = 744;

// The same machine through its face, here: what the core must send.
struct Reference {
  const MachineFace* face = nullptr;
  bool stereo = false;  // mono (the program's default) goes to both sides
  Picture picture;
  std::vector<int16_t> sound;
  std::vector<uint16_t> pixels;

  bool Start(const std::string& path, const std::vector<uint8_t>& battery) {
    bool sega = false;
    if (!PickMachineByName(path, &sega)) sega = true;  // the .zip and .sms rule
    RomFile rom;
    if (!ReadRomImage(path, sega, &rom).empty()) return false;
    face = &FaceFor(rom.console);
    GameImage game;
    game.console = rom.console;
    game.bytes = rom.bytes.data();
    game.size = rom.bytes.size();
    if (!face->load(game, nullptr)) return false;
    if (!battery.empty()) face->writeBattery(battery.data(), battery.size(), 0);
    const PictureSize size = face->pictureSize();
    picture.width = static_cast<unsigned>(size.width);
    picture.height = static_cast<unsigned>(size.height);
    pixels.assign(picture.width * picture.height, 0);
    return true;
  }

  void Frame(uint32_t pad) {
    int16_t samples[2 * kFrameSamples];
    const int channels = stereo ? 2 : 1;
    const PictureBuffer buffer{reinterpret_cast<uint8_t*>(pixels.data()), static_cast<int32_t>(picture.width * 2)};
    face->runFrame(pad, buffer, SoundSink{samples, kFrameSamples * channels, channels});
    sound.resize(2 * kFrameSamples);
    for (int i = 0; i < 2 * kFrameSamples; i++)
      sound[i] = samples[stereo ? i : i / 2];  // as the machine made them
    picture.pixels = pixels;
  }

  std::vector<uint8_t> State() {
    std::vector<uint8_t> state;
    face->saveState(&state);
    return state;
  }
  // False when the game has kept nothing in it (the front end's bytes stay).
  bool Battery(std::vector<uint8_t>* battery) {
    battery->resize(face->batteryBytes());
    return face->readBattery(battery->data());
  }
  void Reset() { face->reset(); }
  void End() { face->end(); }
};

// One game of the table with the results expected of it. The tests write the image to a file under
// this name and load that same file on both sides.
struct Cartridge {
  const char* name;  // the file name: its extension picks the machine
  std::function<std::vector<uint8_t>()> image;
  unsigned width, height;
  // Zero means the core must report no save RAM at all: size 0 and a null pointer.
  size_t saveRamBytes;
  bool writesBattery;  // the golden fixtures count frames in their battery RAM; the demos use none
};

// The .gg and .sms demos are the same image, so only the extension makes one picture 160x144 and
// the other 256x192. The stereo test picks its game by index 5, so a row added before that one
// would change the game it runs.
const Cartridge kCartridges[] = {
    {"demo.gb", BuildDemoCartridge, 160, 144, 0, false},
    {"demo.gg", BuildGameGearDemo, 160, 144, 32768, false},
    {"demo.sms", BuildGameGearDemo, 256, 192, 32768, false},
    {"busy.gb", [] { return BusyCartridge(false, true).image; }, 160, 144, 8192, true},
    {"busy.gbc", [] { return BusyCartridge(true, true).image; }, 160, 144, 8192, true},
    {"scene.gg", [] { return sega_programs::SceneImage(true, false, true); }, 160, 144, 32768, true},
    {"scene.sms", [] { return sega_programs::SceneImage(false, false, true); }, 256, 192, 32768, true},
};

// Buttons the runs hold, by frame: directions, both buttons, Start (the
// Master System's Pause) and Select.
uint32_t PadAt(int frame) {
  // The bits are those InputState in core_frontend.h maps to the RetroPad: here Right and A, then
  // Start, then Up, B and Select together. The first 20 frames hold nothing, so a run must go past
  // frame 20 to test any input.
  if (frame >= 20 && frame < 40) return 0x08 | 0x10;
  if (frame >= 45 && frame < 50) return 0x80;
  if (frame >= 55 && frame < 70) return 0x01 | 0x20 | 0x40;
  return 0;
}

// One loaded library serves the whole suite, as it is opened before the first test and closed
// after the last. A test therefore has to unload its game and put the shared front end settings
// back before it ends. The folder for the ROM files is new for each test.
class CoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(core.Open(TAVRIX_LIBRETRO_CORE, &error)) << error;
  }
  static void TearDownTestSuite() { core.Close(); }

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavrix-libretro-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Write(const Cartridge& cart) {
    const std::string path = folder + "/" + cart.name;
    const std::vector<uint8_t> image = cart.image();
    FILE* file = std::fopen(path.c_str(), "wb");
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(image.data(), 1, image.size(), file);
      std::fclose(file);
    }
    return path;
  }

  // Each side's reset draws the processor's R register from the same rand
  // sequence (the core shares this process's C library): seeded alike
  // before each, they start alike.
  static bool LoadCore(const std::string& path) {
    std::srand(1);
    return core.Load(path);
  }
  static bool StartReference(Reference* reference, const std::string& path, const std::vector<uint8_t>& battery) {
    std::srand(1);
    return reference->Start(path, battery);
  }

  // One frame on both sides; false (with the failures) when they differ.
  static bool SameFrame(Reference* reference, uint32_t pad, int frame) {
    // Both sides advance by exactly one frame with the same buttons. A frame run on one side alone
    // would put all later comparisons out of step.
    core.Frame(pad);
    reference->Frame(pad);
    EXPECT_EQ(received.picture, reference->picture) << "picture of frame " << frame;
    EXPECT_EQ(received.sound, reference->sound) << "sound of frame " << frame;
    // The result lets the callers stop at the first difference instead of reporting every frame
    // that follows from it.
    return received.picture == reference->picture && received.sound == reference->sound;
  }

  // Static because the suite's set-up and tear-down are static and run outside any single test.
  static inline core_frontend::Core core;
  std::string folder;
};

TEST_F(CoreTest, DescribesItselfAsTheDesktopProgramRuns) {
  EXPECT_EQ(core.retro_api_version(), 1u);
  retro_system_info info{};
  core.retro_get_system_info(&info);
  EXPECT_STREQ(info.library_name, "Tavrix");
  EXPECT_STREQ(info.valid_extensions, "gg|sms|gb|gbc|zip");
  EXPECT_TRUE(info.need_fullpath);  // archives go through Tavrix's own loader
  EXPECT_TRUE(info.block_extract);
  // The folder is still empty, so this load fails, and with no game loaded both sizes below must
  // be 0.
  EXPECT_FALSE(core.Load(folder + "/missing.gb"));
  EXPECT_EQ(core.retro_serialize_size(), 0u);
  EXPECT_EQ(core.retro_get_memory_size(kRetroMemorySaveRam), 0u);
}

TEST_F(CoreTest, EveryFrameIsTheMachinesPictureAndSound) {
  // Environment joins each option as "key=text;", which explains the last semicolon. In libretro
  // the first value listed is the default, so stereo starts disabled.
  EXPECT_EQ(received.optionsSet, "tavrix_stereo=Stereo sound; disabled|enabled;");
  for (bool stereo : {false, true}) {
    for (const Cartridge& cart : kCartridges) {
      SCOPED_TRACE(std::string(cart.name) + (stereo ? " in stereo" : " in mono"));
      received.stereo = stereo;
      const std::string path = Write(cart);
      // Overwrites the format left by the game before, so the check after the load passes only if
      // the core sends it again for this one.
      received.pixelFormat = 99;
      ASSERT_TRUE(LoadCore(path));
      EXPECT_EQ(received.pixelFormat, kRetroPixelFormatRgb565);
      retro_system_av_info av{};
      core.retro_get_system_av_info(&av);
      EXPECT_EQ(av.geometry.base_width, cart.width);
      EXPECT_EQ(av.geometry.base_height, cart.height);
      EXPECT_DOUBLE_EQ(av.timing.sample_rate, 44100.0);
      EXPECT_NEAR(av.timing.fps, 59.27, 0.005);
      EXPECT_DOUBLE_EQ(av.timing.fps * kFrameSamples, 44100.0);

      Reference reference;
      reference.stereo = stereo;
      ASSERT_TRUE(StartReference(&reference, path, {}));
      bool drawn = false, sounded = false;
      for (int frame = 0; frame < 90; frame++) {
        // Leaves the loop rather than the test, so that both machines are still shut down and the
        // remaining games are compared as well.
        if (!SameFrame(&reference, PadAt(frame), frame)) break;
        ASSERT_EQ(received.picture.width, cart.width);
        ASSERT_EQ(received.picture.height, cart.height);
        // Two blank pictures or two silent sides would also be equal. Looking for a pixel or
        // sample unlike the first one of its frame proves that there was something to compare.
        for (uint16_t pixel : received.picture.pixels) drawn |= pixel != received.picture.pixels[0];
        for (int16_t sample : received.sound) sounded |= sample != received.sound[0];
      }
      EXPECT_TRUE(drawn) << "the picture is one colour all through";
      EXPECT_TRUE(sounded) << "the sound is one level all through";
      reference.End();
      core.retro_unload_game();
    }
  }
  // The front end's state outlives the test, while a new Reference starts in mono; left on, this
  // would make the next test's sound differ.
  received.stereo = false;
}

// The option changed during a game takes effect at the next frame.
TEST_F(CoreTest, StereoOptionFollowsTheFrontEnd) {
  const Cartridge& cart = kCartridges[5];  // the Game Gear scene: its channels spread over the two sides
  const std::string path = Write(cart);
  ASSERT_TRUE(LoadCore(path));
  Reference reference;
  ASSERT_TRUE(StartReference(&reference, path, {}));
  bool sidesDiffer = false;
  for (int frame = 0; frame < 60; frame++) {
    // Stereo goes on at frame 20 and off again at frame 40. Both sides switch before the same
    // frame is run, and the changed flag is raised once each time because Environment clears it
    // when the core asks.
    if (frame == 20 || frame == 40) {
      received.stereo = reference.stereo = frame == 20;
      received.optionsChanged = true;
    }
    ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));
    // Steps through left and right pairs. They may differ in frames 20 to 39 only, as mono sends
    // the same sample to both sides.
    for (int i = 0; i < 2 * kFrameSamples; i += 2) {
      if (received.sound[i] != received.sound[i + 1]) {
        EXPECT_TRUE(frame >= 20 && frame < 40) << "the sides differ in mono, frame " << frame;
        sidesDiffer = true;
      }
    }
  }
  EXPECT_TRUE(sidesDiffer) << "the scene's stereo never showed";
  received.stereo = false;
  reference.End();
  core.retro_unload_game();
}

// A state serialized by the core is the slot file's bytes; loading it does
// what loading that slot file does and brings back the same pictures (as
// RetroArch's rewind needs).
TEST_F(CoreTest, StatesAreTheSlotFilesAndComeBack) {
  for (const Cartridge& cart : kCartridges) {
    SCOPED_TRACE(cart.name);
    const std::string path = Write(cart);
    ASSERT_TRUE(LoadCore(path));
    Reference reference;
    ASSERT_TRUE(StartReference(&reference, path, {}));
    for (int frame = 0; frame < 30; frame++) ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));

    const size_t size = core.retro_serialize_size();
    ASSERT_GT(size, 4u);
    std::vector<uint8_t> state(size, 0xEE);
    ASSERT_TRUE(core.retro_serialize(state.data(), state.size()));
    EXPECT_FALSE(core.retro_serialize(state.data(), size - 1)) << "a buffer too small is refused";
    const std::vector<uint8_t> slot = reference.State();
    const uint32_t length = state[0] | state[1] << 8 | state[2] << 16 | static_cast<uint32_t>(state[3]) << 24;
    ASSERT_EQ(length, slot.size());
    EXPECT_TRUE(std::equal(slot.begin(), slot.end(), state.begin() + 4));
    EXPECT_TRUE(std::all_of(state.begin() + 4 + length, state.end(), [](uint8_t b) { return b == 0; }));

    std::vector<Picture> pictures;
    for (int frame = 30; frame < 60; frame++) {
      ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));
      pictures.push_back(received.picture);
    }
    EXPECT_EQ(core.retro_serialize_size(), size) << "the size stays for the game";
    ASSERT_TRUE(core.retro_unserialize(state.data(), state.size()));
    ASSERT_TRUE(reference.face->loadState(slot.data(), slot.size(), nullptr));
    for (int frame = 30; frame < 60; frame++) {
      ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame)) << "after the load";
      ASSERT_EQ(received.picture, pictures[frame - 30]) << "frame " << frame << " after the load";
    }
    // A damaged state leaves the machine as it was.
    std::vector<uint8_t> damaged = state;
    damaged[4 + length / 2] ^= 0x40;
    EXPECT_FALSE(core.retro_unserialize(damaged.data(), damaged.size()));
    std::vector<uint8_t> longer = state;
    longer[3] = 0x7F;
    EXPECT_FALSE(core.retro_unserialize(longer.data(), longer.size()));
    reference.End();
    core.retro_unload_game();
  }
}

// The save RAM is the battery file: what the front end puts there before the
// first frame is the game's battery RAM, and it follows the game's writes.
TEST_F(CoreTest, SaveRamIsTheBatteryFile) {
  for (const Cartridge& cart : kCartridges) {
    SCOPED_TRACE(cart.name);
    const std::string path = Write(cart);
    ASSERT_TRUE(LoadCore(path));
    ASSERT_EQ(core.retro_get_memory_size(kRetroMemorySaveRam), cart.saveRamBytes);
    auto* saveRam = static_cast<uint8_t*>(core.retro_get_memory_data(kRetroMemorySaveRam));
    std::vector<uint8_t> stored(cart.saveRamBytes);
    // Gives 3, 10, 17 and so on, wrapping at 256. Neighbouring bytes differ, so save RAM that was
    // cleared or shifted by a few bytes would not match.
    for (size_t i = 0; i < stored.size(); i++) stored[i] = static_cast<uint8_t>(i * 7 + 3);
    if (cart.saveRamBytes == 0) {
      EXPECT_EQ(saveRam, nullptr);
    } else {
      ASSERT_NE(saveRam, nullptr);
      // The core gets the battery through this pointer after the load, the reference at its start.
      // Both must happen before the first frame for the games to see the same bytes.
      std::memcpy(saveRam, stored.data(), stored.size());
    }
    Reference reference;
    ASSERT_TRUE(StartReference(&reference, path, stored));
    for (int frame = 0; frame < 40; frame++) ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));
    std::vector<uint8_t> battery;
    const bool kept = reference.Battery(&battery);
    EXPECT_EQ(kept, cart.writesBattery);
    if (cart.saveRamBytes > 0) {
      // A game that wrote nothing must leave the front end's bytes alone, so the pattern itself is
      // then what the save RAM should hold.
      const std::vector<uint8_t>& expected = kept ? battery : stored;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), saveRam)) << "the save RAM after 40 frames";
    }
    // Rules out a core that merely keeps the pattern: once the game has written, the save RAM must
    // no longer equal what was put there.
    if (kept) {
      EXPECT_FALSE(std::equal(stored.begin(), stored.end(), saveRam)) << "the game's writes reach it";
    }
    reference.End();
    core.retro_unload_game();
  }
}

TEST_F(CoreTest, ResetIsTheMachinesReset) {
  for (const Cartridge& cart : kCartridges) {
    SCOPED_TRACE(cart.name);
    const std::string path = Write(cart);
    ASSERT_TRUE(LoadCore(path));
    Reference reference;
    ASSERT_TRUE(StartReference(&reference, path, {}));
    for (int frame = 0; frame < 25; frame++) ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));
    // Reset draws from rand again, so each side is seeded anew just before its own. Without the
    // second seeding the reference would go on from wherever the core's reset left the sequence.
    std::srand(2);
    core.retro_reset();
    std::srand(2);
    reference.Reset();
    // The buttons start over from frame 0 too. The reset came while Right and A were held, and the
    // first 20 frames after it hold nothing.
    for (int frame = 0; frame < 25; frame++) ASSERT_TRUE(SameFrame(&reference, PadAt(frame), frame));
    reference.End();
    core.retro_unload_game();
  }
}

}  // namespace
