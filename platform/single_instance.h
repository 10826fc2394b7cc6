// One running program at a time: a lock file in $XDG_RUNTIME_DIR (or the temp
// folder) held by the running program, and a local socket on which a second
// start asks the first to raise its window.
#pragma once

// True when this process now holds the lock. When another holds it, asks that
// one to raise its window and returns false.
bool AcquireSingleInstance();
// Polled by the running program: true once for each raise request received.
bool TakeRaiseRequest();
void ReleaseSingleInstance();
