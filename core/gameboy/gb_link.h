// The Game Boy's serial port joined to a partner's by the link cable.
#pragma once

#include <cstdint>

#include "core/machine_face.h"

// Plugs the cable in (nullptr: pulls it out; the port then works as with
// nobody at the other end, a transfer waiting on the partner's byte taking
// all 1s).
void GbLinkAttach(const LinkCable* cable);
bool GbLinkAttached();
// The end of a slice (a line): this side's lines out, the partner's in.
void GbLinkSliceEnd();
// A transfer on this console's clock whose last bit waits for the byte the
// partner sends back.
bool GbLinkHoldsTransfer();
