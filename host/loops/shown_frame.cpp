#include "host/loops/shown_frame.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/app_state.h"
#include "host/link/link_service.h"
#include "host/notices.h"

bool rewindKeyHeld = false;

namespace {

constexpr int kFramesPerSecond = 60;
constexpr uint32_t kShortestRewind = 10, kLongestRewind = 300;
constexpr uint32_t kMostRunAhead = 4;

RewindHistory history;
std::vector<uint8_t> saved;  // the state of the frame kept (run-ahead) or pushed
std::vector<int16_t> unheard;  // the sound of the frames run ahead, dropped
int32_t rewound = 0;
size_t lastFrames = 0, lastBytes = 0;

void ShowRewindNotice() {
  char text[64];
  if (RewindFrames(history) <= 2)
    std::snprintf(text, sizeof text, "Rewind: earliest frame (%.1f s back)", rewound / double(kFramesPerSecond));
  else
    std::snprintf(text, sizeof text, "Rewind: %.1f s back", rewound / double(kFramesPerSecond));
  ShowNotice(text);
}

// One frame back: the state two frames before the newest is loaded and its
// next frame run again with the buttons it had, which draws the earlier
// frame's picture and leaves the machine exactly in the state before the
// newest. The frame runs into the caller's sound sink as it did the first
// time (the caller then silences it). The oldest state cannot be drawn, so
// the one after it is as far back as the history goes.
void StepBack(const MachineFace& face, const PictureBuffer& picture, const SoundSink& sound) {
  if (RewindFrames(history) > 2) {
    RewindPop(&history);
    // The buttons of the frame that made the state wanted.
    const uint32_t earlierPad = history.steps.back().pad;
    RewindPop(&history);
    if (face.loadState(history.newest.data(), history.newest.size(), nullptr)) {
      face.runFrame(earlierPad, picture, sound);
      face.saveState(&saved);
      RewindPush(&history, saved, earlierPad);
      rewound++;
    }
  }
  ShowRewindNotice();
}

}  // namespace

void RestartRewindHistory(const MachineFace& face) {
  history = RewindHistory{};  // its memory given back
  rewound = 0;
  if (!settings.rewind) return;
  history.frameLimit = std::clamp<uint32_t>(settings.rewindSeconds, kShortestRewind, kLongestRewind) * kFramesPerSecond;
  face.saveState(&saved);
  RewindPush(&history, saved, 0);
}

bool RunShownFrame(const MachineFace& face, uint32_t pad, const PictureBuffer& picture, const SoundSink& sound) {
  const bool keeping = settings.rewind && !history.steps.empty();
  // Over the link cable every frame runs once, forward: the partner has
  // already taken this side's lines of the frames that went by.
  const bool linked = LinkJoined();
  if (keeping && rewindKeyHeld && !linked) {
    StepBack(face, picture, sound);
    return false;
  }
  rewound = 0;
  const uint32_t ahead = linked ? 0 : std::min(settings.runAhead, kMostRunAhead);
  if (ahead == 0) {
    face.runFrame(pad, picture, sound);
    if (keeping) face.saveState(&saved);
  } else {
    // The frame kept makes the sound; the frames ahead only the picture,
    // their sound (into a sink of the same layout) dropped.
    face.runFrame(pad, PictureBuffer{}, sound);
    face.saveState(&saved);
    SoundSink dropped;
    if (sound.samples) {
      unheard.resize(static_cast<size_t>(sound.count));
      dropped = SoundSink{unheard.data(), sound.count, sound.channels};
    }
    for (uint32_t k = 1; k <= ahead; k++) face.runFrame(pad, k == ahead ? picture : PictureBuffer{}, dropped);
    face.loadState(saved.data(), saved.size(), nullptr);
  }
  if (keeping) RewindPush(&history, saved, pad);
  return true;
}

int32_t RewoundFrames() { return rewound; }

const RewindHistory& GameRewindHistory() { return history; }

void EndRewindHistory() {
  lastFrames = RewindFrames(history);
  lastBytes = RewindBytes(history);
  history = RewindHistory{};
  rewound = 0;
}

size_t LastRewindFrames() { return lastFrames; }
size_t LastRewindBytes() { return lastBytes; }
