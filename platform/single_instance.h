// One running program at a time: a lock file held by the running program and a
// local socket beside it, on which a second start hands its request (a ROM to
// open, or just "come to the front") to the first. Both live in
// $XDG_RUNTIME_DIR/tavrix/, else in "tavrix-<uid>" in $TMPDIR or /tmp: a
// folder of this user's with no access for anyone else. When that folder is
// anything else (a link, another user's, open to others) it is not used and
// the program runs without the rule, saying so on standard error.
#pragma once

#include <string>

// True when this process now holds the lock (or when no private folder could
// be had and the program runs without the rule). When another instance holds
// it, sends that one a request carrying romPath ("" for a plain raise) and
// returns false: the caller then ends. A relative romPath is sent made
// absolute, as the running program's working folder may differ.
bool AcquireSingleInstance(const std::string& romPath);
// True once for each request received; *romPath gets the ROM path the request
// carried, or "" for a plain raise. Requests are taken only from this user,
// and only a plain raise or an absolute path counts; anything else is dropped.
// Returns at once when nothing is waiting. The SDL backend's event pump polls
// it itself and raises the window.
bool TakeRaiseRequest(std::string* romPath);
void ReleaseSingleInstance();
