#include "shell/settings_store.h"

#include <algorithm>

#include "host/rom_loader.h"
#include "platform/picture_look.h"
#include "shell/options.h"
#include "shell/shell_fixture.h"

namespace {

using SettingsStoreTest = ShellTest;

void ExpectDefaults() {
  EXPECT_EQ(settings.useSound, 1u);
  EXPECT_EQ(settings.stereo, 0u);
  EXPECT_EQ(settings.throttle, 1u);
  EXPECT_EQ(settings.frameSkip, 0u);
  EXPECT_EQ(settings.autoLoad, 0u);
  const uint32_t defaultKeys[kKeyBindingCount] = {0x262626, 0x282828, 0x252525, 0x272727, 0x585858, 0x5A5A5A,
                                                  0xA1A1A1, 0x0D0D0D, 0x303030, 0x1B1B1B, 0x373737, 0x080808};
  for (int i = 0; i < kKeyBindingCount; i++) EXPECT_EQ(keyBindings[i].key, defaultKeys[i]) << keyBindings[i].name;
}

TEST_F(SettingsStoreTest, FirstStartAndAFileWithOnlyCurrentDirGiveTheDefaults) {
  settings = Settings{0, 1, 0, 0, 1};
  LoadSettings();
  ExpectDefaults();
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath())) << "loading writes nothing";

  WriteSettingsText("CurrentDir=/Storage/Games/Sonic.gg\n");
  settings = Settings{0, 1, 0, 0, 1};
  LoadSettings();
  ExpectDefaults();
}

