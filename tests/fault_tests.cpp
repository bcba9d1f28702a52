// Faults while temp.wfn is written: a file system that refuses part way, the
// process killed or signalled at every step of the conversion, a strict umask
// and too little memory. Whatever happens, the earlier temp.wfn is either
// still there byte for byte or replaced by the complete new one, and nothing
// but a kill that no process can catch leaves a temporary behind. The user's
// own work is synced before its rename; the converted font stays open until
// the run's last output is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

byte_vector earlier_temp_wfn() {
    return stepped_bytes(3000, 3, 11);
}

// A font whose image is about 12 KB, so that its writing spans several
// buffers of the stream.
byte_vector large_font() {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        sci_glyph& glyph = font.glyphs[code];
        glyph.width = 24 + code % 9;
        glyph.height = 20 + code % 11;
        std::size_t rows = std::size_t(glyph.height) * ((glyph.width + 7) / 8);
        glyph.rows = stepped_bytes(rows, unsigned(code) * 3, 1);
    }
    return font.build();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The status of a child that the system would not let be traced.
constexpr int untraceable_status = 126;
// The status of a child that could not take on the unprivileged user.
constexpr int no_user_switch_status = 125;

// The user a run may switch to so that permissions apply even in a root
// test run.
constexpr uid_t unprivileged_user = 65534;

struct child_setup {
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t address_space_limit = RLIM_INFINITY;
    bool traced = false;
    bool as_unprivileged_user = false;
    mode_t umask = 022;
    bool with_argument = true;
    // The program's arguments where with_argument holds.
    std::vector<std::string> args = {"font.001"};
};

// Starts the program on font.001 in dir, its output into pipes (a file size
// limit does not apply to them) and standard input empty.
pid_t start_program(const fs::path& dir, const child_setup& setup, int* out, int* err) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return -1;
    }
    // In a sanitized build the runtime would catch the fault signals that
    // these runs send and report each at length, seconds a run, where the
    // program is to end by them as it does in any other build.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    std::string fault_options = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    if (sanitizer_options != nullptr && *sanitizer_options != '\0') {
        fault_options = std::string(sanitizer_options) + ":" + fault_options;
    }
    pid_t pid = fork();
    if (pid == 0) {
        setenv("ASAN_OPTIONS", fault_options.c_str(), 1);
        int null = open("/dev/null", O_RDONLY);
        if (null < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(null, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Every signal at its default action, as a shell starts a program:
        // the program itself must keep SIGXFSZ from ending it.
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
            signal(signal_number, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        umask(setup.umask);
        rlimit no_core{0, 0};
        rlimit limit{setup.file_size_limit, setup.file_size_limit};
        rlimit memory{setup.address_space_limit, setup.address_space_limit};
        if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(127);
        }
        if (setup.as_unprivileged_user &&
            (setgroups(0, nullptr) != 0 || setgid(unprivileged_user) != 0 ||
             setuid(unprivileged_user) != 0)) {
            _exit(no_user_switch_status);
        }
        if (setup.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(untraceable_status);
        }
        char program[] = GLYMMER_BINARY;
        std::vector<char*> argv = {program};
        if (setup.with_argument) {
            for (const std::string& arg : setup.args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
        }
        argv.push_back(nullptr);
        // The address space limit comes last: the test's own code above must
        // not be what runs out.
        if (setrlimit(RLIMIT_AS, &memory) != 0) {
            _exit(127);
        }
        execv(program, argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    *out = out_pipe[0];
    *err = err_pipe[0];
    return pid;
}

struct fault_case {
    const char* name;
    rlim_t limit; // bytes any one file may reach
};

// The limit cuts the temporary at each of its parts: before the magic, inside
// the magic, after the header, among the records, one byte short of the end.
TEST(faults, failed_write_keeps_the_earlier_temp_wfn) {
    byte_vector font = large_font();
    std::size_t image_size = expected_wgt_image(font.data(), font.size()).size();
    ASSERT_GT(image_size, 10000u);
    const fault_case cases[] = {
        {"nothing may be written", 0},      {"cut in the magic", 7},
        {"cut after the header", 17},       {"cut among the records", 5000},
        {"one byte short", image_size - 1},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        child_setup setup;
        setup.file_size_limit = c.limit;
        int out = -1;
        int err = -1;
        pid_t pid = start_program(dir.path(), setup, &out, &err);
        ASSERT_GT(pid, 0);
        std::string out_text = drain(out);
        std::string err_text = drain(err);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(out_text, glymmer_banner);
        // One line that names the file and the system's reason.
        EXPECT_NE(err_text.find("temp.wfn"), std::string::npos) << err_text;
        EXPECT_NE(err_text.find(std::strerror(EFBIG)), std::string::npos) << err_text;
        EXPECT_EQ(std::count(err_text.begin(), err_text.end(), '\n'), 1) << err_text;
        EXPECT_TRUE(read_file(dir / "temp.wfn") == earlier_temp_wfn());
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}))
            << "a temporary was left behind";
    }
}

// How a traced run is disturbed: at its stop_at-th system call stop
// (entries and exits both count) it is sent signal_number.
struct trace_plan {
    int stop_at = INT32_MAX;
    int signal_number = SIGKILL;
    bool record_progress = false; // fill in_progress (slows every stop)
    std::vector<std::string> args = {"font.001"};
};

struct trace_record {
    int stops = 0; // -2: the system refuses to trace; -1: the program did not start
    // For each stop, whether a conversion was under way: the program held a
    // file of the directory open (other than the font), or the directory held
    // a name beyond font.001 and temp.wfn.
    std::vector<bool> in_progress;
};

bool holds_a_file_in(pid_t pid, const fs::path& dir) {
    std::error_code error;
    fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.parent_path() == dir && target.filename() != "font.001" &&
            target.filename() != "temp.wfn") {
            return true;
        }
    }
    return false;
}

