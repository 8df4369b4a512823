// bare_viewer <frame.jpg>: the floor for the player's start-up on the same stack. One SDL window
// of the player's client size, the JPEG decoded by TurboJPEG straight into the window's
// surface, shown; then it only repaints until it is closed or killed.

#include <SDL.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "sequence/frame_sequence.hpp"

namespace {

// Owners of SDL's and TurboJPEG's handles, each released by its own function.
struct SdlQuit {
    void operator()(const char*) const { SDL_Quit(); }
};
using SdlVideo = std::unique_ptr<const char, SdlQuit>;
constexpr char kSdlStarted = 1;  // what an SdlVideo points at

struct SdlWindowDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDestroy>;

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, TjDestroy>;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_viewer <frame.jpg>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    // The same plain framebuffer copy the player asks for.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_viewer: %s\n", SDL_GetError());
        return 1;
    }
    const SdlVideo video(&kSdlStarted);
    const SdlWindow window(SDL_CreateWindow("bare viewer", SDL_WINDOWPOS_UNDEFINED,
                                            SDL_WINDOWPOS_UNDEFINED, 643, 484, 0));
    // The window's own; it goes with the window.
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window.get()) : nullptr;
    if (surface == nullptr || SDL_BYTESPERPIXEL(surface->format->format) != 4) {
        std::fprintf(stderr, "bare_viewer: no 32-bit window surface: %s\n", SDL_GetError());
        return 1;
    }
    const int format = surface->format->Rmask == 0x00FF0000 ? TJPF_BGRX : TJPF_RGBX;
    const Decompressor decoder(tjInitDecompress());
    if (tjDecompress2(decoder.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      static_cast<unsigned char*>(surface->pixels), kFramePixelsWide,
                      surface->pitch, kFramePixelsHigh, format, 0) != 0) {
        std::fprintf(stderr, "bare_viewer: %s\n", tjGetErrorStr2(decoder.get()));
        return 1;
    }
    SDL_UpdateWindowSurface(window.get());
    for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window.get());
        }
    }
    return 0;
}
