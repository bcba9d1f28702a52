// A stand-in for SDL2's library, for the window program's tests: it has the
// functions the window program looks up (all but SDL_GetWindowWMInfo when
// built with GLYMMER_FAKE_SDL_INCOMPLETE), starts SDL's events but never its
// video, and notes each start and the end, with the compose table setting
// Xlib would see then, in the file that GLYMMER_FAKE_SDL_NOTES names.
#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* what, unsigned flags) {
    const char* path = std::getenv("GLYMMER_FAKE_SDL_NOTES");
    if (path == nullptr) {
        return;
    }
    std::FILE* notes = std::fopen(path, "a");
    if (notes == nullptr) {
        return;
    }
    const char* compose = std::getenv("XCOMPOSEFILE");
    std::fprintf(notes, "%s 0x%x XCOMPOSEFILE=%s\n", what, flags,
                 compose != nullptr ? compose : "(unset)");
    std::fclose(notes);
}

constexpr unsigned video_flag = 0x20;

} // namespace

extern "C" {

int SDL_SetHint(const char*, const char*) {
    return 1;
}

int SDL_Init(unsigned flags) {
    note("init", flags);
    return (flags & video_flag) != 0 ? -1 : 0;
}

void SDL_Quit() {
    note("quit", 0);
}

// Never called: the video never starts.
void SDL_GetCurrentVideoDriver() {}
void SDL_GetDisplayUsableBounds() {}
void SDL_CreateWindow() {}
void SDL_DestroyWindow() {}
void SDL_GetWindowBordersSize() {}
void SDL_SetWindowSize() {}
void SDL_SetWindowPosition() {}
void SDL_CreateRenderer() {}
void SDL_DestroyRenderer() {}
void SDL_GetRendererOutputSize() {}
void SDL_CreateTexture() {}
void SDL_DestroyTexture() {}
void SDL_UpdateTexture() {}
void SDL_SetRenderDrawColor() {}
void SDL_RenderClear() {}
void SDL_RenderCopy() {}
void SDL_RenderPresent() {}
void SDL_PollEvent() {}
#ifndef GLYMMER_FAKE_SDL_INCOMPLETE
void SDL_GetWindowWMInfo() {}
#endif
}