// Called at every system call stop of a traced run, with whether it is the
// entry of the call (else its exit).
using stop_hook = std::function<void(pid_t pid, bool at_entry)>;

trace_record run_traced(const fs::path& dir, const trace_plan& plan,
                        const stop_hook& on_stop = {}) {
    trace_record record;
    child_setup setup;
    setup.traced = true;
    setup.args = plan.args;
    int out = -1;
    int err = -1;
    pid_t pid = start_program(dir, setup, &out, &err);
    if (pid <= 0) {
        record.stops = -1;
        return record;
    }
    int status = 0;
    waitpid(pid, &status, 0); // stopped at the exec
    if (WIFEXITED(status)) {
        drain(out);
        drain(err);
        record.stops = WEXITSTATUS(status) == untraceable_status ? -2 : -1;
        return record;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal_to_pass = 0;
    bool at_entry = true; // system call stops alternate, starting with an entry
    while (true) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal_to_pass) != 0) {
            break;
        }
        signal_to_pass = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal_to_pass = WSTOPSIG(status); // a real signal, delivered
            continue;
        }
        if (on_stop) {
            on_stop(pid, at_entry);
        }
        at_entry = !at_entry;
        if (plan.record_progress) {
            record.in_progress.push_back(names_in(dir).size() > 2 || holds_a_file_in(pid, dir));
        }
        if (record.stops == plan.stop_at) {
            kill(pid, plan.signal_number);
            if (plan.signal_number == SIGKILL) {
                waitpid(pid, &status, 0);
                break;
            }
        }
        ++record.stops;
    }
    drain(out);
    drain(err);
    return record;
}

// The stops of an undisturbed run among which the conversion's own system
// calls lie, and a few around them; empty after a failure already reported.
struct stop_range {
    int from = 0;
    int to = -1;
};

stop_range find_conversion_stops(const byte_vector& font, const byte_vector& image,
                                 bool* no_ptrace) {
    temp_dir dir;
    write_file(dir / "font.001", font);
    write_file(dir / "temp.wfn", earlier_temp_wfn());
    trace_plan plan;
    plan.record_progress = true;
    trace_record record = run_traced(dir.path(), plan);
    *no_ptrace = record.stops == -2;
    if (*no_ptrace) {
        return {};
    }
    EXPECT_GT(record.stops, 0) << "the program did not start";
    EXPECT_TRUE(read_file(dir / "temp.wfn") == image) << "the undisturbed run failed";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}));
    const std::vector<bool>& seen = record.in_progress;
    auto first = std::find(seen.begin(), seen.end(), true);
    auto last = std::find(seen.rbegin(), seen.rend(), true);
    if (first == seen.end()) {
        ADD_FAILURE() << "no conversion was ever seen under way";
        return {};
    }
    return {std::max(0, static_cast<int>(first - seen.begin()) - 4),
            static_cast<int>(seen.rend() - last) + 4};
}

