#include "driver/glymmer.h"
#include "textgfx/display.h"

int main(int argc, char** argv) {
    // This program is linked static, so its window is shown by the window
    // program (window_main.cpp).
    use_window_program();
    return run_glymmer(argc, argv);
}
