#include <cstdio>
#include <new>

#include "driver/glymmer.h"
#include "textgfx/screen.h"

int main(int argc, char** argv) {
    try {
        return run_glymmer(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing is replaced before the converted font is complete, so an
        // earlier temp.wfn is still whole; the display goes back as on any
        // other way out.
        restore_text_mode();
        std::fflush(stdout);
        std::fputs("glymmer: out of memory\n", stderr);
        return 1;
    }
}
