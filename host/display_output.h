// Display presentation: the renderers write each finished picture line
// straight into display memory. Picture line y starts at
// frameBufferBase + (38 + y) * rowPitch + 16; pixels are RGB565, two per
// 32-bit store, the left one in the low half.
#pragma once

#include <cstdint>

extern int32_t rowPitch;          // bytes from a pixel to the one in the next line
extern uint8_t* frameBufferBase;  // display pixel (0, 0), valid for the game run
extern int32_t frameCount;        // frames of the running game; drives frame skip

struct DisplayProperties;

// Reads the display's pitches once (again after SetDisplaySize); sets rowPitch.
void ReadDisplayGeometry();
// Takes the display-memory address for the game run; sets frameBufferBase.
void AcquireFrameBuffer();

// The two geometry rules, for any display: the row pitch is the larger of the
// two pitches; a display whose x pitch is the larger has its base moved by
// 319 x y pitch bytes.
int32_t RowPitchFor(const DisplayProperties& properties);
uint8_t* FrameBufferAddress(uint8_t* beginDraw, const DisplayProperties& properties);

// Byte offset of picture line y from frameBufferBase.
inline int32_t PictureLineOffset(int y) { return (38 + y) * rowPitch + 16; }

// True when the renderers draw nothing this frame (frame skip on and
// frameCount odd).
bool SkipThisFrame();

// Where the running machine's picture lies in display memory, for the
// screenshot: pixels, not bytes. The machines set it at game start.
struct PictureArea {
  int x = 8;
  int y = 38;
  int width = 160;
  int height = 144;
};
extern PictureArea pictureArea;
