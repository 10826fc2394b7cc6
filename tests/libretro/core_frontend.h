// A small libretro front end of the tests' own: loads tavrix_libretro.so
// with dlopen, hands it the callbacks and keeps what it sends back (the
// last picture, the last frame's sound) for the checks.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libretro/libretro_api.h"

namespace core_frontend {

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint16_t> pixels;  // width x height, rows packed
  bool operator==(const Picture&) const = default;
};

struct Received {
  unsigned pixelFormat = 99;
  Picture picture;
  std::vector<int16_t> sound;  // this frame's, interleaved stereo
  uint32_t pad = 0;            // PadBits order, as the RetroPad shows it
  bool keep = true;            // false: take the frames and keep nothing (for timing the core alone)
  std::string optionsSet;      // the core's options as it declared them, "key=text;" each
  bool stereo = false;         // the value the front end gives the core's "Stereo" option
  bool optionsChanged = false;
  std::vector<retro_memory_descriptor> memoryMap;  // as the core last set it
};
inline Received received;

inline bool Environment(unsigned cmd, void* data) {
  if (cmd == kRetroEnvironmentSetPixelFormat) {
    received.pixelFormat = *static_cast<unsigned*>(data);
    return true;
  }
  if (cmd == kRetroEnvironmentSetVariables) {
    received.optionsSet.clear();
    for (auto* v = static_cast<const retro_variable*>(data); v->key; v++)
      received.optionsSet += std::string(v->key) + "=" + v->value + ";";
    return true;
  }
  if (cmd == kRetroEnvironmentGetVariable) {
    auto* variable = static_cast<retro_variable*>(data);
    if (std::strcmp(variable->key, "tavrix_stereo") != 0) return false;
    variable->value = received.stereo ? "enabled" : "disabled";
    return true;
  }
  if (cmd == kRetroEnvironmentGetVariableUpdate) {
    *static_cast<bool*>(data) = received.optionsChanged;
    received.optionsChanged = false;
    return true;
  }
  if (cmd == kRetroEnvironmentSetMemoryMaps) {
    const auto* map = static_cast<const retro_memory_map*>(data);
    received.memoryMap.assign(map->descriptors, map->descriptors + map->num_descriptors);
    return true;
  }
  return cmd == kRetroEnvironmentSetInputDescriptors;
}

inline void Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!received.keep) return;
  Picture& picture = received.picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (unsigned y = 0; y < height; y++)
    std::memcpy(&picture.pixels[static_cast<size_t>(y) * width], static_cast<const uint8_t*>(data) + y * pitch,
                width * 2u);
}

inline size_t AudioBatch(const int16_t* data, size_t frames) {
  if (!received.keep) return frames;
  received.sound.insert(received.sound.end(), data, data + 2 * frames);
  return frames;
}

inline void Poll() {}

inline int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != kRetroDeviceJoypad) return 0;
  struct Button {
    unsigned id;
    uint32_t bit;
  };
  constexpr Button kButtons[] = {
      {kRetroJoypadUp, 0x01}, {kRetroJoypadDown, 0x02}, {kRetroJoypadLeft, 0x04},   {kRetroJoypadRight, 0x08},
      {kRetroJoypadA, 0x10},  {kRetroJoypadB, 0x20},    {kRetroJoypadSelect, 0x40}, {kRetroJoypadStart, 0x80},
  };
  for (const Button& button : kButtons)
    if (button.id == id) return (received.pad & button.bit) ? 1 : 0;
  return 0;
}

// The core's entry points, looked up by name.
struct Core {
  void* handle = nullptr;
#define TAVRIX_ENTRY(name) decltype(&::name) name = nullptr;
  TAVRIX_ENTRY(retro_set_environment)
  TAVRIX_ENTRY(retro_set_video_refresh)
  TAVRIX_ENTRY(retro_set_audio_sample)
  TAVRIX_ENTRY(retro_set_audio_sample_batch)
  TAVRIX_ENTRY(retro_set_input_poll)
  TAVRIX_ENTRY(retro_set_input_state)
  TAVRIX_ENTRY(retro_init)
  TAVRIX_ENTRY(retro_deinit)
  TAVRIX_ENTRY(retro_api_version)
  TAVRIX_ENTRY(retro_get_system_info)
  TAVRIX_ENTRY(retro_get_system_av_info)
  TAVRIX_ENTRY(retro_reset)
  TAVRIX_ENTRY(retro_run)
  TAVRIX_ENTRY(retro_serialize_size)
  TAVRIX_ENTRY(retro_serialize)
  TAVRIX_ENTRY(retro_unserialize)
  TAVRIX_ENTRY(retro_load_game)
  TAVRIX_ENTRY(retro_unload_game)
  TAVRIX_ENTRY(retro_get_memory_data)
  TAVRIX_ENTRY(retro_get_memory_size)
  TAVRIX_ENTRY(retro_cheat_reset)
  TAVRIX_ENTRY(retro_cheat_set)
#undef TAVRIX_ENTRY

  // False with the reason in *error when the library or an entry is missing.
  bool Open(const std::string& path, std::string* error) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      *error = dlerror();
      return false;
    }
    bool found = true;
    auto find = [&](auto* entry, const char* name) {
      *entry = reinterpret_cast<std::remove_reference_t<decltype(*entry)>>(dlsym(handle, name));
      if (!*entry) {
        found = false;
        *error += std::string(name) + " missing; ";
      }
    };
#define TAVRIX_FIND(name) find(&name, #name);
    TAVRIX_FIND(retro_set_environment)
    TAVRIX_FIND(retro_set_video_refresh)
    TAVRIX_FIND(retro_set_audio_sample)
    TAVRIX_FIND(retro_set_audio_sample_batch)
    TAVRIX_FIND(retro_set_input_poll)
    TAVRIX_FIND(retro_set_input_state)
    TAVRIX_FIND(retro_init)
    TAVRIX_FIND(retro_deinit)
    TAVRIX_FIND(retro_api_version)
    TAVRIX_FIND(retro_get_system_info)
    TAVRIX_FIND(retro_get_system_av_info)
    TAVRIX_FIND(retro_reset)
    TAVRIX_FIND(retro_run)
    TAVRIX_FIND(retro_serialize_size)
    TAVRIX_FIND(retro_serialize)
    TAVRIX_FIND(retro_unserialize)
    TAVRIX_FIND(retro_load_game)
    TAVRIX_FIND(retro_unload_game)
    TAVRIX_FIND(retro_get_memory_data)
    TAVRIX_FIND(retro_get_memory_size)
    TAVRIX_FIND(retro_cheat_reset)
    TAVRIX_FIND(retro_cheat_set)
#undef TAVRIX_FIND
    if (!found) return false;
    retro_set_environment(Environment);
    retro_set_video_refresh(Video);
    retro_set_audio_sample([](int16_t, int16_t) {});
    retro_set_audio_sample_batch(AudioBatch);
    retro_set_input_poll(Poll);
    retro_set_input_state(InputState);
    retro_init();
    return true;
  }

  bool Load(const std::string& path) {
    const retro_game_info game{path.c_str(), nullptr, 0, nullptr};
    return retro_load_game(&game);
  }

  // One frame with these buttons held; its picture and sound in `received`.
  void Frame(uint32_t pad) {
    received.pad = pad;
    received.sound.clear();
    retro_run();
  }

  void Close() {
    if (!handle) return;
    retro_deinit();
    dlclose(handle);
    handle = nullptr;
  }
};

}  // namespace core_frontend
