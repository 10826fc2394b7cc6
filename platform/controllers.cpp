// Game controllers of the SDL backend: opened when plugged in, closed when
// pulled out; buttons, the d-pad and the left stick become controller
// messages for the main window.
#include <SDL.h>

#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"

namespace {

std::vector<SDL_GameController*> controllers;

// Stick positions nearer the centre than this count as released.
constexpr int kStickDeadZone = 12000;

// Directions the left stick holds now, as ControllerButton bits.
uint32_t stickHeld = 0;

void PostButton(uint32_t button, bool down) {
  PostAppMessage(Message{0, down ? MsgControllerDown : MsgControllerUp, button, 0});
}

bool ButtonFromSdl(uint8_t sdlButton, uint32_t* button) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: *button = ControllerUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: *button = ControllerDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: *button = ControllerLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: *button = ControllerRight; return true;
    case SDL_CONTROLLER_BUTTON_A: *button = ControllerSouth; return true;
    case SDL_CONTROLLER_BUTTON_B: *button = ControllerEast; return true;
    case SDL_CONTROLLER_BUTTON_BACK: *button = ControllerBack; return true;
    case SDL_CONTROLLER_BUTTON_START: *button = ControllerStart; return true;
    case SDL_CONTROLLER_BUTTON_GUIDE: *button = ControllerGuide; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: *button = ControllerLeftShoulder; return true;
    default: return false;
  }
}

// One stick axis drives a pair of directions; report only the changes.
void StickAxis(int value, uint32_t negative, uint32_t positive) {
  uint32_t wanted = value < -kStickDeadZone ? (1u << negative) : value > kStickDeadZone ? (1u << positive) : 0;
  for (uint32_t direction : {negative, positive}) {
    uint32_t bit = 1u << direction;
    if ((stickHeld & bit) != (wanted & bit)) PostButton(direction, (wanted & bit) != 0);
  }
  stickHeld = (stickHeld & ~((1u << negative) | (1u << positive))) | wanted;
}

}  // namespace

void ControllersOpen() {
  // Devices present at start-up arrive as device-added events too.
  SDL_GameControllerEventState(SDL_ENABLE);
}

void ControllersClose() {
  for (SDL_GameController* controller : controllers) SDL_GameControllerClose(controller);
  controllers.clear();
  stickHeld = 0;
}

void ControllerEvent(const void* sdlEvent) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
        controllers.push_back(controller);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (size_t i = 0; i < controllers.size(); i++) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controllers[i]);
        if (SDL_JoystickInstanceID(joystick) == event.cdevice.which) {
          SDL_GameControllerClose(controllers[i]);
          controllers.erase(controllers.begin() + static_cast<long>(i));
          break;
        }
      }
      // A pulled controller releases whatever its stick held.
      StickAxis(0, ControllerLeft, ControllerRight);
      StickAxis(0, ControllerUp, ControllerDown);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      uint32_t button;
      if (ButtonFromSdl(event.cbutton.button, &button)) PostButton(button, event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) StickAxis(event.caxis.value, ControllerLeft, ControllerRight);
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) StickAxis(event.caxis.value, ControllerUp, ControllerDown);
      break;
    default:
      break;
  }
}