// A kill can land anywhere; temp.wfn must then be the earlier file or the
// whole new one, never a part. A temporary that a kill leaves lies under a
// name of its own, in any state, and must not stop the next run.
TEST(faults, kill_during_conversion_never_leaves_a_partial_file_under_a_name) {
    byte_vector font = large_font();
    byte_vector image = expected_wgt_image(font.data(), font.size());
    bool no_ptrace = false;
    stop_range range = find_conversion_stops(font, image, &no_ptrace);
    if (no_ptrace) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    int killed_mid_write = 0;
    for (int stop = range.from; stop <= range.to; ++stop) {
        SCOPED_TRACE("killed at system call stop " + std::to_string(stop));
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "temp.wfn", earlier_temp_wfn());
        trace_plan plan;
        plan.stop_at = stop;
        run_traced(dir.path(), plan);
        byte_vector left = read_file(dir / "temp.wfn");
        EXPECT_TRUE(left == earlier_temp_wfn() || left == image)
            << "temp.wfn of " << left.size() << " bytes is neither file";
        std::vector<std::string> names = names_in(dir.path());
        if (names.size() <= 2) {
            continue;
        }
        ++killed_mid_write;
        for (const std::string& name : names) {
            EXPECT_TRUE(name == "font.001" || name == "temp.wfn" || name.starts_with(".glymmer-"))
                << name << " is no temporary of this program";
        }
        // A temporary that a kill left must not stop the next run.
        program_result again = run_glymmer_binary(dir.path(), {"font.001"});
        EXPECT_EQ(again.status, 0);
        EXPECT_TRUE(read_file(dir / "temp.wfn") == image);
    }
    EXPECT_GT(killed_mid_write, 0) << "no kill landed while a temporary had a name";
}

// Any other ending signal, at any point of the conversion, leaves no
// temporary: it never lands while one has a name. The fault signals sent
// with kill are held like the rest.
TEST(faults, ending_signal_during_conversion_leaves_no_temporary) {
    byte_vector font = large_font();
    byte_vector image = expected_wgt_image(font.data(), font.size());
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
                           SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGTRAP, SIGSYS};
    bool no_ptrace = false;
    stop_range range = find_conversion_stops(font, image, &no_ptrace);
    if (no_ptrace) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    for (int signal_number : signals) {
        for (int stop = range.from; stop <= range.to; ++stop) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " at system call stop " +
                         std::to_string(stop));
            temp_dir dir;
            write_file(dir / "font.001", font);
            write_file(dir / "temp.wfn", earlier_temp_wfn());
            trace_plan plan;
            plan.stop_at = stop;
            plan.signal_number = signal_number;
            run_traced(dir.path(), plan);
            byte_vector left = read_file(dir / "temp.wfn");
            EXPECT_TRUE(left == earlier_temp_wfn() || left == image)
                << "temp.wfn of " << left.size() << " bytes is neither file";
            ASSERT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}))
                << "a temporary was left behind";
        }
    }
}

#if defined(__x86_64__)
// The bytes that a read or pread the traced process has just finished put in
// its memory; empty for any other call, or one that read nothing.
byte_vector bytes_just_read(pid_t pid) {
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    auto got = static_cast<long long>(regs.rax);
    if ((regs.orig_rax != SYS_read && regs.orig_rax != SYS_pread64) || got <= 0) {
        return {};
    }
    byte_vector bytes(static_cast<std::size_t>(got));
    iovec local{bytes.data(), bytes.size()};
    iovec remote{reinterpret_cast<void*>(regs.rsi), bytes.size()};
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "cannot read the traced program's memory";
        return {};
    }
    return bytes;
}
#endif

