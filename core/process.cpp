// Signals, waits, child commands and the standard descriptors.  See process.h.
#include "core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "core/errors.h"

extern char** environ;

volatile sig_atomic_t break_pending;
volatile sig_atomic_t user_interrupt_pending;
volatile sig_atomic_t end_signal;
void (*emergency_terminal_restore)();

namespace {

int wake_read = -1, wake_write = -1;
bool installed;
// The last break or user interrupt came from the terminal (Ctrl-C, Ctrl-\):
// the terminal sent it to a running command as well.
volatile sig_atomic_t from_terminal;

// The signals the launching thread leaves to the interpreter's thread.
constexpr int routed_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH};
sigset_t launcher_mask;

// How long a command passed an interrupt may take to end, and how long an
// interpreter stuck in a write may take to notice an end signal.
constexpr long command_grace_ms = 80;
constexpr long end_grace_ms = 3000;

void wake() {
    if (wake_write < 0) return;
    int saved = errno;
    char b = 0;
    (void)!write(wake_write, &b, 1);
    errno = saved;
}

void note_origin(const siginfo_t* info) { from_terminal = info && info->si_code == SI_KERNEL; }

void on_break(int, siginfo_t* info, void*) {
    note_origin(info);
    break_pending = 1;
    wake();
}

void on_user_interrupt(int, siginfo_t* info, void*) {
    note_origin(info);
    user_interrupt_pending = 1;
    wake();
}

// The user interrupt flag is raised too, so that the evaluator's poll of
// the two interrupt flags sees an end signal without a third load.
void on_end(int sig, siginfo_t*, void*) {
    if (!end_signal) end_signal = sig;
    user_interrupt_pending = 1;
    wake();
}

void drain_wake() {
    char buf[64];
    while (wake_read >= 0 && read(wake_read, buf, sizeof buf) > 0) {}
}

bool anything_pending() { return break_pending | user_interrupt_pending | end_signal; }

long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

sigset_t routed_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : routed_signals) sigaddset(&set, s);
    return set;
}

bool ignored_at_start(int sig) {
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
}

void install(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    // One handler at a time: they share the flags.
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers() {
    if (installed) return;
    installed = true;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wake_read = fds[0];
        wake_write = fds[1];
    }
    // A signal ignored when the run began (nohup, a command started in the
    // background by a shell without job control) stays ignored.
    if (!ignored_at_start(SIGINT)) install(SIGINT, on_break);
    if (!ignored_at_start(SIGQUIT)) install(SIGQUIT, on_user_interrupt);
    if (!ignored_at_start(SIGTERM)) install(SIGTERM, on_end);
    if (!ignored_at_start(SIGHUP)) install(SIGHUP, on_end);
    // Always caught: a closed output pipe ends the run quietly, also when
    // the parent left SIGPIPE ignored.
    install(SIGPIPE, on_end);
}

void end_by_signal() { throw ResetSignal{end_code, nullptr}; }

void take_break() {
    break_pending = 0;
    raise_reset("interrupted by CTRL-C");
}

void take_pending_signals() {
    if (end_signal) end_by_signal();
    if (break_pending) take_break();
    user_interrupt_pending = 0;
    if (end_signal) end_by_signal();  // came while the flag was cleared
    raise_reset(err_user_interrupt);
}

bool user_interrupt_requested() {
    if (end_signal) end_by_signal();
    if (break_pending) take_break();
    if (user_interrupt_pending) {
        user_interrupt_pending = 0;
        if (end_signal) end_by_signal();
        return true;
    }
    return false;
}

int wait_readable(int fd, int timeout_ms) {
    long deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
    for (;;) {
        // A signal between this test and poll() leaves a byte in the wake
        // pipe, so poll() returns at once.
        if (anything_pending()) return -1;
        struct pollfd p[2];
        int n = 0;
        if (fd >= 0) p[n++] = pollfd{fd, POLLIN, 0};
        int wake_index = -1;
        if (wake_read >= 0) {
            wake_index = n;
            p[n++] = pollfd{wake_read, POLLIN, 0};
        }
        int left = -1;
        if (timeout_ms >= 0) {
            long l = deadline - now_ms();
            left = l > 0 ? static_cast<int>(l) : 0;
        }
        int r = poll(p, static_cast<nfds_t>(n), left);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 1;  // the caller's read reports the fault
        }
        if (wake_index >= 0 && p[wake_index].revents) drain_wake();
        // The flags are looked at first, also when the descriptor is ready:
        // a signal that came while poll() returned has run its handler by
        // now, and an input that came with or after it stays unread until the
        // signal has acted.
        if (anything_pending()) return -1;
        if (r == 0) return 0;
        if (fd >= 0 && p[0].revents) return 1;
    }
}

