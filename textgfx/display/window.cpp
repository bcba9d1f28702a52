// The display as an SDL2 window, the window of glymmer-window: the frame shown
// with the game's pixel shape, as a VGA monitor showed mode 0x13 (the 320x200
// screen stretched to 4:3), with sharp pixels.
//
// SDL is opened with dlopen only when a window is wanted. A program that
// merely links it pays for loading SDL and the display libraries behind it on
// every start, which would make runs in pipes and terminals, which never open
// a window, several times slower. SDL.h is included for its types alone.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textgfx/display.h"
#include "textgfx/display/backends.h"
#include "textgfx/display/dos_keys.h"
#include "textgfx/display/vga_palette.h"
#include "textgfx/display/window_fit.h"

namespace {

// How long the wait sleeps between looks at SDL's events where the display
// connection cannot be watched (a video driver other than X11 or Wayland,
// named by the user).
constexpr int event_wait_ms = 10;

// The SDL functions in use, found in the library at run time.
decltype(&SDL_SetHint) sdl_set_hint;
decltype(&SDL_Init) sdl_init;
decltype(&SDL_Quit) sdl_quit;
decltype(&SDL_GetCurrentVideoDriver) sdl_get_current_video_driver;
decltype(&SDL_GetDisplayUsableBounds) sdl_get_display_usable_bounds;
decltype(&SDL_CreateWindow) sdl_create_window;
decltype(&SDL_DestroyWindow) sdl_destroy_window;
decltype(&SDL_GetWindowBordersSize) sdl_get_window_borders_size;
decltype(&SDL_SetWindowSize) sdl_set_window_size;
decltype(&SDL_SetWindowPosition) sdl_set_window_position;
decltype(&SDL_CreateRenderer) sdl_create_renderer;
decltype(&SDL_DestroyRenderer) sdl_destroy_renderer;
decltype(&SDL_GetRendererOutputSize) sdl_get_renderer_output_size;
decltype(&SDL_CreateTexture) sdl_create_texture;
decltype(&SDL_DestroyTexture) sdl_destroy_texture;
decltype(&SDL_UpdateTexture) sdl_update_texture;
decltype(&SDL_SetRenderDrawColor) sdl_set_render_draw_color;
decltype(&SDL_RenderClear) sdl_render_clear;
decltype(&SDL_RenderCopy) sdl_render_copy;
decltype(&SDL_RenderPresent) sdl_render_present;
decltype(&SDL_PollEvent) sdl_poll_event;
decltype(&SDL_GetWindowWMInfo) sdl_get_window_wm_info;

void* sdl_library = nullptr;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
frame_view shown_frame = {nullptr, 0, 0};
// The frame in the texture's colours, one 0xAARRGGBB word a pixel.
std::vector<std::uint32_t> frame_colors;
std::uint32_t palette_colors[vga_palette_colors];

// SIGINT and SIGTERM end the wait like a key, so that the run still returns
// to text mode and ends normally. The handler also writes a byte into a pipe,
// which the wait watches beside the display connection, so that a signal ends
// it at once however long it blocks.
volatile std::sig_atomic_t stop_signal = 0;
int signal_pipe[2] = {-1, -1};
struct sigaction saved_sigint;
struct sigaction saved_sigterm;

void note_stop_signal(int) {
    stop_signal = 1;
    if (signal_pipe[1] >= 0) {
        int saved_errno = errno;
        // A full pipe already holds a byte that wakes the wait.
        [[maybe_unused]] ssize_t written = write(signal_pipe[1], "s", 1);
        errno = saved_errno;
    }
}

// The descriptor of the window's display connection, which becomes readable
// when the server has anything for the window; -1 where it cannot be had.
int event_descriptor = -1;

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

template <typename function> bool find_symbol(function& slot, const char* name) {
    slot = reinterpret_cast<function>(dlsym(sdl_library, name));
    return slot != nullptr;
}

bool load_sdl() {
    if (sdl_library != nullptr) {
        return true;
    }
    // Never closed: the display libraries that SDL pulls in may have
    // registered exit handlers of their own.
    //
    // Bound lazily. Each function this file calls is looked up below, and
    // SDL as Debian builds it binds all of its own calls as it loads
    // (BIND_NOW), so a library behind it that lacks one still fails here;
    // what is left to bind when first called are the calls inside the
    // display and sound libraries behind SDL, most of which a window that
    // shows one frame never makes.
    sdl_library = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (sdl_library == nullptr) {
        return false;
    }
    bool found = find_symbol(sdl_set_hint, "SDL_SetHint") && find_symbol(sdl_init, "SDL_Init") &&
                 find_symbol(sdl_quit, "SDL_Quit") &&
                 find_symbol(sdl_get_current_video_driver, "SDL_GetCurrentVideoDriver") &&
                 find_symbol(sdl_get_display_usable_bounds, "SDL_GetDisplayUsableBounds") &&
                 find_symbol(sdl_create_window, "SDL_CreateWindow") &&
                 find_symbol(sdl_destroy_window, "SDL_DestroyWindow") &&
                 find_symbol(sdl_get_window_borders_size, "SDL_GetWindowBordersSize") &&
                 find_symbol(sdl_set_window_size, "SDL_SetWindowSize") &&
                 find_symbol(sdl_set_window_position, "SDL_SetWindowPosition") &&
                 find_symbol(sdl_create_renderer, "SDL_CreateRenderer") &&
                 find_symbol(sdl_destroy_renderer, "SDL_DestroyRenderer") &&
                 find_symbol(sdl_get_renderer_output_size, "SDL_GetRendererOutputSize") &&
                 find_symbol(sdl_create_texture, "SDL_CreateTexture") &&
                 find_symbol(sdl_destroy_texture, "SDL_DestroyTexture") &&
                 find_symbol(sdl_update_texture, "SDL_UpdateTexture") &&
                 find_symbol(sdl_set_render_draw_color, "SDL_SetRenderDrawColor") &&
                 find_symbol(sdl_render_clear, "SDL_RenderClear") &&
                 find_symbol(sdl_render_copy, "SDL_RenderCopy") &&
                 find_symbol(sdl_render_present, "SDL_RenderPresent") &&
                 find_symbol(sdl_poll_event, "SDL_PollEvent") &&
                 find_symbol(sdl_get_window_wm_info, "SDL_GetWindowWMInfo");
    if (!found) {
        // An SDL too old for one of these is no SDL to use.
        dlclose(sdl_library);
        sdl_library = nullptr;
    }
    return found;
}

// SDL's offscreen and dummy drivers start anywhere, showing nothing; they
// count only when the user asked for them by name.
bool video_driver_acceptable() {
    if (is_set("SDL_VIDEODRIVER")) {
        return true;
    }
    const char* driver = sdl_get_current_video_driver();
    return driver != nullptr &&
           (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// SDL's video on X opens Xlib's input method, which parses the compose table
// of the user's locale on every start: in a UTF-8 locale some 5,000 lines,
// about 10 ms of CPU, the largest single part of the window's start-up. The
// window takes its keys by their scancodes and never composed text, so Xlib
// is told to read an empty table instead, by the one setting it has for that
// (XCOMPOSEFILE), and only while the video starts: the user's own setting is
// back for anything that runs later.
bool init_video_without_compose_table() {
    const char* user_setting = std::getenv("XCOMPOSEFILE");
    std::string saved = user_setting != nullptr ? user_setting : "";
    bool had_setting = user_setting != nullptr;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    bool started = sdl_init(SDL_INIT_VIDEO) == 0;
    if (had_setting) {
        setenv("XCOMPOSEFILE", saved.c_str(), 1);
    } else {
        unsetenv("XCOMPOSEFILE");
    }
    return started;
}

bool start_video() {
    // The process's own handlers end the wait; SDL's would turn the signals
    // into quit events only while SDL is up.
    sdl_set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Headless X servers mishandle waiting for the vertical retrace, and one
    // still frame gains nothing from it.
    sdl_set_hint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL would otherwise open OpenGL merely to find out whether to back the
    // window's framebuffer with a texture; the plain X framebuffer serves.
    sdl_set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With one kind of display server named, SDL need not probe for the
    // other, which would only cost time and print complaints.
    if (!is_set("SDL_VIDEODRIVER")) {
        if (is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY")) {
            sdl_set_hint(SDL_HINT_VIDEODRIVER, "x11");
        } else if (is_set("WAYLAND_DISPLAY") && !is_set("DISPLAY")) {
            sdl_set_hint(SDL_HINT_VIDEODRIVER, "wayland");
        }
    }
    // SDL's own start (its events, and its session bus connection, which may
    // start programs of its own) comes first, so that the setting below
    // reaches nothing but the video's start.
    if (sdl_init(SDL_INIT_EVENTS) != 0 || !init_video_without_compose_table()) {
        sdl_quit();
        return false;
    }
    if (!video_driver_acceptable()) {
        sdl_quit();
        return false;
    }
    return true;
}

// Sized and placed for the usable part of the first display, with the
// window manager's borders counted; where SDL cannot tell the usable part,
// in the middle of the screen, as small as a desktop of 640x400 would have
// it (the sheet at twice its size).
SDL_Rect choose_window_rect(window_borders borders) {
    frame_size frame = {shown_frame.width, shown_frame.height};
    SDL_Rect usable;
    if (sdl_get_display_usable_bounds(0, &usable) == 0) {
        pixel_rect window = fit_window(frame, {usable.x, usable.y, usable.w, usable.h}, borders);
        return {window.x, window.y, window.width, window.height};
    }
    pixel_rect window = fit_window(frame, {0, 0, 640, 400});
    int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    return {centred, centred, window.width, window.height};
}

// The borders are known only once the window manager has framed the
// window; where they take room, the window is fitted again with them.
void fit_window_with_borders(SDL_Rect first) {
    window_borders borders;
    if (sdl_get_window_borders_size(window, &borders.top, &borders.left, &borders.bottom,
                                    &borders.right) != 0 ||
        (borders.top | borders.left | borders.bottom | borders.right) == 0) {
        return;
    }
    SDL_Rect rect = choose_window_rect(borders);
    if (rect.w != first.w || rect.h != first.h) {
        sdl_set_window_size(window, rect.w, rect.h);
    }
    sdl_set_window_position(window, rect.x, rect.y);
}

bool create_window() {
    SDL_Rect rect = choose_window_rect({});
    window = sdl_create_window(display_title(), rect.x, rect.y, rect.w, rect.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        return false;
    }
    fit_window_with_borders(rect);
    // One still frame needs no graphics card: the software renderer draws
    // into the window's own X framebuffer, so neither OpenGL nor the Mesa
    // libraries behind it are loaded, and the window is not made again for
    // an OpenGL visual (which maps it twice). Where the software renderer
    // cannot start, the default renderer takes over.
    renderer = sdl_create_renderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        renderer = sdl_create_renderer(window, -1, 0);
    }
    if (renderer != nullptr) {
        texture =
            sdl_create_texture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               shown_frame.width, shown_frame.height);
    }
    return texture != nullptr;
}

// A function of a library that SDL has loaded already, or null.
template <typename function> function loaded_function(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    auto found = reinterpret_cast<function>(dlsym(handle, name));
    // Only the reference that RTLD_NOLOAD took goes; the library stays.
    dlclose(handle);
    return found;
}

// The descriptor of the connection to the display server that SDL reads the
// window's events from: Xlib's or Wayland's, asked of their own libraries,
// which SDL has opened. -1 for any other driver.
int find_event_descriptor() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl_get_window_wm_info(window, &info) != SDL_TRUE) {
        return -1;
    }
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        using connection_number = int (*)(Display*);
        auto number = loaded_function<connection_number>("libX11.so.6", "XConnectionNumber");
        return number != nullptr ? number(info.info.x11.display) : -1;
    }
    if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr) {
        using display_fd = int (*)(wl_display*);
        auto get_fd = loaded_function<display_fd>("libwayland-client.so.0", "wl_display_get_fd");
        return get_fd != nullptr ? get_fd(info.info.wl.display) : -1;
    }
    return -1;
}

