// The part of the libretro API that this core uses, declared from its
// public documentation: the entry points a front end calls and the
// callbacks and records it hands over. Values are the API's own.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

constexpr unsigned kRetroApiVersion = 1;

// Devices and the RetroPad's buttons.
constexpr unsigned kRetroDeviceJoypad = 1;
constexpr unsigned kRetroJoypadB = 0;
constexpr unsigned kRetroJoypadSelect = 2;
constexpr unsigned kRetroJoypadStart = 3;
constexpr unsigned kRetroJoypadUp = 4;
constexpr unsigned kRetroJoypadDown = 5;
constexpr unsigned kRetroJoypadLeft = 6;
constexpr unsigned kRetroJoypadRight = 7;
constexpr unsigned kRetroJoypadA = 8;

// Memory areas the front end may ask for.
constexpr unsigned kRetroMemorySaveRam = 0;
constexpr unsigned kRetroMemorySystemRam = 2;

constexpr unsigned kRetroRegionNtsc = 0;

// Environment commands.
constexpr unsigned kRetroEnvironmentSetPixelFormat = 10;
constexpr unsigned kRetroEnvironmentSetInputDescriptors = 11;
constexpr unsigned kRetroEnvironmentGetVariable = 15;
constexpr unsigned kRetroEnvironmentSetVariables = 16;
constexpr unsigned kRetroEnvironmentGetVariableUpdate = 17;
constexpr unsigned kRetroPixelFormatRgb565 = 2;
// Commands the front end may not know (it answers false).
constexpr unsigned kRetroEnvironmentExperimental = 0x10000;
constexpr unsigned kRetroEnvironmentSetMemoryMaps = 36 | kRetroEnvironmentExperimental;

// The console's memory as the front end's cheats, achievements and memory
// viewer read it: each descriptor a block at its console address.
constexpr uint64_t kRetroMemdescConst = 1 << 0;
constexpr uint64_t kRetroMemdescSystemRam = 1 << 2;
constexpr uint64_t kRetroMemdescSaveRam = 1 << 3;
constexpr uint64_t kRetroMemdescVideoRam = 1 << 4;
struct retro_memory_descriptor {
  uint64_t flags;
  void* ptr;
  size_t offset;
  size_t start;       // the console address of ptr + offset
  size_t select;      // 0: the front end works it out from start and len
  size_t disconnect;
  size_t len;
  const char* addrspace;
};
struct retro_memory_map {
  const retro_memory_descriptor* descriptors;
  unsigned num_descriptors;
};

struct retro_system_info {
  const char* library_name;
  const char* library_version;
  const char* valid_extensions;  // "|"-separated, without dots
  bool need_fullpath;            // the core loads the file itself from `path`
  bool block_extract;            // archives are handed over as they are
};

struct retro_game_geometry {
  unsigned base_width;
  unsigned base_height;
  unsigned max_width;
  unsigned max_height;
  float aspect_ratio;  // <= 0: width / height
};

struct retro_system_timing {
  double fps;
  double sample_rate;
};

struct retro_system_av_info {
  retro_game_geometry geometry;
  retro_system_timing timing;
};

struct retro_game_info {
  const char* path;
  const void* data;
  size_t size;
  const char* meta;
};

// A core option: set as "Description; first|second|..." (the first is the
// default), read back as the chosen value.
struct retro_variable {
  const char* key;
  const char* value;
};

struct retro_input_descriptor {
  unsigned port;
  unsigned device;
  unsigned index;
  unsigned id;
  const char* description;  // a null description ends the list
};

using retro_environment_t = bool (*)(unsigned cmd, void* data);
using retro_video_refresh_t = void (*)(const void* data, unsigned width, unsigned height, size_t pitch);
using retro_audio_sample_t = void (*)(int16_t left, int16_t right);
using retro_audio_sample_batch_t = size_t (*)(const int16_t* data, size_t frames);
using retro_input_poll_t = void (*)();
using retro_input_state_t = int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);

#define TAVRIX_RETRO_API __attribute__((visibility("default")))

TAVRIX_RETRO_API void retro_set_environment(retro_environment_t environment);
TAVRIX_RETRO_API void retro_set_video_refresh(retro_video_refresh_t refresh);
TAVRIX_RETRO_API void retro_set_audio_sample(retro_audio_sample_t sample);
TAVRIX_RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch);
TAVRIX_RETRO_API void retro_set_input_poll(retro_input_poll_t poll);
TAVRIX_RETRO_API void retro_set_input_state(retro_input_state_t state);
TAVRIX_RETRO_API void retro_init();
TAVRIX_RETRO_API void retro_deinit();
TAVRIX_RETRO_API unsigned retro_api_version();
TAVRIX_RETRO_API void retro_get_system_info(retro_system_info* info);
TAVRIX_RETRO_API void retro_get_system_av_info(retro_system_av_info* info);
TAVRIX_RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
TAVRIX_RETRO_API void retro_reset();
TAVRIX_RETRO_API void retro_run();
TAVRIX_RETRO_API size_t retro_serialize_size();
TAVRIX_RETRO_API bool retro_serialize(void* data, size_t size);
TAVRIX_RETRO_API bool retro_unserialize(const void* data, size_t size);
TAVRIX_RETRO_API void retro_cheat_reset();
TAVRIX_RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char* code);
TAVRIX_RETRO_API bool retro_load_game(const retro_game_info* game);
TAVRIX_RETRO_API bool retro_load_game_special(unsigned type, const retro_game_info* info, size_t count);
TAVRIX_RETRO_API void retro_unload_game();
TAVRIX_RETRO_API unsigned retro_get_region();
TAVRIX_RETRO_API void* retro_get_memory_data(unsigned id);
TAVRIX_RETRO_API size_t retro_get_memory_size(unsigned id);

}  // extern "C"