// Another run in the same directory renames its own temp.wfn over this run's
// just after this run's rename, before the sheet loads the font: the sheet
// must still load the file this run wrote, whole, in one read.
TEST(faults, sheet_loads_the_font_this_run_wrote_when_another_run_replaces_temp_wfn) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "reading what the program reads needs x86-64 registers";
#else
    byte_vector font = large_font();
    byte_vector image = expected_wgt_image(font.data(), font.size());
    sci_font_builder other_font;
    for (int code = 0; code < 128; ++code) {
        other_font.glyphs[static_cast<std::size_t>(code)] = {8, 8, stepped_bytes(8, code, 1)};
    }
    byte_vector other_sci = other_font.build();
    byte_vector other = expected_wgt_image(other_sci.data(), other_sci.size());
    ASSERT_NE(other, image);

    temp_dir dir;
    write_file(dir / "font.001", font);
    write_file(dir / "temp.wfn", earlier_temp_wfn());
    write_file(dir / "other.wfn", other);
    struct stat earlier {};
    ASSERT_EQ(stat((dir / "temp.wfn").c_str(), &earlier), 0);

    bool replaced = false;
    std::vector<byte_vector> reads;
    trace_record record = run_traced(dir.path(), trace_plan{}, [&](pid_t pid, bool at_entry) {
        if (!replaced) {
            // This run's rename is done once temp.wfn is another file.
            struct stat now {};
            if (stat((dir / "temp.wfn").c_str(), &now) == 0 && now.st_ino != earlier.st_ino) {
                fs::rename(dir / "other.wfn", dir / "temp.wfn");
                replaced = true;
            }
        } else if (!at_entry) {
            // Only the loading of a WGT font file reads from its start; the
            // SCI font may still be read too.
            byte_vector bytes = bytes_just_read(pid);
            if (bytes.size() >= 15 &&
                std::equal(bytes.begin(), bytes.begin() + 15, image.begin())) {
                reads.push_back(std::move(bytes));
            }
        }
    });
    if (record.stops == -2) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    ASSERT_TRUE(replaced) << "the run never replaced temp.wfn";
    ASSERT_EQ(reads.size(), 1u) << "the WGT font was not loaded in one read";
    EXPECT_TRUE(reads[0] == image)
        << "the sheet loaded " << reads[0].size() << " bytes that are not the font this run wrote"
        << (reads[0] == other ? " but the other run's" : "");
    EXPECT_TRUE(read_file(dir / "temp.wfn") == other) << "the other run's temp.wfn was replaced";
#endif
}

#if defined(__x86_64__)
// What the traced process calls at a system call stop, by its kind.
enum class call_kind { other, sync, rename };

call_kind kind_of_call(pid_t pid) {
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    switch (regs.orig_rax) {
    case SYS_fsync:
    case SYS_fdatasync:
        return call_kind::sync;
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
        return call_kind::rename;
    default:
        return call_kind::other;
    }
}

// True when the process holds a descriptor of the file at path.
bool holds_open(pid_t pid, const fs::path& path) {
    struct stat wanted {};
    if (stat(path.c_str(), &wanted) != 0) {
        return false;
    }
    std::error_code error;
    fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        struct stat status {};
        if (stat(entry.path().c_str(), &status) == 0 && status.st_dev == wanted.st_dev &&
            status.st_ino == wanted.st_ino) {
            return true;
        }
    }
    return false;
}
#endif

// A file that is the user's own work (a font made from a BDF, an extracted
// font, a BDF to edit) is on the disk before it takes its name, so that a
// machine crash leaves the earlier file or the new one; what any run makes
// again (the converted font, the picture) costs no sync.
TEST(faults, the_users_work_is_synced_before_its_rename_and_nothing_else_is) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "telling the system calls apart needs x86-64 registers";
#else
    struct sync_case {
        const char* name;
        std::vector<std::string> args;
        bool synced;
    };
    const sync_case cases[] = {
        {"the sheet's temp.wfn", {"font.001"}, false},
        {"--wfn and --png", {"--wfn", "own.wfn", "--png", "sheet.png", "font.001"}, false},
        {"--extract", {"--extract", "copy.001", "font.001"}, true},
        {"--bdf", {"--bdf", "font.bdf", "font.001"}, true},
        {"--from-bdf", {"--from-bdf", "in.bdf", "back.001"}, true},
    };
    byte_vector font = large_font();
    temp_dir source;
    write_file(source / "font.001", font);
    ASSERT_EQ(run_glymmer_binary(source.path(), {"--bdf", "in.bdf", "font.001"}).status, 0);
    byte_vector bdf = read_file(source / "in.bdf");
    for (const sync_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", font);
        write_file(dir / "in.bdf", bdf);
        std::vector<call_kind> calls;
        trace_plan plan;
        plan.args = c.args;
        trace_record record = run_traced(dir.path(), plan, [&](pid_t pid, bool at_entry) {
            call_kind kind = at_entry ? kind_of_call(pid) : call_kind::other;
            if (kind != call_kind::other) {
                calls.push_back(kind);
            }
        });
        if (record.stops == -2) {
            GTEST_SKIP() << "this system does not allow ptrace";
        }
        std::vector<call_kind> renames_only(
            static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call_kind::rename)),
            call_kind::rename);
        ASSERT_FALSE(renames_only.empty()) << "nothing was renamed into place";
        if (c.synced) {
            EXPECT_TRUE(calls == (std::vector<call_kind>{call_kind::sync, call_kind::rename}))
                << "not one sync, then the rename";
        } else {
            EXPECT_TRUE(calls == renames_only) << "a file a run makes again was synced";
        }
    }
