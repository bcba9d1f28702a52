#include "driver/report.h"

#include "common/exit_status.h"
#include "common/quote_name.h"

namespace {

std::FILE* messages = stdout;

} // namespace

void send_messages_to_standard_error() {
    messages = stderr;
}

std::FILE* message_stream() {
    return messages;
}

void print_message(const std::string& line) {
    std::fprintf(messages, "%s\n", quote_name(line).c_str());
}

int report_error(const std::string& problem) {
    std::fflush(messages);
    std::fprintf(stderr, "glymmer: %s\n", quote_name(problem).c_str());
    return exit_failed;
}
