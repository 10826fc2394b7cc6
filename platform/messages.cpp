#include "platform/messages.h"

#include <deque>
#include <vector>

#include "platform/backend.h"

namespace {

std::deque<Message> queue;

struct ProcEntry {
  uint32_t window;
  WindowProc proc;
};
std::vector<ProcEntry> procs;

// Moves whatever the system has for us into the queue.
void PumpSystemEvents(uint32_t waitMs) {
  if (platformBackend == PlatformBackend::Sdl && SdlWindowIsOpen()) SdlPumpEvents(waitMs);
}

}  // namespace

void SetWindowProc(uint32_t window, WindowProc proc) {
  for (ProcEntry& entry : procs) {
    if (entry.window == window) {
      entry.proc = proc;
      return;
    }
  }
  procs.push_back(ProcEntry{window, proc});
}

void PostAppMessage(const Message& message) { queue.push_back(message); }

bool PeekAppMessage(Message* out, uint32_t window, bool remove) {
  PumpSystemEvents(0);
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    // The quit message belongs to the program, not to a window.
    if (window != AnyWindow && (it->window != window || it->id == MsgQuit)) continue;
    *out = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

bool GetAppMessage(Message* out) {
  for (;;) {
    PumpSystemEvents(0);
    if (!queue.empty()) {
      *out = queue.front();
      queue.pop_front();
      return out->id != MsgQuit;
    }
    if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen()) {
      // Nothing outside the program can ever post here: waiting would hang.
      *out = Message{0, MsgQuit, 0, 0};
      return false;
    }
    PumpSystemEvents(100);
  }
}

bool WaitForAppEvent(uint32_t timeoutMs) {
  if (!queue.empty()) return true;
  if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen()) return false;
  SdlPumpEvents(timeoutMs);
  return true;
}

void DispatchAppMessage(const Message& message) {
  for (const ProcEntry& entry : procs) {
    if (entry.window == message.window) {
      // A copy: the procedure may run nested loops that change the table.
      WindowProc proc = entry.proc;
      if (proc) proc(message);
      return;
    }
  }
}

void ClearAppMessages() { queue.clear(); }
