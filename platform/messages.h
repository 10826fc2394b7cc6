// The program's message queue: post, peek, get and dispatch to the one window
// procedure, as the handheld's window manager did. SDL events become key,
// focus, close and paint messages; menu choices post MsgCommand with the main
// window's command ids.
#pragma once

#include <cstdint>

// Key messages: lParam bit 30 is set on auto-repeated key-downs (the key was
// already down), as on the handheld.
enum MessageId : uint32_t {
  MsgPaint = 0x000F,
  MsgClose = 0x0010,
  MsgQuit = 0x0012,
  MsgSetFocus = 0x0007,
  MsgKillFocus = 0x0008,
  MsgKeyDown = 0x0100,  // wParam: virtual key code
  MsgKeyUp = 0x0101,    // wParam: virtual key code
  MsgCommand = 0x0111,  // wParam: command id (40001 start, 40002 exit, ...)
  MsgTimer = 0x0113,
  MsgQuitGame = 1023,   // the private message that ends the running game
  // Game controllers (SDL backend): wParam is a ControllerButton. The d-pad
  // and the left stick both report as the four directions.
  MsgControllerDown = 0x8001,
  MsgControllerUp = 0x8002,
  // A file dropped on the window or handed over by a second start: take its
  // path with TakeOpenedFile (platform.h).
  MsgOpenFile = 0x8003,
  // The window's size changed (or it went to or from full screen).
  MsgSize = 0x0005,
};

enum ControllerButton : uint32_t {
  ControllerUp, ControllerDown, ControllerLeft, ControllerRight,
  ControllerSouth, ControllerEast, ControllerBack, ControllerStart, ControllerGuide,
  ControllerLeftShoulder,
};

// Window 0 is the main window; dialogs take other numbers.
struct Message {
  uint32_t window = 0;
  uint32_t id = 0;
  uint32_t wParam = 0;
  int64_t lParam = 0;
};

using WindowProc = void (*)(const Message& message);

// The procedure that receives messages dispatched to `window`.
// Messages for a window without a procedure are dropped on dispatch.
void SetWindowProc(uint32_t window, WindowProc proc);

void PostAppMessage(const Message& message);
// Takes the first waiting message (for `window`, or any window when window is
// AnyWindow) without blocking. Returns false when none waits. MsgQuit is
// only taken by AnyWindow: it belongs to the program, not to a window.
constexpr uint32_t AnyWindow = 0xFFFFFFFF;
bool PeekAppMessage(Message* out, uint32_t window, bool remove);
// Blocks until a message arrives; returns false when it is MsgQuit. Where
// nothing can ever arrive (headless, no window) an empty queue reads as
// MsgQuit instead of hanging.
bool GetAppMessage(Message* out);
// Waits up to timeoutMs for the system to deliver anything (a key, a mouse
// move for the overlay, ...). Returns false when the queue is empty and no
// event can ever come (headless). Loops that must keep the overlay alive
// (pause, dialogs) run:
//   while (...) {
//     while (PeekAppMessage(&m, AnyWindow, true)) ... (MsgQuit ends it) ...
//     PresentDisplay();
//     if (!WaitForAppEvent(50)) break;
//   }
bool WaitForAppEvent(uint32_t timeoutMs);
void DispatchAppMessage(const Message& message);
// Drops every waiting message (tests).
void ClearAppMessages();
