/*
 * Shows the program's screen in a resizable window and passes keys and mouse back to the platform
 * layer. startSdlHost creates window, renderer and texture, and only then installs sdlPump,
 * sdlPresent and sdlShutdown as the host's operations. A pump may present the picture, then drains
 * SDL's queue through handleEvent. The shared sdl object keeps the handles, the button mask and
 * the progress of a quit between calls.
 */
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <cstdio>

#include "host/sdl/sdl_keys.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/serial.h"
#include "platform/video.h"

namespace {

// The EGA drew 640 x 350 on a 4:3 monitor; the window keeps that shape.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
constexpr uint32_t kPresentIntervalMs = 15;
// Closing the window asks the program to leave as the user would, by Esc;
// a program that does not end after this many gets ended (its files are
// consistent after every completed operation).
constexpr int kEscapesBeforeForcedEnd = 400;

struct SdlState {
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  SDL_Texture *texture = nullptr;
  uint32_t lastPresent = 0;
  bool quitRequested = false;
  int escapesSent = 0;
  int buttons = 0;
};

SdlState sdl;

void presentNow() {
  static uint32_t pixels[kScreenWidth * kScreenHeight];
  videoFrameToRgb32(pixels);
  SDL_UpdateTexture(sdl.texture, nullptr, pixels, kScreenWidth * 4);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
  SDL_RenderPresent(sdl.renderer);
  sdl.lastPresent = SDL_GetTicks();
}

void updateMouse(int windowX, int windowY) {
  float logicalX = 0, logicalY = 0;
  SDL_RenderWindowToLogical(sdl.renderer, windowX, windowY, &logicalX, &logicalY);
  int x = static_cast<int>(logicalX);
  // Scales from the 480 logical lines to the picture's rows: with 350 rows, logical y 240 becomes
  // row 175.
  int row = static_cast<int>(logicalY * kScreenHeight / kLogicalHeight);
  // A pointer over the bars around the picture maps outside the logical area, so both coordinates
  // are clamped.
  x = x < 0 ? 0 : (x > kScreenWidth - 1 ? kScreenWidth - 1 : x);
  row = row < 0 ? 0 : (row > kScreenHeight - 1 ? kScreenHeight - 1 : row);
  mouseHostUpdate(x, row, sdl.buttons);
}

void handleEvent(const SDL_Event &event) {
  switch (event.type) {
    case SDL_QUIT:
      sdl.quitRequested = true;
      break;
    case SDL_KEYDOWN: {
      BiosKeystroke key;
      if (sdlKeystroke(event.key, &key)) {
        keyboardPush(key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      // The key-down case has already pushed Ctrl+letter; taking its text as well could enter the
      // key twice.
      if ((SDL_GetModState() & KMOD_CTRL) == 0) {
        keyboardTypeUtf8(event.text.text);
      }
      break;
    case SDL_MOUSEMOTION:
      updateMouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Other buttons give 0, which leaves the mask unchanged on press and release.
      int bit = event.button.button == SDL_BUTTON_LEFT ? 1 : (event.button.button == SDL_BUTTON_RIGHT ? 2 : 0);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        sdl.buttons |= bit;
      } else {
        sdl.buttons &= ~bit;
      }
      updateMouse(event.button.x, event.button.y);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        presentNow();
      }
      break;
    default:
      break;
  }
}

void sdlPump(bool idle) {
  SDL_Event event;
  bool waited = false;
  // videoTakeChanged is asked only when idle, so a busy pump leaves the change flag alone. An idle
  // pump that gets past this test has a change to show and presents at once, whatever the
  // interval; only busy pumps are held to it.
  if (idle && !videoTakeChanged()) {
    // Nothing to do: sleep until an event or the next timer tick is near;
    // during an exchange no longer than a character takes on the line.
    waited = SDL_WaitEventTimeout(&event, serialPortAnyOpen() ? 1 : 10) != 0;
    if (waited) {
      handleEvent(event);
    }
  } else if (SDL_GetTicks() - sdl.lastPresent >= kPresentIntervalMs || idle) {
    presentNow();
  } else {
    videoMarkChanged();  // keep the change for the next present
  }
  while (SDL_PollEvent(&event) != 0) {
    handleEvent(event);
  }
  SDL_ShowCursor(mouseDriverCursorShown() ? SDL_ENABLE : SDL_DISABLE);
  // Esc is pushed only while the program waits with an empty keyboard buffer, so escapes do not
  // pile up behind unread keys.
  if (sdl.quitRequested && idle && keyboardEmpty()) {
    // The old count is compared: 0 to 399 each send an Esc, and the pass after the 400th ends the
    // program.
    if (sdl.escapesSent++ >= kEscapesBeforeForcedEnd) {
      hostExit(0);
    }
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}

void sdlPresent() {
  if (videoTakeChanged()) {
    presentNow();
  }
}

void sdlShutdown(int) {
  // The texture goes first, because destroying the renderer frees its textures and would leave
  // this handle dangling.
  SDL_DestroyTexture(sdl.texture);
  SDL_DestroyRenderer(sdl.renderer);
  SDL_DestroyWindow(sdl.window);
  SDL_Quit();
}

const HostOps kSdlOps = {sdlPump, sdlPresent, sdlShutdown};

}  // namespace

int startSdlHost(int scale) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "pqdtool: cannot open a window: %s\n(use --headless --script FILE without a display)\n",
                 SDL_GetError());
    return -1;
  }
  // SDL applies this hint when a texture is created, so it has to be set before SDL_CreateTexture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  sdl.window = SDL_CreateWindow("pqdtool", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kLogicalWidth * scale,
                                kLogicalHeight * scale, SDL_WINDOW_RESIZABLE);
  if (sdl.window != nullptr) {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (sdl.renderer == nullptr) {
      sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (sdl.renderer != nullptr) {
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                    kScreenHeight);
  }
  // Each creation step runs only if the one before it succeeded, so this one test catches a failed
  // window, renderer or texture.
  if (sdl.texture == nullptr) {
    std::fprintf(stderr, "pqdtool: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return -1;
  }
  SDL_RenderSetLogicalSize(sdl.renderer, kLogicalWidth, kLogicalHeight);
  SDL_StartTextInput();
  mouseHostSetPresent(true);
  hostInstall(&kSdlOps);
  return 0;
}
