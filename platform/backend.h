// Internals shared by the platform layer's own files. Nothing outside
// platform/ includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/platform.h"

extern PlatformBackend platformBackend;

// SDL backend: window, OpenGL and Dear ImGui (sdl_window.cpp).
bool SdlWindowOpen(const PlatformOptions& options);
void SdlWindowClose();
bool SdlWindowIsOpen();
// Whether the window manager has shown the window (its first expose).
bool SdlWindowExposed();
// Turns waiting SDL events into messages; waits up to waitMs for the first.
// Returns true when at least one SDL event was handled.
bool SdlPumpEvents(uint32_t waitMs);
// Shows area.source of the display memory (rows of `pitchPixels` pixels).
void SdlPresent(const uint16_t* pixels, int pitchPixels, const PresentedArea& area);
// Where the area goes in the window as it is now.
DisplayRect SdlPresentedRect(const PresentedArea& area);
void SdlSetTitle(const std::string& title);
void SdlRaiseWindow();
bool SdlShowError(const std::string& text, const std::string& caption);

// The area chooser's answer with its source clipped to display memory
// (display.cpp).
PresentedArea ChosenPresentedArea();

// Game controllers (controllers.cpp); `sdlEvent` is an SDL_Event.
void ControllersOpen();
void ControllersClose();
void ControllerEvent(const void* sdlEvent);

// WAV capture of every buffer written to the wave-out (wav_capture.cpp).
bool WavCaptureStart(const std::string& path);
void WavCaptureFormat(int rate, int channels);
void WavCaptureAppend(const int16_t* samples, uint32_t count, int channels);  // count: of both channels
void WavCaptureFlush();  // brings the RIFF header up to date
void WavCaptureEnd();

// Wave-out teardown at shutdown (wave_out.cpp).
void WaveOutShutdown();
