// The yardstick for the window's start-up: the least an SDL2 program does to
// show glymmer's window. It opens a window titled "GLYMMER" at the largest
// whole multiple of 320x240 that fits the usable desktop (at least 2x),
// centred and resizable, shows one black 320x200 frame stretched to 4:3, and
// then, as glymmer does when standard input is no terminal, ends on one byte
// of standard input or its end. Linked to SDL2 the ordinary way, and drawing
// as glymmer draws: SDL's software renderer on the plain X framebuffer, for
// SDL's default renderer (OpenGL) would measure the cost of Mesa, not of
// showing a window.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;
constexpr int picture_width = 320; // the frame on a 4:3 screen
constexpr int picture_height = 240;

int choose_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 2;
    }
    int scale = usable.w / picture_width;
    if (usable.h / picture_height < scale) {
        scale = usable.h / picture_height;
    }
    return scale < 2 ? 2 : scale;
}

} // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "min_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int scale = choose_scale();
    SDL_Window* window = SDL_CreateWindow("GLYMMER", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          picture_width * scale, picture_height * scale,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        renderer == nullptr
            ? nullptr
            : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                frame_width, frame_height);
    if (texture == nullptr) {
        std::fprintf(stderr, "min_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, picture_width, picture_height);

    // One frame: every pixel palette index 0, black.
    std::vector<std::uint32_t> pixels(frame_width * frame_height, 0xFF000000u);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), frame_width * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_PumpEvents();

    char key;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    (void)got;

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
