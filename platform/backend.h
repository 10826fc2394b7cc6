// Internals shared by the platform layer's own files. Nothing outside
// platform/ includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

extern PlatformBackend platformBackend;

// SDL backend: window, OpenGL and Dear ImGui (sdl_window.cpp).
bool SdlWindowOpen(int scale, int width, int height);
void SdlWindowClose();
bool SdlWindowIsOpen();
// Turns waiting SDL events into messages; waits up to waitMs for the first.
// Returns true when at least one SDL event was handled.
bool SdlPumpEvents(uint32_t waitMs);
void SdlPresent(const uint16_t* pixels, int width, int height);
void SdlResizeWindow(int width, int height);
void SdlSetTitle(const std::string& title);
void SdlRaiseWindow();
bool SdlShowError(const std::string& text, const std::string& caption);

// Game controllers (controllers.cpp); `sdlEvent` is an SDL_Event.
void ControllersOpen();
void ControllersClose();
void ControllerEvent(const void* sdlEvent);

// WAV capture of every buffer written to the wave-out (wav_capture.cpp).
bool WavCaptureStart(const std::string& path);
void WavCaptureFormat(int rate, int channels);
void WavCaptureAppend(const uint8_t* data, uint32_t length, int channels);
void WavCaptureFlush();  // brings the RIFF header up to date
void WavCaptureEnd();

// Wave-out teardown at shutdown (wave_out.cpp).
void WaveOutShutdown();