void destroy_window() {
    if (texture != nullptr) {
        sdl_destroy_texture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        sdl_destroy_renderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        sdl_destroy_window(window);
        window = nullptr;
    }
}

void fill_palette_colors() {
    for (int i = 0; i < vga_palette_colors; ++i) {
        rgb_color c = vga_palette_color(static_cast<std::uint8_t>(i));
        palette_colors[i] = 0xff000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 |
                            std::uint32_t{c.blue};
    }
}

// Shows the frame as it is now. The drawable size is in pixels, which on a
// HiDPI screen is more than the window's size.
void present_frame() {
    std::size_t count = frame_colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        frame_colors[i] = palette_colors[shown_frame.pixels[i]];
    }
    sdl_update_texture(texture, nullptr, frame_colors.data(), shown_frame.width * 4);
    int width = 0;
    int height = 0;
    sdl_get_renderer_output_size(renderer, &width, &height);
    pixel_rect fit = fit_picture({shown_frame.width, shown_frame.height}, width, height);
    SDL_Rect picture = {fit.x, fit.y, fit.width, fit.height};
    sdl_set_render_draw_color(renderer, 0, 0, 0, 255);
    sdl_render_clear(renderer);
    sdl_render_copy(renderer, texture, nullptr, &picture);
    sdl_render_present(renderer);
}

