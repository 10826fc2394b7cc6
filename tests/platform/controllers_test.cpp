// Game controller events as the SDL backend turns them into messages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"

namespace {

// Keeps only the id and wParam of a message. The defaulted comparison lets EXPECT_EQ match whole
// vectors, so a wrong order or an extra message fails too.
struct Posted {
  uint32_t id;
  uint32_t button;
  bool operator==(const Posted&) const = default;
};

// Takes messages out of the queue until it is empty, so each call shows just what was posted since
// the previous one.
std::vector<Posted> Drain() {
  std::vector<Posted> posted;
  Message message;
  while (PeekAppMessage(&message, AnyWindow, true)) posted.push_back(Posted{message.id, message.wParam});
  return posted;
}

// Hands the event straight to ControllerEvent, so neither a real controller nor SDL's own event
// queue is needed.
void Axis(uint8_t axis, int16_t value) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERAXISMOTION;
  event.caxis.axis = axis;
  event.caxis.value = value;
  ControllerEvent(&event);
}

void Button(uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  event.cbutton.button = button;
  ControllerEvent(&event);
}

TEST(ControllersTest, LeftStickReportsDirectionChangesOutsideTheDeadZone) {
  ClearAppMessages();
  ControllersClose();  // the stick starts centred
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
  EXPECT_TRUE(Drain().empty());
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
  EXPECT_EQ(Drain(), (std::vector<Posted>{{MsgControllerDown, ControllerLeft}}));
  // The lowest value an int16_t can hold. It has no positive counterpart, so it is the edge case
  // for code that negates or takes the magnitude.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);  // still left: nothing new
  EXPECT_TRUE(Drain().empty());
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);  // straight across
  // One event yields two messages, and the release comes first, so left and right are not held
  // together.
  EXPECT_EQ(Drain(), (std::vector<Posted>{{MsgControllerUp, ControllerLeft}, {MsgControllerDown, ControllerRight}}));
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 25000);  // down, while right is held
  // The two axes are tracked apart: moving Y does not release the direction held on X.
  EXPECT_EQ(Drain(), (std::vector<Posted>{{MsgControllerDown, ControllerDown}}));
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_EQ(Drain(), (std::vector<Posted>{{MsgControllerUp, ControllerRight}, {MsgControllerUp, ControllerDown}}));
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);  // the right stick is not a d-pad
  EXPECT_TRUE(Drain().empty());
}

// Seven events give six messages in the order sent. A release is reported with the same button
// code as its press.
TEST(ControllersTest, ButtonsAndTheDpadBecomeControllerMessages) {
  ClearAppMessages();
  Button(SDL_CONTROLLER_BUTTON_A, true);
  Button(SDL_CONTROLLER_BUTTON_A, false);
  Button(SDL_CONTROLLER_BUTTON_B, true);
  Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  Button(SDL_CONTROLLER_BUTTON_START, true);
  Button(SDL_CONTROLLER_BUTTON_BACK, true);
  Button(SDL_CONTROLLER_BUTTON_X, true);  // no console button: ignored
  EXPECT_EQ(Drain(), (std::vector<Posted>{{MsgControllerDown, ControllerSouth},
                                          {MsgControllerUp, ControllerSouth},
                                          {MsgControllerDown, ControllerEast},
                                          {MsgControllerDown, ControllerUp},
                                          {MsgControllerDown, ControllerStart},
                                          {MsgControllerDown, ControllerBack}}));
}

}  // namespace
