// The presenter: a window showing the unit's screen when a display is
// available, with the PC keyboard standing in for the keypad. Without SDL2
// or without a display it does nothing.
#include "host/devices/host_emul.h"

#include "core/runtime/l_utils.h"

#include <cstdlib>
#include <thread>

#ifdef KORVID_HAVE_SDL2
#include <SDL2/SDL.h>

namespace {

// PC key -> the keypad's key code (the board's map).
struct KeyMap {
    SDL_Keycode pc;
    unsigned code;
};
constexpr KeyMap kKeys[] = {
    {SDLK_p, 46},        {SDLK_m, 50},      {SDLK_ESCAPE, 30},    {SDLK_e, 30},
    {SDLK_v, 28},        {SDLK_RETURN, 28}, {SDLK_PLUS, 106},     {SDLK_EQUALS, 106},
    {SDLK_KP_PLUS, 106}, {SDLK_MINUS, 103}, {SDLK_KP_MINUS, 103}, {SDLK_k, 36},
    {SDLK_g, 18},        {SDLK_i, 24},      {SDLK_UP, 105},       {SDLK_DOWN, 108},
    {SDLK_LEFT, 23},     {SDLK_RIGHT, 49},  {SDLK_F1, 48},        {SDLK_F2, 33},
    {SDLK_F3, 37},
};

void run() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        log_me("presenter: no display (%s)", SDL_GetError());
        return;
    }
    SDL_Window* win = SDL_CreateWindow("korvid", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       HOST_SCREEN_W, HOST_SCREEN_H, 0);
    SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    SDL_Texture* tex =
        ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                HOST_SCREEN_W, HOST_SCREEN_H)
            : nullptr;
    if (!tex) {
        log_me("presenter: cannot open a window (%s)", SDL_GetError());
        SDL_Quit();
        return;
    }
    log_me("presenter: showing the screen");
    std::vector<U16> px;
    for (;;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && !ev.key.repeat) {
                for (const KeyMap& k : kKeys)
                    if (k.pc == ev.key.keysym.sym)
                        host_keypad_send(k.code, ev.type == SDL_KEYDOWN ? 1 : 0);
            } else if (ev.type == SDL_QUIT) {
                // Closing the window leaves the unit running, as switching
                // off a monitor would.
                SDL_DestroyWindow(win);
                SDL_Quit();
                return;
            }
        }
        host_screen_grab(px);
        SDL_UpdateTexture(tex, nullptr, px.data(), HOST_SCREEN_W * 2);
        SDL_RenderCopy(ren, tex, nullptr, nullptr);
        SDL_RenderPresent(ren);
        SDL_Delay(33);
    }
}

} // namespace

void host_presenter_start() {
    const char* d = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    const char* off = getenv("KORVID_NO_WINDOW");
    if ((!d || !*d) && (!w || !*w)) return;
    if (off && *off && *off != '0') return;
    std::thread(run).detach();
}

#else

void host_presenter_start() {}

#endif
