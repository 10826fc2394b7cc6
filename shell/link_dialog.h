// File > Link > Join a Partner: asks for the partner's address.
#pragma once

#include <string>

// The "HOST:PORT" (or HOST alone, for the usual port) the player typed, or
// "" when cancelled.
std::string RunLinkJoinDialog();
