// The Game Gear's link port joined to a partner's by the Gear-to-Gear cable.
#pragma once

#include "core/machine_face.h"

// Plugs the cable in (nullptr: pulls it out; the rings then fill and drain
// no more, as with nobody at the other end).
void SegaLinkAttach(const LinkCable* cable);
// After each line of the frame: at a slice's end (every 16 lines and the
// frame's last) the serial bytes and the parallel byte go out, the
// partner's come in.
void SegaLinkLineEnd(int line);
