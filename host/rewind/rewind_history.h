// The rewind history: the states of the last frames run, newest last, each
// with the buttons of the frame that made it. The newest state is kept
// whole; every older one is kept as its difference from the state after it
// (the operations that rebuild it from that state: runs copied, bytes
// given), so a step back rebuilds one state from the one held, and the
// oldest can be let go without touching the others. A state file of the
// machines is mostly the same bytes frame to frame, but its memory image is
// zero-run encoded, so a change inside it may move the bytes after it: the
// difference finds where the two states line up again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct RewindStep {
  std::vector<uint8_t> back;  // rebuilds the state before this one from this one; empty for the oldest
  uint32_t pad = 0;           // the buttons of the frame that made this state
};

struct RewindHistory {
  size_t frameLimit = 3600;      // states held at most
  size_t byteLimit = 32u << 20;  // bytes held at most (differences and the newest state)
  std::deque<RewindStep> steps;  // oldest first; the newest is `newest`
  std::vector<uint8_t> newest;   // the newest state, whole
  size_t bytes = 0;              // what the steps' differences and `newest` take
};

// Forgets every state.
void RewindClear(RewindHistory* history);
// Takes the state a frame with `pad` has just made; the oldest states go
// when a limit is passed.
void RewindPush(RewindHistory* history, const std::vector<uint8_t>& state, uint32_t pad);
// Drops the newest state: `newest` becomes the one before it. False (nothing
// changed) when one state or none is held.
bool RewindPop(RewindHistory* history);
// States held, and the bytes they take.
size_t RewindFrames(const RewindHistory& history);
size_t RewindBytes(const RewindHistory& history);

// The difference of `older` from `newer`, appended to *out, and the older
// state rebuilt from it (false for a difference that does not fit `newer`).
void EncodeStateDifference(const uint8_t* older, size_t olderBytes, const uint8_t* newer, size_t newerBytes,
                           std::vector<uint8_t>* out);
bool ApplyStateDifference(const uint8_t* difference, size_t differenceBytes, const uint8_t* newer,
                          size_t newerBytes, std::vector<uint8_t>* older);
