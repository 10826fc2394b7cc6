// One running program at a time: a lock file in $XDG_RUNTIME_DIR (or the temp
// folder) held by the running program, and a local socket on which a second
// start asks the first to raise its window.
#pragma once

// True when this process now holds the lock. When another holds it, asks that
// one to raise its window and returns false.
bool AcquireSingleInstance();
// True once for each raise request received. The SDL backend's event pump
// polls it itself and raises the window, so the shell need not.
bool TakeRaiseRequest();
void ReleaseSingleInstance();
