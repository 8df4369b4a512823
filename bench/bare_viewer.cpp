// bare_viewer <frame.jpg>: the floor for the player's start-up on the same stack. One SDL window
// of the player's client size, the JPEG decoded by TurboJPEG straight into the window's
// surface, shown; then it only repaints until it is closed or killed.

#include <SDL.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "sequence/frame_sequence.hpp"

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
    SDL_Window* window = SDL_CreateWindow("bare viewer", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 643, 484, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || SDL_BYTESPERPIXEL(surface->format->format) != 4) {
        std::fprintf(stderr, "bare_viewer: no 32-bit window surface: %s\n", SDL_GetError());
        return 1;
    }
    const int format = surface->format->Rmask == 0x00FF0000 ? TJPF_BGRX : TJPF_RGBX;
    tjhandle decoder = tjInitDecompress();
    if (tjDecompress2(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      static_cast<unsigned char*>(surface->pixels), kFramePixelsWide,
                      surface->pitch, kFramePixelsHigh, format, 0) != 0) {
        std::fprintf(stderr, "bare_viewer: %s\n", tjGetErrorStr2(decoder));
        return 1;
    }
    tjDestroy(decoder);
    SDL_UpdateWindowSurface(window);
    for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_Quit();
    return 0;
}