TEST_F(SettingsStoreTest, FrameSkipIsOffUnlessStoredOn) {
  const struct {
    const char* file;  // nullptr: no settings file
    uint32_t frameSkip;
  } cases[] = {
      {nullptr, 0},
      {"UseSound=1\nStereo=1\nCurrentDir=/roms/\n", 0},  // no FrameSkip value
      {"FrameSkip=1\n", 1},
      {"FrameSkip=0\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    std::filesystem::remove(SettingsFilePath());
    if (c.file) WriteSettingsText(c.file);
    settings.frameSkip = 1 - c.frameSkip;
    LoadSettings();
    EXPECT_EQ(settings.frameSkip, c.frameSkip);
    // Kept as it was when the settings are saved again.
    SaveSettings();
    EXPECT_NE(SettingsText().find("FrameSkip=" + std::to_string(c.frameSkip) + "\n"), std::string::npos)
        << SettingsText();
  }
}

TEST_F(SettingsStoreTest, EarlierDefaultKeysGiveWayAndKeysThePlayerDefinedStay) {
  const struct {
    const char* what;
    std::string file;
    int binding;
    uint32_t key;  // low byte after loading
  } cases[] = {
      {"A at the earlier default (digit 1)", "key4=" + std::to_string(0x313131), BindA, 0x58},
      {"Start at the earlier default (digit 4)", "key7=" + std::to_string(0x343434), BindStart, 0x0D},
      {"A defined as the digit 1", "key4=49", BindA, 0x31},
      {"Select defined as Q", "key6=81", BindSelect, 0x51},
      {"Up at its default, unchanged since", "key0=" + std::to_string(0x262626), BindUp, 0x26},
      {"Pause at its default", "key8=" + std::to_string(0x303030), BindPause, 0x30},
  };
  for (const auto& c : cases) {
    WriteSettingsText(c.file + "\n");
    LoadSettings();
    EXPECT_EQ(keyBindings[c.binding].key & 0xFF, c.key) << c.what;
  }
}

TEST_F(SettingsStoreTest, StoredBindingGivesItsLowByteAndKeepsTheFieldsUpperBytes) {
  WriteSettingsText("key3=" + std::to_string(0x12345641) + "\nkey9=13\nStereo=1\nUseSound=0\n");
  LoadSettings();
  EXPECT_EQ(keyBindings[BindRight].key & 0xFF, 0x41u);
  EXPECT_EQ(keyBindings[BindRight].key, 0x272741u) << "the upper bytes are the field's own";
  EXPECT_EQ(keyBindings[BindExit].key, 0x1B1B0Du);
  EXPECT_EQ(settings.stereo, 1u);
  EXPECT_EQ(settings.useSound, 0u);
  EXPECT_EQ(settings.throttle, 1u) << "a missing value keeps its default";
}

TEST_F(SettingsStoreTest, StoredKeyCodesThatNoKeyProducesLeaveTheDefault) {
  struct Case {
    const char* stored;
    uint32_t key;  // the Up binding's field after the load
  } cases[] = {
      {"0", 0x262626},           // no key
      {"255", 0x262626},         // 0xFF: no key
      {"91", 0x262626},          // 0x5B: the left Super key, the desktop's
      {"94", 0x262626},          // 0x5E: between the keys the keyboard has
      {"256", 0x262626},         // past one byte, nothing in the low byte
      {"511", 0x262626},         // past one byte, 0xFF in the low byte
      {"4294967295", 0x262626},  // every bit set
      {"65", 0x262641},          // A
      {"4161", 0x262641},        // 0x1041: A in the low byte, whatever the upper bytes hold
      {"37", 0x262625},          // cursor left
      {"196", 0x2626C4},         // the handheld's Home key, named in the key list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ResetKeyBindings();
    WriteSettingsText(std::string("key0=") + c.stored + "\nkey1=0\n");
    LoadSettings();
    EXPECT_EQ(keyBindings[BindUp].key, c.key);
    EXPECT_EQ(keyBindings[BindDown].key, 0x282828u) << "a binding stored as 0 keeps its default";
  }
}

TEST_F(SettingsStoreTest, SaveWritesEveryBindingsWholeFieldAndTheFiveSwitches) {
  WriteSettingsText("CurrentDir=/roms/\n");
  LoadSettings();
  keyBindings[BindStart].key = 0xC4;
  settings = Settings{0, 1, 0, 0, 1};
  SaveSettings();
  std::string text = SettingsText();
  for (const char* line : {"key0=2500134", "key7=196", "key10=3618615", "UseSound=0", "Stereo=1", "Throttle=0",
                           "FrameSkip=0", "AutoLoad=1", "CurrentDir=/roms/"}) {
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
  }
  ResetKeyBindings();
  LoadSettings();
  EXPECT_EQ(keyBindings[BindStart].key & 0xFF, 0xC4u);
  EXPECT_EQ(settings.autoLoad, 1u);
  EXPECT_EQ(settings.useSound, 0u);
}

TEST_F(SettingsStoreTest, CurrentDirIsCutBackToItsFolder) {
  const struct {
    const char* stored;  // nullptr: no value
    const char* expected;
  } cases[] = {
      {"/Storage/Games/Sonic.gg", "/Storage/Games/"},
      {"/Storage/Games/", "/Storage/Games/"},
      {"Sonic.gg", "S"},  // no "/": cut to the first character
      {"/", "/"},
      {"", "/"},
      {nullptr, "/"},
  };
  for (const auto& c : cases) {
    SettingsFileClear();
    std::filesystem::remove(SettingsFilePath());
    if (c.stored) WriteSettingsText(std::string("CurrentDir=") + c.stored + "\n");
    LoadSettings();
    EXPECT_EQ(LoadCurrentDir(), c.expected) << (c.stored ? c.stored : "(none)");
  }
}

TEST_F(SettingsStoreTest, StoreCurrentDirKeepsTheOtherValues) {
  WriteSettingsText("FrameSkip=0\nkey4=65\n");
  LoadSettings();
  StoreCurrentDir("/home/me/roms/game.gb");
  std::string text = SettingsText();
  EXPECT_NE(text.find("CurrentDir=/home/me/roms/game.gb\n"), std::string::npos) << text;
  EXPECT_NE(text.find("FrameSkip=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key4=65\n"), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, CommandLineSwitchesHoldForTheRunOnly) {
  WriteSettingsText("UseSound=1\nStereo=0\n");
  LoadSettings();
  Options options;
  options.noSound = true;
  options.stereo = true;
  ApplySettingsOverrides(options);
  EXPECT_EQ(settings.useSound, 0u);
  EXPECT_EQ(settings.stereo, 1u);
  SaveSettings();  // e.g. Done in Key Definitions
  std::string text = SettingsText();
  EXPECT_NE(text.find("UseSound=1\n"), std::string::npos) << "a forced switch keeps its stored value\n" << text;
  EXPECT_NE(text.find("Stereo=0\n"), std::string::npos) << text;

  settings.stereo = 0;  // changed again by the user in Settings: that is stored
  settings.useSound = 1;
  SaveSettings();
  text = SettingsText();
  EXPECT_NE(text.find("Stereo=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UseSound=1\n"), std::string::npos) << text;
}

}  // namespace

TEST_F(SettingsStoreTest, PictureSoundAndModelChoicesComeBackAndOutOfRangeValuesKeepTheDefault) {
  LoadSettings();
  settings.gbModel = 1;
  settings.monoPalette = PaletteOwn;
  settings.monoShade[2] = 0x123456;
  settings.colourCorrection = 1;
  settings.volume = 35;
  settings.mutedGameBoy = 0x5;
  settings.mutedSoundGenerator = 0x8;
  settings.pictureFilter = FilterLcdGrid;
  SaveSettings();
  settings = Settings{};
  LoadSettings();
  EXPECT_EQ(settings.gbModel, 1u);
  EXPECT_EQ(settings.monoPalette, static_cast<uint32_t>(PaletteOwn));
  EXPECT_EQ(settings.monoShade[2], 0x123456u);
  EXPECT_EQ(settings.colourCorrection, 1u);
  EXPECT_EQ(settings.volume, 35u);
  EXPECT_EQ(settings.mutedGameBoy, 0x5u);
  EXPECT_EQ(settings.mutedSoundGenerator, 0x8u);
  EXPECT_EQ(settings.pictureFilter, static_cast<uint32_t>(FilterLcdGrid));

  WriteSettingsText("GbModel=3\nVolume=101\nPictureFilter=7\nMutedGameBoy=16\nMonoShade1=4278190335\n");
  settings = Settings{};
  LoadSettings();
  const Settings defaults;
  EXPECT_EQ(settings.gbModel, defaults.gbModel);
  EXPECT_EQ(settings.volume, defaults.volume);
  EXPECT_EQ(settings.pictureFilter, defaults.pictureFilter);
  EXPECT_EQ(settings.mutedGameBoy, defaults.mutedGameBoy);
  EXPECT_EQ(settings.monoShade[1], 0x0000FFu) << "a shade is a 24-bit colour";
}

TEST_F(SettingsStoreTest, ModelOnTheCommandLineHoldsForTheRunOnly) {
  WriteSettingsText("GbModel=2\n");
  LoadSettings();
  Options options;
  options.model = 1;
  ApplySettingsOverrides(options);
  EXPECT_EQ(GbModelFromSettings(), GbModel::Monochrome);
  SaveSettings();
  EXPECT_NE(SettingsText().find("GbModel=2\n"), std::string::npos) << SettingsText();
}

TEST_F(SettingsStoreTest, MachineOptionsFollowTheSettingsOfTheRunningMachine) {
  const uint32_t own[4] = {0xFFFFFF, 0xAA0000, 0x00AA00, 0x000000};
  const struct {
    const char* what;
    bool segaMachine;
    uint32_t palette;
    uint32_t muted;
    const uint32_t* shades;  // nullptr: the machine's own grey (all zero)
  } cases[] = {
      {"Game Boy, grey", false, PaletteGrey, 0x3, nullptr},
      {"Game Boy, green", false, PaletteGreen, 0x0, kGreenShades},
      {"Game Boy, own colours", false, PaletteOwn, 0x8, own},
      {"Sega machine", true, PaletteGreen, 0x6, kGreenShades},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings = Settings{};
    isGameGear = c.segaMachine;
    settings.monoPalette = c.palette;
    std::copy(own, own + 4, settings.monoShade);
    (c.segaMachine ? settings.mutedSoundGenerator : settings.mutedGameBoy) = c.muted;
    (c.segaMachine ? settings.mutedGameBoy : settings.mutedSoundGenerator) = 0xF;  // the other machine's
    settings.noSpriteLimit = 1;
    const MachineOptions options = MachineOptionsFromSettings();
    EXPECT_EQ(options.mutedChannels, c.muted);
    EXPECT_TRUE(options.noSpriteLimit);
    for (int i = 0; i < 4; i++) EXPECT_EQ(options.monoShades[i], c.shades ? c.shades[i] : 0u) << i;
  }
  isGameGear = false;
}