void act_on_signals_while_waiting(bool at_prompt) {
    if (end_signal) end_by_signal();
    if (break_pending) take_break();
    if (user_interrupt_pending) {
        if (!at_prompt) take_pending_signals();
        user_interrupt_pending = 0;
        if (end_signal) end_by_signal();
    }
}

int exit_status_after_signals(int normal) { return end_signal ? 128 + end_signal : normal; }

// --- commands -----------------------------------------------------------------------------------

namespace {

// Sleeps until the child may have changed state, at most ms.
void wait_for_child(int pidfd, long ms) {
    if (pidfd >= 0) {
        struct pollfd p {
            pidfd, POLLIN, 0
        };
        poll(&p, 1, static_cast<int>(ms));
    } else {
        struct timespec ts {
            0, (ms < 5 ? ms : 5) * 1000000L
        };
        nanosleep(&ts, nullptr);
    }
}

// Waits up to ms for the child; true when it was reaped.
bool reap_within(pid_t pid, int pidfd, long ms, int* status) {
    long deadline = now_ms() + ms;
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            *status = -1;
            return true;
        }
        long left = deadline - now_ms();
        if (left <= 0) return false;
        wait_for_child(pidfd, left);
    }
}

int open_pidfd(pid_t pid) {
#if defined(SYS_pidfd_open)
    long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

}  // namespace

int run_shell_command(const char* command) {
    // In the terminal's foreground the command shares our process group, as
    // under a shell: the keys Ctrl-C and Ctrl-\ reach it from the terminal,
    // it may read the terminal, and we wait for it to end.  Anywhere else it
    // gets a process group of its own, so that a signal can be passed to
    // everything it started.
    bool foreground = isatty(0) && tcgetpgrp(0) == getpgrp();
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults = routed_set();
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    short spawn_flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!foreground) {
        spawn_flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, spawn_flags);
    char sh[] = "sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid;
    int e = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (e != 0) return -1;
    pid_t target = foreground ? pid : -pid;
    int pidfd = open_pidfd(pid);
    int status = -1;
    bool passed_on = false;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        // An end signal is passed on also after an interrupt was.
        if (end_signal || (anything_pending() && !passed_on)) {
            passed_on = true;
            int sig = end_signal == SIGPIPE ? SIGTERM : end_signal ? end_signal : break_pending ? SIGINT : SIGQUIT;
            // A key typed at the terminal reached the command already.
            if (end_signal || !foreground || !from_terminal) kill(target, sig);
            // In the foreground the command decides (an editor takes Ctrl-C
            // as a key); elsewhere it has a moment to end before it is killed.
            if (!foreground || end_signal) {
                if (!reap_within(pid, pidfd, command_grace_ms, &status)) {
                    kill(target, SIGKILL);
                    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                }
                break;
            }
        }
        if (passed_on) {
            // Waiting on in the foreground: the flags stay pending.
            wait_for_child(pidfd, 50);
            continue;
        }
        wait_readable(pidfd, pidfd >= 0 ? -1 : 10);
    }
    // What the command left behind when it was stopped.
    if (passed_on && !foreground) kill(-pid, SIGKILL);
    if (pidfd >= 0) close(pidfd);
    return status;
}

// --- descriptors and the interpreter's thread ------------------------------------------------

void open_missing_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // Read-only also for 1 and 2: writes to them still fail as they did
        // on the closed descriptor, and are reported so.
        int n = open("/dev/null", O_RDONLY);
        if (n >= 0 && n != fd) {
            dup2(n, fd);
            close(n);
        }
    }
}

void block_signals_for_launch() {
    sigset_t set = routed_set();
    pthread_sigmask(SIG_BLOCK, &set, &launcher_mask);
}

void unblock_signals_in_interpreter() {
    sigset_t set = routed_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void restore_signals_after_launch() { pthread_sigmask(SIG_SETMASK, &launcher_mask, nullptr); }

void join_interpreter_thread(pthread_t thread) {
    long end_seen = -1;
    for (;;) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        ts.tv_nsec += 250 * 1000000L;
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        if (pthread_timedjoin_np(thread, nullptr, &ts) == 0) return;
        if (!end_signal) continue;
        if (end_seen < 0) end_seen = now_ms();
        if (now_ms() - end_seen < end_grace_ms) continue;
        // The interpreter did not reach a poll: its files cannot be flushed
        // safely from this thread (it may hold their locks).
        if (emergency_terminal_restore) emergency_terminal_restore();
        _exit(128 + end_signal);
    }
}
