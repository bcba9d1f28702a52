#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "common/exit_status.h"
#include "driver/glymmer.h"
#include "driver/process_edges.h"
#include "textgfx/screen.h"

// What ends the run when an exception finds no handler; none is expected, as
// running out of memory, the one that can come, is caught below. This is the
// C++ runtime's default handler, defined here so that the runtime's own is
// never linked in: that one names the exception's type and so brings the
// runtime's demangler along, 40 KB of code that the static program would
// otherwise carry into every run. One line and an abort, as it would.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    static const char message[] = "glymmer: internal error: an exception was not handled\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}
} // namespace __gnu_cxx

int main(int argc, char** argv) {
    // Before any file is opened: a run started with a standard descriptor
    // closed would otherwise write its messages into its own output file.
    if (!make_standard_descriptors_valid()) {
        return exit_failed;
    }
    ignore_file_size_signal();
    try {
        return run_glymmer(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing is replaced before the converted font is complete, so an
        // earlier one is still whole; the display goes back as on any other
        // way out.
        restore_text_mode();
        std::fflush(stdout);
        std::fputs("glymmer: out of memory\n", stderr);
        return exit_failed;
    }
}