#endif
}

// Runs side by side share temp.wfn: once another run renames its own over
// this run's, this run's converted font lives on only while it is open, and
// its device and inode guard the outputs still to come. Closed early, the
// inode could go to another run's new picture, which would then be refused
// as "the converted font of this run".
TEST(faults, the_converted_font_stays_open_until_the_picture_is_written) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "telling the system calls apart needs x86-64 registers";
#else
    temp_dir dir;
    write_file(dir / "font.001", large_font());
    int renames = 0;
    bool held_at_the_picture = false;
    trace_plan plan;
    plan.args = {"--png", "sheet.png", "font.001"};
    trace_record record = run_traced(dir.path(), plan, [&](pid_t pid, bool at_entry) {
        if (at_entry && kind_of_call(pid) == call_kind::rename && ++renames == 2) {
            // temp.wfn is in place; the picture is about to be.
            held_at_the_picture = holds_open(pid, dir / "temp.wfn");
        }
    });
    if (record.stops == -2) {
        GTEST_SKIP() << "this system does not allow ptrace";
    }
    ASSERT_EQ(renames, 2) << "temp.wfn and the picture are not two renames";
    EXPECT_TRUE(held_at_the_picture) << "the converted font was closed before the picture";
#endif
}

// The result of one untraced run in dir.
struct plain_run {
    int wait_status = 0;
    std::string out;
    std::string err;
};

plain_run run_plain(const fs::path& dir, const child_setup& setup) {
    plain_run run;
    int out = -1;
    int err = -1;
    pid_t pid = start_program(dir, setup, &out, &err);
    if (pid <= 0) {
        run.wait_status = -1;
        return run;
    }
    run.out = drain(out);
    run.err = drain(err);
    waitpid(pid, &run.wait_status, 0);
    return run;
}

// A umask that takes the owner's write permission away gives temp.wfn a mode
// without it, and must not stop the program from writing the file first. Root
// may write any file, so a root test run switches to an unprivileged user.
TEST(faults, strict_umask_still_converts_and_gives_its_mode) {
    struct umask_case {
        mode_t mask;
        int earlier_mode; // of an earlier temp.wfn, which keeps it; -1 for none
        mode_t mode;
    };
    const umask_case cases[] = {
        {022, -1, 0644}, {0277, -1, 0400}, {0377, -1, 0400}, {022, 0400, 0400}, {0377, 0640, 0640},
    };
    byte_vector font = large_font();
    byte_vector image = expected_wgt_image(font.data(), font.size());
    for (const umask_case& c : cases) {
        char mask_text[8];
        std::snprintf(mask_text, sizeof mask_text, "%03o", static_cast<unsigned>(c.mask));
        SCOPED_TRACE(std::string("umask ") + mask_text + ", earlier mode " +
                     std::to_string(c.earlier_mode));
        temp_dir dir;
        write_file(dir / "font.001", font);
        if (c.earlier_mode >= 0) {
            write_file(dir / "temp.wfn", earlier_temp_wfn());
            ASSERT_EQ(chmod((dir / "temp.wfn").c_str(), static_cast<mode_t>(c.earlier_mode)), 0);
        }
        child_setup setup;
        setup.umask = c.mask;
        setup.as_unprivileged_user = geteuid() == 0;
        if (setup.as_unprivileged_user) {
            ASSERT_EQ(chown(dir.path().c_str(), unprivileged_user, unprivileged_user), 0);
        }
        plain_run run = run_plain(dir.path(), setup);
        ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
        if (WEXITSTATUS(run.wait_status) == no_user_switch_status ||
            WEXITSTATUS(run.wait_status) == 126 || WEXITSTATUS(run.wait_status) == 127) {
            GTEST_SKIP() << "the unprivileged user cannot run the program here";
        }
        EXPECT_EQ(WEXITSTATUS(run.wait_status), 0) << run.err;
        EXPECT_EQ(run.err, headless_sheet_stderr("font.001", font));
        EXPECT_TRUE(read_file(dir / "temp.wfn") == image);
        struct stat status {};
        ASSERT_EQ(stat((dir / "temp.wfn").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}));
    }
}

