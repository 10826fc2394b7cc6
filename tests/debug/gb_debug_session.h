// A Game Boy game loaded through a face and a debugger session started on
// it as the window starts one: no script, its output in a temporary file,
// the stops told to `onStop`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/debugger.h"

// False (with the reason in *error) when the game does not load.
inline bool StartGbSession(const MachineFace& face, const std::vector<uint8_t>& image, void (*onStop)(),
                           DebugSession* session, std::string* error) {
  GameImage game;
  game.console = Console::GameBoy;
  game.bytes = image.data();
  game.size = image.size();
  if (!face.load(game, error)) return false;
  session->face = &face;
  session->console = Console::GameBoy;
  session->out = std::tmpfile();
  session->onStop = onStop;
  DebuggerStart(*session);
  return true;
}

inline void EndGbSession(const MachineFace& face, DebugSession* session) {
  DebuggerStop();
  face.end();
  if (session->out) std::fclose(session->out);
  session->out = nullptr;
}
