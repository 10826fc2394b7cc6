#include "shell/options.h"

#include <cstdlib>
#include <cstring>

#include "core/cheat_codes.h"
#include "host/app_state.h"
#include "host/link/link_service.h"
#include "roms/rom_files.h"

namespace {

const char kUsage[] =
    "usage: tavrix [options] [ROM]\n"
    "\n"
    "  ROM                     start this image at once, as if chosen in the file\n"
    "                          browser and started\n"
    "  --headless              no window and no audio device; needs a ROM; stored\n"
    "                          settings are neither read nor written: defaults apply,\n"
    "                          but throttle is off unless asked for\n"
    "  --frames N              end the game after N frames as Quit Game does (the\n"
    "                          state is saved), then exit\n"
    "  --screenshot FILE       at exit write the picture as PNG: 160 x 144 (Game Gear,\n"
    "                          Game Boy), 256 x 192 (Master System)\n"
    "  --wav FILE              write every sample handed to the sound output as a WAV\n"
    "                          file (signed 16-bit PCM, 44100 Hz, 1 or 2 channels)\n"
    "  --press F1-F2:BUTTONS   hold console buttons (comma list of up, down, left,\n"
    "                          right, a, b, select, start) from frame F1 to frame F2;\n"
    "                          may repeat; the button rewind holds the rewind key\n"
    "                          (and turns --rewind on)\n"
    "  --rewind                keep a rewind history of the last 60 s\n"
    "  --run-ahead N           run N frames (0 to 4) ahead of the one shown\n"
    "  --cheat CODE            turn a cheat code on for this run; may repeat\n"
    "  --serial FILE           Game Boy: append each byte the game sends through the\n"
    "                          serial port (SB at the moment SC is written with bit 7\n"
    "                          set); - is standard output\n"
    "  --debug-console FILE    Game Gear / Master System: append the text the game\n"
    "                          writes to the homebrew debug console ports; - is\n"
    "                          standard output\n"
    "  --debug-script FILE     headless: run the debugger's commands of FILE (one a\n"
    "                          line, # comments); the labels of the game's .sym,\n"
    "                          .noi or .map beside it are known\n"
    "  --trace FILE            headless: write one line of the processor's state\n"
    "                          for each instruction run\n"
    "  --ly N                  Game Boy: LY reads as N (0x90 for the logs of the\n"
    "                          Gameboy Doctor tool)\n"
    "  --stereo, --frameskip, --throttle, --autoload, --no-sound, --no-sprite-limit\n"
    "                          set that setting for this run\n"
    "  --model auto|dmg|cgb    the Game Boy for this run: automatic (the Color for\n"
    "                          every game), the original Game Boy, the Color\n"
    "  --stats                 at exit print one line frames=N seconds=S fps=F,\n"
    "                          and when a sound device played, one line\n"
    "                          sound queue_ms=MIN/AVG/MAX dropped=N underruns=M;\n"
    "                          with a rewind history, one line rewind frames=N\n"
    "                          bytes=B (the frames it holds and their bytes)\n"
    "  --link-listen [ADDRESS:]PORT\n"
    "                          wait for a partner's link cable at ADDRESS (127.0.0.1\n"
    "                          unless given) and PORT (7766 is the usual one);\n"
    "                          headless, up to 10 seconds before the first frame\n"
    "  --link-connect HOST:PORT\n"
    "                          join the partner waiting at HOST:PORT by link cable\n"
    "  --demo                  run the built-in demo cartridge\n"
    "  --fullscreen            start in full screen\n"
    "  --scale N               open the window at N times the picture\n"
    "  --verbose               let the sound and video libraries' own messages\n"
    "                          through to the terminal\n"
    "  --version               print tavrix and the version\n"
    "  --help                  print this text\n"
    "\n"
    "Keys (Options > Define Keys changes them):\n"
    "  cursor keys             Up, Down, Left, Right\n"
    "  X, Z                    A, B (the digits 1 and 2 as well)\n"
    "  Right Shift, Enter      Select, Start (the digits 3 and 4 as well)\n"
    "  0, 7, Escape            pause, reset, leave the game\n"
    "  F1, F2                  the File and Options menus (they pause the game)\n"
    "  F5, F8, F6/F7           save, load, choose the state slot\n"
    "  Tab (held), F12, F11    fast-forward, screenshot, full screen\n"
    "A game controller: the d-pad or left stick, A, B, Back (Select), Start, and\n"
    "Guide to pause.\n"
    "\n"
    "Exit status: 0 when the game ran; 1 when the image could not be loaded;\n"
    "2 for a usage error; 3 when the game ran but an output was lost: a state,\n"
    "battery, --wav or --screenshot file could not be written (the reason is\n"
    "on standard error).\n";

// A whole non-negative decimal number that fits in 31 bits.
bool ParseCount(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > 0x7FFFFFFF) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

uint32_t ButtonBit(const std::string& name) {
  static const char* const kNames[] = {"up", "down", "left", "right", "a", "b", "select", "start", "rewind"};
  for (uint32_t i = 0; i < 9; i++)
    if (name == kNames[i]) return 1u << i;
  return 0;
}

// "F1-F2:BUTTONS"
bool ParsePress(const std::string& text, PressSpan* span, std::string* error) {
  size_t dash = text.find('-');
  size_t colon = text.find(':');
  if (dash == std::string::npos || colon == std::string::npos || dash > colon ||
      !ParseCount(text.substr(0, dash), &span->firstFrame) ||
      !ParseCount(text.substr(dash + 1, colon - dash - 1), &span->lastFrame)) {
    *error = "--press wants F1-F2:BUTTONS, for example 10-20:right,a; got \"" + text + "\"";
    return false;
  }
  if (span->lastFrame < span->firstFrame) {
    *error = "--press " + text + ": the last frame comes before the first";
    return false;
  }
  span->buttons = 0;
  std::string buttons = text.substr(colon + 1);
  size_t start = 0;
  for (;;) {
    size_t comma = buttons.find(',', start);
    std::string name = buttons.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint32_t bit = ButtonBit(name);
    if (!bit) {
      *error = "--press " + text + ": unknown button \"" + name +
               "\" (up, down, left, right, a, b, select, start, rewind)";
      return false;
    }
    span->buttons |= bit;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

const char* UsageText() { return kUsage; }

const char* ProgramVersion() { return TAVRIX_VERSION; }

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  *options = Options{};
  bool optionsEnd = false;
  for (int i = 1; i < argc; i++) {
    std::string argument = argv[i];
    if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
      if (!options->romPath.empty()) {
        *error = "only one ROM image can be started (\"" + options->romPath + "\" and \"" + argument + "\")";
        return false;
      }
      options->romPath = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    // "--name=value" and "--name value" alike.
    std::string name = argument, value;
    bool inlineValue = false;
    if (size_t equals = argument.find('='); equals != std::string::npos && argument.rfind("--", 0) == 0) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      inlineValue = true;
    }
    auto takeValue = [&](std::string* out) {
      if (inlineValue) {
        *out = value;
      } else if (i + 1 < argc) {
        *out = argv[++i];
      } else {
        *error = name + " needs a value";
        return false;
      }
      if (out->empty()) {
        *error = name + " needs a value";
        return false;
      }
      return true;
    };
    struct Flag {
      const char* name;
      bool Options::*field;
    };
    static const Flag kFlags[] = {
        {"--headless", &Options::headless}, {"--stereo", &Options::stereo},     {"--frameskip", &Options::frameSkip},
        {"--throttle", &Options::throttle}, {"--autoload", &Options::autoLoad}, {"--no-sound", &Options::noSound},
        {"--stats", &Options::stats},       {"--demo", &Options::demo},         {"--help", &Options::help},
        {"--version", &Options::version},   {"--fullscreen", &Options::fullScreen},
        {"--verbose", &Options::verbose},
        {"--no-sprite-limit", &Options::noSpriteLimit},
        {"--rewind", &Options::rewind},
    };
    bool matched = false;
    for (const Flag& flag : kFlags) {
      if (name != flag.name) continue;
      if (inlineValue) {
        *error = name + " takes no value";
        return false;
      }
      options->*flag.field = true;
      matched = true;
    }
    if (matched) {
      if (options->help || options->version) return true;  // nothing else matters
      continue;
    }
    std::string text;
    if (name == "--frames") {
      if (!takeValue(&text)) return false;
      if (!ParseCount(text, &options->frames) || options->frames < 1) {
        *error = "--frames wants a whole number of at least 1, not \"" + text + "\"";
        return false;
      }
    } else if (name == "--press") {
      PressSpan span;
      if (!takeValue(&text) || !ParsePress(text, &span, error)) return false;
      options->presses.push_back(span);
      if (span.buttons & kRewindPress) options->rewind = true;
    } else if (name == "--run-ahead") {
      if (!takeValue(&text)) return false;
      if (!ParseCount(text, &options->runAhead) || options->runAhead > 4) {
        *error = "--run-ahead wants a whole number from 0 to 4, not \"" + text + "\"";
        return false;
      }
    } else if (name == "--cheat") {
      if (!takeValue(&text)) return false;
      options->cheats.push_back(text);
    } else if (name == "--scale") {
      if (!takeValue(&text)) return false;
      if (!ParseCount(text, &options->scale) || options->scale < 1 || options->scale > 16) {
        *error = "--scale wants a whole number from 1 to 16, not \"" + text + "\"";
        return false;
      }
    } else if (name == "--model") {
      if (!takeValue(&text)) return false;
      static const char* const kModels[] = {"auto", "dmg", "cgb"};
      options->model = -1;
      for (int32_t i = 0; i < 3; i++)
        if (text == kModels[i]) options->model = i;
      if (options->model < 0) {
        *error = "--model wants auto, dmg or cgb, not \"" + text + "\"";
        return false;
      }
    } else if (name == "--screenshot") {
      if (!takeValue(&options->screenshotPath)) return false;
    } else if (name == "--wav") {
      if (!takeValue(&options->wavPath)) return false;
    } else if (name == "--link-listen" || name == "--link-connect") {
      std::string* field = name == "--link-listen" ? &options->linkListen : &options->linkConnect;
      if (!takeValue(field)) return false;
      LinkRequest request;
      const auto mode = name == "--link-listen" ? LinkRequest::Mode::Listen : LinkRequest::Mode::Connect;
      if (!ParseLinkAddress(*field, mode, &request, error)) return false;
    } else if (name == "--serial") {
      if (!takeValue(&options->serialPath)) return false;
    } else if (name == "--debug-console") {
      if (!takeValue(&options->debugConsolePath)) return false;
    } else if (name == "--debug-script") {
      if (!takeValue(&options->debugScriptPath)) return false;
    } else if (name == "--trace") {
      if (!takeValue(&options->tracePath)) return false;
    } else if (name == "--ly") {
      if (!takeValue(&text)) return false;
      char* end = nullptr;
      const long ly = std::strtol(text.c_str(), &end, 0);
      if (*end != '\0' || ly < 0 || ly > 255) {
        *error = "--ly wants a number from 0 to 255 (0x90 or 144), not \"" + text + "\"";
        return false;
      }
      options->fixedLy = static_cast<int32_t>(ly);
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  if (options->demo && !options->romPath.empty()) {
    *error = "--demo and a ROM image cannot both be started";
    return false;
  }
  if (!options->linkListen.empty() && !options->linkConnect.empty()) {
    *error = "--link-listen and --link-connect cannot both be given";
    return false;
  }
  // The window has no debugger console yet: these would be ignored there.
  if (!options->headless && (!options->debugScriptPath.empty() || !options->tracePath.empty() || options->fixedLy >= 0)) {
    *error = "--debug-script, --trace and --ly need --headless";
    return false;
  }
  if (options->headless && !options->demo && options->romPath.empty()) {
    *error = "--headless needs a ROM image or --demo";
    return false;
  }
  // Each code is read as the machine the image's name picks reads it (the
  // demo is a Game Boy game); without a name either machine may take it.
  bool sega = false;
  const bool known = options->demo || PickMachineByName(options->romPath, &sega);
  for (const std::string& code : options->cheats) {
    std::vector<CheatPatch> patches;
    std::string reason, segaReason;
    const bool readable = known ? DecodeCheatCode(sega ? Console::GameGear : Console::GameBoy, code, &patches, &reason)
                                : DecodeCheatCode(Console::GameBoy, code, &patches, &reason) ||
                                      DecodeCheatCode(Console::GameGear, code, &patches, &segaReason);
    if (!readable) {
      *error = "--cheat " + code + ": " + reason;
      return false;
    }
  }
  return true;
}

void RequestLinkFromOptions(const Options& options) {
  LinkRequest request;
  if (!options.linkListen.empty())
    ParseLinkAddress(options.linkListen, LinkRequest::Mode::Listen, &request, nullptr);
  else if (!options.linkConnect.empty())
    ParseLinkAddress(options.linkConnect, LinkRequest::Mode::Connect, &request, nullptr);
  // Headless, the partner is waited for before the first frame so that a
  // linked run goes the same way every time; the window takes one later too.
  const bool waits = options.headless || request.mode == LinkRequest::Mode::Connect;
  request.waitMilliseconds = waits ? (options.headless ? 10000 : 3000) : 0;
  SetLinkRequest(request);
}

void ApplyOptionSettings(const Options& options, Settings* target) {
  if (options.stereo) target->stereo = 1;
  if (options.frameSkip) target->frameSkip = 1;
  if (options.throttle) target->throttle = 1;
  if (options.autoLoad) target->autoLoad = 1;
  if (options.noSound) target->useSound = 0;
  if (options.model >= 0) target->gbModel = static_cast<uint32_t>(options.model);
  if (options.noSpriteLimit) target->noSpriteLimit = 1;
  if (options.rewind) target->rewind = 1;
  if (options.runAhead >= 0) target->runAhead = static_cast<uint32_t>(options.runAhead);
}