void catch_stop_signals() {
    stop_signal = 0;
    // Without the pipe the wait looks at the flag at its timed wake-ups.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signal_pipe[0] = -1;
        signal_pipe[1] = -1;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved_sigint);
    sigaction(SIGTERM, &action, &saved_sigterm);
}

void release_stop_signals() {
    sigaction(SIGINT, &saved_sigint, nullptr);
    sigaction(SIGTERM, &saved_sigterm, nullptr);
    for (int& end : signal_pipe) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
}

// The code of a key press as the DOS console read returns it, or -1 for an
// event that it would not have returned.
int key_event_code(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) {
        return -1;
    }
    Uint16 mod = key.keysym.mod;
    key_modifiers modifiers = {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                               (mod & KMOD_ALT) != 0, (mod & KMOD_CAPS) != 0,
                               (mod & KMOD_NUM) != 0};
    return dos_key_code(key.keysym.scancode, modifiers);
}

// Handles one event: redraws when the window needs it, and returns the code
// that ends the wait, or -1 to go on waiting.
int handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return key_event_code(event.key);
    case SDL_QUIT:
        return 0;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return 0;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            present_frame();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return -1;
}

} // namespace

// Whether the window was named makes no difference here: choose.cpp does
// the falling back.
bool window_open(frame_view frame, bool) {
    if (!window_display_possible() || !load_sdl() || !start_video()) {
        return false;
    }
    shown_frame = frame;
    frame_colors.assign(
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
    // Caught before the window shows, so that a signal sent once it is up
    // always ends the wait rather than the process.
    catch_stop_signals();
    if (!create_window()) {
        destroy_window();
        sdl_quit();
        release_stop_signals();
        shown_frame = {nullptr, 0, 0};
        frame_colors.clear();
        return false;
    }
    fill_palette_colors();
    present_frame();
    event_descriptor = find_event_descriptor();
    return true;
}

// Only the window's own keys, its close, or a signal end the wait: standard
// input is left alone, as a launcher or file manager gives /dev/null there.
//
// Between looks at SDL's events the wait blocks in poll on the display
// connection and the signal pipe, so a window that nobody touches never wakes
// the process. Each look takes SDL's events until none is left, which also
// reads whatever the server has sent into Xlib's queue (a frame presented
// while handling an event syncs with the server and may queue more); so
// when the look ends, anything new for the window arrives on the connection
// and wakes the poll.
//
// SDL's own blocking wait is not used. On X11, SDL wakes that wait by sending
// its window an event over a second connection to the server; the key that
// ends the run can leave one such event in flight, and when the window is
// destroyed before the server delivers it, Xlib reports BadWindow on that
// connection while SDL shuts down and ends the process with status 1. Taking
// events with SDL_PollEvent never sends one.
int window_wait_for_key() {
    present_frame();
    for (;;) {
        SDL_Event event;
        while (sdl_poll_event(&event) != 0) {
            int code = handle_event(event);
            if (code >= 0) {
                return code;
            }
        }
        if (stop_signal != 0) {
            return 0;
        }
        pollfd watched[2] = {{signal_pipe[0], POLLIN, 0}, {event_descriptor, POLLIN, 0}};
        bool blocking = event_descriptor >= 0 && signal_pipe[0] >= 0;
        // A descriptor of -1 is skipped by poll.
        poll(watched, 2, blocking ? -1 : event_wait_ms);
    }
}

void window_close() {
    destroy_window();
    sdl_quit();
    release_stop_signals();
    shown_frame = {nullptr, 0, 0};
    frame_colors.clear();
    event_descriptor = -1;
}
