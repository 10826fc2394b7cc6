#include "host/display_output.h"

#include "host/app_state.h"
#include "platform/display.h"

int32_t rowPitch = 0;
uint8_t* frameBufferBase = nullptr;
int32_t frameCount = 0;
PictureArea pictureArea;

namespace {

DisplayProperties display{};  // as read at start-up

}  // namespace

// A display scanned sideways (x pitch above y pitch) runs its picture lines
// along the x axis.
int32_t RowPitchFor(const DisplayProperties& properties) {
  return properties.xPitch > properties.yPitch ? properties.xPitch : properties.yPitch;
}

uint8_t* FrameBufferAddress(uint8_t* beginDraw, const DisplayProperties& properties) {
  if (properties.xPitch > properties.yPitch) beginDraw += 319 * properties.yPitch;
  return beginDraw;
}

void ReadDisplayGeometry() {
  display = GetDisplayProperties();
  rowPitch = RowPitchFor(display);
}

void AcquireFrameBuffer() {
  frameBufferBase = FrameBufferAddress(DisplayBeginDraw(), display);
  DisplayEndDraw();
}

bool SkipThisFrame() { return (settings.frameSkip & static_cast<uint32_t>(frameCount)) != 0; }
