/* The floor of the window's start-up: the frame put on the screen with Xlib
 * alone, no SDL. A window titled "GLYMMER" at the largest whole multiple of
 * 320x240 that fits the screen (at least 2x), centred, gets one black picture
 * of that size by XPutImage once it is mapped, and the program then ends on
 * one byte of standard input or its end, as bench/min_window does. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xlib_window: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    int scale = DisplayWidth(display, screen) / 320;
    if (DisplayHeight(display, screen) / 240 < scale) {
        scale = DisplayHeight(display, screen) / 240;
    }
    if (scale < 2) {
        scale = 2;
    }
    int width = 320 * scale;
    int height = 240 * scale;
    Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), (DisplayWidth(display, screen) - width) / 2,
        (DisplayHeight(display, screen) - height) / 2, (unsigned)width, (unsigned)height, 0, 0, 0);
    XStoreName(display, window, "GLYMMER");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose) {
            break;
        }
    }
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    char* pixels = calloc((size_t)width * (size_t)height, 4);
    XImage* image = pixels == NULL ? NULL
                                   : XCreateImage(display, visual, (unsigned)depth, ZPixmap, 0,
                                                  pixels, (unsigned)width, (unsigned)height, 32, 0);
    if (image == NULL) {
        fprintf(stderr, "xlib_window: no image\n");
        return 1;
    }
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, (unsigned)width,
              (unsigned)height);
    XSync(display, False);
    char key;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    (void)got;
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
