// The yardstick of the terminal's answers: the very question glymmer asks
// (without the pixel size questions, as where the window size ioctl gives
// the pixels), written in one go to the terminal, and its answers read until
// the device attributes reply, which comes last. Nothing else: no picture,
// and the terminal's line mode is left to bench/run (stty -icanon -echo), so
// that the answers reach the reader as they come. bench/run traces it and
// glymmer alike and compares the time from the question to the last answer
// read.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "textgfx/display/terminal_query.h"

int main() {
    std::string question = make_terminal_query(false);
    ssize_t written = write(STDOUT_FILENO, question.data(), question.size());
    std::string answers;
    char buffer[512];
    while (written > 0) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        answers.append(buffer, static_cast<std::size_t>(got));
        terminal_answers read = read_terminal_answers(
            reinterpret_cast<const std::uint8_t*>(answers.data()), answers.size());
        if (read.attributes_seen) {
            break;
        }
    }
    return 0;
}
