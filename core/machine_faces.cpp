#include "core/machine_face.h"

extern const MachineFace kSegaFace;
extern const MachineFace kGbFace;

const MachineFace& FaceFor(Console console) { return console == Console::GameBoy ? kGbFace : kSegaFace; }
