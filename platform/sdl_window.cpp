// The SDL backend's window: an OpenGL context, Dear ImGui for the shell's
// overlay, the display memory shown as a nearest-neighbour scaled texture,
// and SDL events turned into the program's messages.
#include <SDL.h>
#include <SDL_opengl.h>

#include <csignal>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "imgui.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/sdl_keys.h"
#include "platform/single_instance.h"

namespace {

SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
GLuint displayTexture = 0;
int windowScale = 3;
int menuBarHeight = 0;
int shownWidth = kDisplayWidth;
int shownHeight = kDisplayHeight;

// SDL turns SIGINT and SIGTERM into its quit event; a hang-up (the terminal
// closed) ends the program the same way: the close message, state saved.
volatile std::sig_atomic_t hangUp = 0;
void OnHangUp(int) { hangUp = 1; }

void FitWindow() {
  if (window) SDL_SetWindowSize(window, shownWidth * windowScale, shownHeight * windowScale + menuBarHeight);
}

void PostKey(const SDL_KeyboardEvent& key) {
  uint32_t code = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
  if (!code) return;
  bool down = key.type == SDL_KEYDOWN;
  SetScriptedKeyState(code, down);
  int64_t lParam = key.repeat ? (int64_t{1} << 30) : 0;
  PostAppMessage(Message{0, down ? MsgKeyDown : MsgKeyUp, code, lParam});
}

void HandleEvent(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      PostKey(event.key);
      break;
    case SDL_QUIT:  // the window's close button, or a signal
      PostAppMessage(Message{0, MsgClose, 0, 0});
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: PostAppMessage(Message{0, MsgSetFocus, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: PostAppMessage(Message{0, MsgKillFocus, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED: PostAppMessage(Message{0, MsgPaint, 0, 0}); break;
        default: break;
      }
      break;
    default:
      ControllerEvent(&event);
      break;
  }
}

}  // namespace

bool SdlWindowOpen(int scale, int width, int height) {
  windowScale = scale > 0 ? scale : 3;
  shownWidth = width;
  shownHeight = height;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return false;
  std::signal(SIGHUP, OnHangUp);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow("Tavrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * windowScale,
                            height * windowScale + menuBarHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return false;
  glContext = SDL_GL_CreateContext(window);
  if (!glContext) {
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window, glContext);
  SDL_GL_SetSwapInterval(0);  // the frame pacing keeps time, not the refresh

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // nothing of ImGui's is stored
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  ImGui_ImplOpenGL3_Init("#version 130");

  glGenTextures(1, &displayTexture);
  glBindTexture(GL_TEXTURE_2D, displayTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ControllersOpen();
  return true;
}

void SdlWindowClose() {
  if (!window) return;
  std::signal(SIGHUP, SIG_DFL);
  ControllersClose();
  glDeleteTextures(1, &displayTexture);
  displayTexture = 0;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(glContext);
  SDL_DestroyWindow(window);
  glContext = nullptr;
  window = nullptr;
}

bool SdlWindowIsOpen() { return window != nullptr; }

bool SdlPumpEvents(uint32_t waitMs) {
  bool any = false;
  SDL_Event event;
  if (waitMs && SDL_WaitEventTimeout(&event, static_cast<int>(waitMs))) {
    HandleEvent(event);
    any = true;
  }
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    any = true;
  }
  if (hangUp) {
    hangUp = 0;
    PostAppMessage(Message{0, MsgClose, 0, 0});
    any = true;
  }
  // A second start of the program asks us to come to the front.
  std::string romPath;
  while (TakeRaiseRequest(&romPath)) SdlRaiseWindow();
  return any;
}

void SdlPresent(const uint16_t* pixels, int width, int height) {
  // An overlay that ran a nested loop from inside its drawing would start a
  // second ImGui frame inside the first; that present is skipped.
  static bool presenting = false;
  if (presenting) return;
  presenting = true;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);

  glBindTexture(GL_TEXTURE_2D, displayTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImVec2 topLeft(0, static_cast<float>(menuBarHeight));
  ImVec2 bottomRight(static_cast<float>(width * windowScale),
                     static_cast<float>(height * windowScale + menuBarHeight));
  ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(displayTexture)),
                                           topLeft, bottomRight);
  if (OverlayDrawer drawer = CurrentOverlayDrawer()) drawer();
  ImGui::Render();

  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window);
  presenting = false;
}

void SdlResizeWindow(int width, int height) {
  shownWidth = width;
  shownHeight = height;
  FitWindow();
}

void SdlSetTitle(const std::string& title) {
  if (window) SDL_SetWindowTitle(window, title.c_str());
}

void SdlRaiseWindow() {
  if (!window) return;
  SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}

bool SdlShowError(const std::string& text, const std::string& caption) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), window) == 0;
}

void SetMenuBarHeight(int windowPixels) {
  menuBarHeight = windowPixels > 0 ? windowPixels : 0;
  FitWindow();
}

int DisplayWindowScale() { return windowScale; }
