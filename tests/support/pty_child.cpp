#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

pty_child::pty_child(const winsize* size) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return;
    }
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ >= 0 && size != nullptr) {
        ioctl(slave_, TIOCSWINSZ, size);
    }
}

pty_child::~pty_child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, report_read_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool pty_child::start(const child_body& body) {
    int report[2];
    if (!ready() || pipe(report) != 0) {
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid_ == 0) {
        close(report[0]);
        close(master_);
        alarm(20); // a wait that never ends fails the case instead of hanging it
        body(slave_name_, slave_, report[1]);
        _exit(0);
    }
    close(report[1]);
    report_read_ = report[0];
    return true;
}

bool pty_child::take_output(int wait_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0) {
        return false;
    }
    char bytes[65536];
    ssize_t got = read(master_, bytes, sizeof bytes);
    if (got <= 0) {
        return false;
    }
    seen.append(bytes, static_cast<std::size_t>(got));
    return true;
}

bool pty_child::read_until(const std::string& wanted, std::size_t from) {
    for (int tries = 0; tries < 200; ++tries) {
        if (seen.find(wanted, from) != std::string::npos) {
            return true;
        }
        take_output(100);
    }
    return seen.find(wanted, from) != std::string::npos;
}

int pty_child::wait() {
    for (int tries = 0; tries < 300 && pid_ > 0; ++tries) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            while (take_output(0)) {
            }
            return status;
        }
        take_output(100);
    }
    return -1;
}

bool pty_child::read_report(void* report, std::size_t size) {
    return report_read_ >= 0 && read(report_read_, report, size) == static_cast<ssize_t>(size);
}