// Seven glyphs of 255 x 255: an image of 57,905 bytes, within the format,
// built in a buffer that grows as it goes.
byte_vector font_near_the_limit() {
    sci_font_builder font;
    for (int code = 0; code < 7; ++code) {
        font.glyphs[static_cast<std::size_t>(code)] = {
            255, 255, stepped_bytes(255 * 32, static_cast<unsigned>(code), 7)};
    }
    return font.build();
}

// Every code points at one 255 x 255 glyph: over a megabyte of image from a
// file of 8 KB.
byte_vector damaged_font_far_too_large() {
    sci_font_builder font;
    font.glyphs.resize(1);
    font.glyphs[0] = {255, 255, stepped_bytes(255 * 32, 1, 3)};
    byte_vector bytes = font.build();
    for (std::size_t code = 1; code < 128; ++code) {
        put_le16(bytes, sci_offsets_at + 2 * code, get_le16(bytes, sci_offsets_at));
    }
    return bytes;
}

// The address space limit, in steps of 16 KB from where the program starts
// at all up to where the font's run ends as it does without a limit. On the
// way memory runs out at every point of the conversion; each such run must
// end with one message and status 1, the earlier temp.wfn kept. A font far too
// large for the format is refused within the memory that converting a real
// one takes: it is never built whole.
TEST(faults, out_of_memory_is_reported_and_keeps_the_earlier_temp_wfn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here allows";
#endif
    struct memory_case {
        const char* name;
        byte_vector font;
        bool runs_out_while_converting; // the conversion itself needs the memory
    };
    const memory_case cases[] = {
        {"font near the limit", font_near_the_limit(), true},
        {"damaged font far too large", damaged_font_far_too_large(), false},
    };
    constexpr rlim_t step = 16 * 1024;
    std::vector<rlim_t> enough;
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "font.001", c.font);
        plain_run unlimited = run_plain(dir.path(), child_setup{});
        ASSERT_TRUE(WIFEXITED(unlimited.wait_status));
        std::error_code ignored;
        fs::remove(dir / "temp.wfn", ignored);

        // Where the program starts at all: its usage text ends with status 2.
        child_setup usage;
        usage.with_argument = false;
        rlim_t limit = step * 64;
        for (; limit < rlim_t{256} << 20; limit += step * 4) {
            usage.address_space_limit = limit;
            plain_run run = run_plain(dir.path(), usage);
            if (WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 2) {
                break;
            }
        }
        // Below that limit the program cannot get through its own start-up:
        // a dynamic one is refused by the loader (127), a static one may
        // fall over inside the C library's start-up before main, since that
        // has no way to report a failed allocation. Either way it never ran.
        const rlim_t starts = limit;
        int reported = 0;
        for (limit -= step * 4; limit < rlim_t{256} << 20; limit += step) {
            SCOPED_TRACE("address space limit " + std::to_string(limit / 1024) + " KB");
            write_file(dir / "temp.wfn", earlier_temp_wfn());
            child_setup setup;
            setup.address_space_limit = limit;
            plain_run run = run_plain(dir.path(), setup);
            if (limit < starts && !WIFEXITED(run.wait_status)) {
                continue; // the program did not start
            }
            ASSERT_TRUE(WIFEXITED(run.wait_status))
                << "ended by signal " << WTERMSIG(run.wait_status);
            if (WEXITSTATUS(run.wait_status) == 127) {
                continue; // the program did not start
            }
            EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"font.001", "temp.wfn"}));
            if (run.wait_status == unlimited.wait_status && run.err == unlimited.err) {
                break;
            }
            ASSERT_EQ(WEXITSTATUS(run.wait_status), 1) << run.err;
            EXPECT_TRUE(read_file(dir / "temp.wfn") == earlier_temp_wfn());
            if (!run.err.empty()) {
                EXPECT_EQ(run.err, "glymmer: out of memory\n");
                ++reported;
            }
        }
        EXPECT_LT(limit, rlim_t{256} << 20) << "never ran as without a limit";
        enough.push_back(limit);
        if (c.runs_out_while_converting) {
            EXPECT_GT(reported, 0) << "memory never ran out in the conversion";
        }
    }
    EXPECT_LE(enough[1], enough[0]) << "refusing took more memory than converting";
}

} // namespace
