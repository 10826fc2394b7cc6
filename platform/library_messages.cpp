#include "platform/library_messages.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool messagesShown = false;
bool logQuietened = false;

void DropLogMessage(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

void ShowLibraryMessages(bool shown) { messagesShown = shown; }

int BeginLibraryHush() {
  if (messagesShown) return -1;
  if (!logQuietened) {
    SDL_LogSetOutputFunction(DropLogMessage, nullptr);
    logQuietened = true;
  }
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || nothing < 0) {
    if (saved >= 0) close(saved);
    if (nothing >= 0) close(nothing);
    return -1;
  }
  dup2(nothing, STDERR_FILENO);
  close(nothing);
  return saved;
}

void EndLibraryHush(int saved) {
  if (saved < 0) return;
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}
