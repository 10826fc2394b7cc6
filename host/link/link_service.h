// The link cable between two Tavrix programs over TCP: one side waits for a
// partner (127.0.0.1 unless the player names another address), the other
// joins it; then each frame's slices go back and forth (core/machine_face.h,
// LinkCable). A partner that leaves, stops answering or sends what no
// Tavrix sends is as a cable pulled out: the game plays on alone. Messages
// go to standard error (each beginning "link:") and on screen.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine_face.h"

constexpr uint16_t kDefaultLinkPort = 7766;

struct LinkRequest {
  enum class Mode : uint8_t { None, Listen, Connect } mode = Mode::None;
  std::string host;  // Listen: the address to take (127.0.0.1 by default); Connect: the partner's
  uint16_t port = kDefaultLinkPort;
  // Before the first frame, wait this long for a partner (Listen) or to
  // reach one (Connect); 0: a listener takes a partner at a frame boundary.
  int32_t waitMilliseconds = 0;
};

// "[ADDRESS:]PORT" for listen, "HOST:PORT" for connect; false with why.
bool ParseLinkAddress(const std::string& text, LinkRequest::Mode mode, LinkRequest* request, std::string* error);

// The link wanted for the games started from now on (Mode::None: none).
void SetLinkRequest(const LinkRequest& request);
const LinkRequest& CurrentLinkRequest();

// The game run's calls: a game started on `face` (of `console`); a frame
// boundary (a waiting listener takes its partner, a second one is turned
// away); the game ended (the partner told, everything closed).
void LinkGameStarted(const MachineFace& face, Console console);
void LinkFrameBoundary();
void LinkGameEnded();

// The desktop's File > Link: the link `wanted` for the running game from
// now on (the one it has is left first).
void StartLinkNow(const LinkRequest& wanted);

// A partner is joined now.
bool LinkJoined();
// Pulls the cable with `why` told (a state loaded while linked).
void LeaveLink(const std::string& why);
