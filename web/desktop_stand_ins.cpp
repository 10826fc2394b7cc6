// The desktop's shared values that the machines' start-up code still
// names. The browser build has no desktop: these are plain storage the
// machines write and read for themselves, nothing more.
#include "host/app_state.h"
#include "host/display_output.h"
#include "host/rom_loader.h"
#include "platform/display.h"

Settings settings;
bool isGameGear = false;
uint8_t* RomImage = nullptr;
int32_t romSize = 0;
uint8_t* GbRomImage = nullptr;
int32_t gbRomSize = 0;
int32_t rowPitch = 0;
uint8_t* frameBufferBase = nullptr;
int32_t frameCount = 0;
PictureArea pictureArea;

// The desktop's display memory: the face hands the machines the page's own
// picture buffer on every frame, so there is nothing to size, fill or map.
DisplayProperties GetDisplayProperties() { return DisplayProperties{kDisplayMaxWidth, kDisplayMaxHeight, 2, 512, 16}; }
void SetDisplaySize(int, int) {}
void FillDisplayRect(int, int, int, int, uint16_t) {}
void ReadDisplayGeometry() {}
void AcquireFrameBuffer() {}
bool SkipThisFrame() { return false; }
