// The SDL backend's window: an OpenGL context, Dear ImGui for the shell's
// overlay, the display memory shown as a nearest-neighbour scaled texture,
// and SDL events turned into the program's messages.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "imgui.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/library_messages.h"
#include "platform/messages.h"
#include "platform/sdl_keys.h"
#include "platform/single_instance.h"

namespace {

SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
GLuint displayTexture = 0;
int menuBarHeight = 0;
int minimumWidth = 1, minimumHeight = 1;  // below the menu bar
// A window opened for a picture size grows with the menu bar until the
// user gives it a size of their own.
bool sizedForPicture = false;
bool pointerHidden = false;
bool overlayDrawn = false;  // the renderer has made its objects
// The size and place the window last had as a window.
WindowPlacement windowed;

// SDL turns SIGINT and SIGTERM into its quit event; a hang-up (the terminal
// closed) ends the program the same way: the close message, state saved.
volatile std::sig_atomic_t hangUp = 0;
bool windowExposed = false;  // the window has been drawn on the screen once
void OnHangUp(int) { hangUp = 1; }

bool FullScreenNow() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void NoteWindowedPlacement() {
  if (!window || FullScreenNow() || (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
    return;
  SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
  SDL_GetWindowSize(window, &windowed.width, &windowed.height);
}

void ApplyMinimumSize() {
  if (window) SDL_SetWindowMinimumSize(window, minimumWidth, minimumHeight + menuBarHeight);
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
    case SDL_DROPFILE:
      if (event.drop.file) {
        HandOpenedFile(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: PostAppMessage(Message{0, MsgSetFocus, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: PostAppMessage(Message{0, MsgKillFocus, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED:
          windowExposed = true;
          PostAppMessage(Message{0, MsgPaint, 0, 0});
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          sizedForPicture = false;
          NoteWindowedPlacement();
          PostAppMessage(Message{0, MsgSize, 0, 0});
          break;
        case SDL_WINDOWEVENT_MOVED: NoteWindowedPlacement(); break;
        default: break;
      }
      break;
    default:
      ControllerEvent(&event);
      break;
  }
}

}  // namespace

static bool SdlOpenWindowAndContext(const PlatformOptions& options);

bool SdlWindowOpen(const PlatformOptions& options) {
  minimumWidth = std::max(1, options.minimumWidth);
  minimumHeight = std::max(1, options.minimumHeight);
  int hush = BeginLibraryHush();
  const bool opened = SdlOpenWindowAndContext(options);
  EndLibraryHush(hush);
  return opened;
}

static bool SdlOpenWindowAndContext(const PlatformOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) return false;
  std::signal(SIGHUP, OnHangUp);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int width = std::max(options.pictureWidth, minimumWidth), height = std::max(options.pictureHeight, minimumHeight);
  sizedForPicture = options.windowWidth <= 0;
  if (!sizedForPicture) {
    x = options.windowX;
    y = options.windowY;
    width = std::max(options.windowWidth, minimumWidth);
    height = std::max(options.windowHeight, minimumHeight);
    // A place on a display that is no longer there: centred instead, or the
    // window would open out of sight.
    std::vector<DisplayRect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) == 0) displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    if (!PlacementIsOnADisplay({x, y, width, height}, displays)) x = y = SDL_WINDOWPOS_CENTERED;
  }
  windowExposed = false;
  window = SDL_CreateWindow("Tavrix", x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window) return false;
  // A window manager places the frame where the window asked to be; once it
  // has framed the window, the move puts the window itself there, as its
  // place was read.
  if (!sizedForPicture && x != SDL_WINDOWPOS_CENTERED) {
    SDL_PumpEvents();
    SDL_SetWindowPosition(window, x, y);
  }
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
  ApplyMinimumSize();
  windowed = WindowPlacement{};
  NoteWindowedPlacement();
  if (options.fullScreen) SetFullScreen(true);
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
  pointerHidden = false;
  overlayDrawn = false;
}

bool SdlWindowIsOpen() { return window != nullptr; }

bool SdlWindowExposed() { return windowExposed; }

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
  // A second start of the program asks us to come to the front, and to
  // open the ROM it was given.
  std::string romPath;
  while (TakeRaiseRequest(&romPath)) {
    SdlRaiseWindow();
    if (!romPath.empty()) HandOpenedFile(romPath);
  }
  return any;
}

DisplayRect SdlPresentedRect(const PresentedArea& area) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  return ScaledPictureRect(width, height, menuBarHeight, area.source.width, area.source.height, area.fit);
}

void SdlPresent(const uint16_t* pixels, int pitchPixels, const PresentedArea& area) {
  // An overlay that ran a nested loop from inside its drawing would start a
  // second ImGui frame inside the first; that present is skipped.
  static bool presenting = false;
  if (presenting) return;
  presenting = true;
  if (area.hidePointer != pointerHidden) {
    pointerHidden = area.hidePointer;
    SDL_ShowCursor(pointerHidden ? SDL_DISABLE : SDL_ENABLE);
  }
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);

  const DisplayRect& source = area.source;
  const DisplayRect shown = SdlPresentedRect(area);
  glBindTexture(GL_TEXTURE_2D, displayTexture);
  const GLint filter = area.look.filter == FilterSmooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  if (area.look.correctColours || area.look.filter == FilterLcdGrid) {
    // The grid needs the picture at the window's whole multiple (at most 8:
    // past that the cells are drawn larger by the texture).
    const int scale = area.look.filter == FilterLcdGrid ? std::clamp(shown.width / std::max(source.width, 1), 1, 8) : 1;
    static std::vector<uint8_t> looked;
    LookedPicture(pixels + source.y * pitchPixels + source.x, pitchPixels, source.width, source.height, area.look,
                  scale, &looked);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, source.width * scale, source.height * scale, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 looked.data());
  } else {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchPixels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, source.width, source.height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 pixels + source.y * pitchPixels + source.x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImVec2 topLeft(static_cast<float>(shown.x), static_cast<float>(shown.y));
  ImVec2 bottomRight(static_cast<float>(shown.x + shown.width), static_cast<float>(shown.y + shown.height));
  ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(displayTexture)),
                                           topLeft, bottomRight);
  if (OverlayDrawer drawer = CurrentOverlayDrawer()) drawer();
  ImGui::Render();

  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window);
  overlayDrawn = true;
  presenting = false;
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
  windowPixels = windowPixels > 0 ? windowPixels : 0;
  if (window && sizedForPicture && windowed.width > 0) {
    // In full screen SDL keeps the size for the window's return.
    windowed.height += windowPixels - menuBarHeight;
    SDL_SetWindowSize(window, windowed.width, windowed.height);
    sizedForPicture = true;  // still the picture's size, not the user's
  }
  menuBarHeight = windowPixels;
  ApplyMinimumSize();
  NoteWindowedPlacement();
}

void SetFullScreen(bool on) {
  if (!window || on == FullScreenNow()) return;
  if (on) NoteWindowedPlacement();
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Back as it was, with a menu bar that grew meanwhile (a window started
  // in full screen got its bar there).
  if (!on && windowed.width > 0) SDL_SetWindowSize(window, windowed.width, windowed.height);
  PostAppMessage(Message{0, MsgSize, 0, 0});
}

bool IsFullScreen() { return FullScreenNow(); }

bool GetWindowPlacement(WindowPlacement* placement) {
  if (!window) return false;
  NoteWindowedPlacement();
  *placement = windowed;
  return windowed.width > 0;
}

void ReloadOverlayFonts() {
  // Before the first frame the renderer has made no texture: it makes it
  // then, from the atlas as it is.
  if (!window || !overlayDrawn) return;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}
