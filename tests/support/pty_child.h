// A child process on a pseudo-terminal of its own, the one harness of every
// test that plays a terminal: the pty, the fork, and a pipe on which the
// child reports what it saw. The child is killed and reaped when the object goes, so an assertion
// that fails after the fork never leaves it running.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <functional>
#include <string>

class pty_child {
  public:
    // The child's side: the pty's slave name and descriptor, and the write
    // end of the report pipe. The body should end in _exit.
    using child_body = std::function<void(const std::string& slave_name, int slave, int report)>;

    // Opens the pseudo-terminal, sized so when size is not null.
    explicit pty_child(const winsize* size = nullptr);
    ~pty_child();
    pty_child(const pty_child&) = delete;
    pty_child& operator=(const pty_child&) = delete;

    // False when the pty could not be opened.
    bool ready() const { return master_ >= 0 && slave_ >= 0; }
    // Forks and runs body in the child, which _exits with 0 if body returns.
    // False when the fork failed.
    bool start(const child_body& body);

    int master() const { return master_; }
    int slave() const { return slave_; }
    pid_t pid() const { return pid_; }
    // Everything the child wrote to the terminal that was taken so far.
    std::string seen;

    // Takes what the master side holds, waiting up to wait_ms for it. False
    // when nothing came.
    bool take_output(int wait_ms);
    // Takes output until wanted shows after position from, for up to 20
    // seconds.
    bool read_until(const std::string& wanted, std::size_t from = 0);
    // Waits for the child to end while taking its output, for up to 30
    // seconds; its wait status, or -1 when it did not end (it is killed).
    int wait();
    // Reads one report of size bytes from the child; false when none came.
    bool read_report(void* report, std::size_t size);
    // The read end of the report pipe, to poll beside the terminal; -1
    // before start.
    int report() const { return report_read_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    int report_read_ = -1;
    pid_t pid_ = -1;
};
