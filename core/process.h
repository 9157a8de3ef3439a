// The process around the interpreter: signals, waits, child commands and
// the standard descriptors.  This is the one place that installs signal
// handlers for the run.
//
// The interpreter runs on a thread of its own (run_on_large_stack); the
// launching thread blocks the asynchronous signals, so the kernel hands them
// to the interpreter's thread.  A handler only sets a flag and writes a byte
// to a wake pipe: a wait in wait_readable ends at once, whichever thread the
// signal reached and however close to the start of the wait it came.  A flag
// acts only where it is polled (the evaluator, the outer loops of long
// builtins through poll_interrupts, and every wait), where the heap and the
// stacks are consistent.  Handlers use SA_RESTART, so no write of results is
// cut short by a signal.
//
//   SIGINT           break_pending: reset "interrupted by CTRL-C"
//   SIGQUIT          user_interrupt_pending: reset "user interrupt"; while the
//                    console waits for an input it is dropped (no input is
//                    running, and none that follows may be hit by it)
//   SIGTERM, SIGHUP  end_signal: the run ends as at the end of the input
//   SIGPIPE          (open files flushed and closed, terminal restored) with
//                    exit status 128 + the signal (143, 129, 141)
#pragma once
#include <pthread.h>
#include <csignal>

extern volatile sig_atomic_t break_pending;
extern volatile sig_atomic_t user_interrupt_pending;
extern volatile sig_atomic_t end_signal;  // the ending signal's number, 0 none

// Installs the handlers and makes the wake pipe (once; later calls do nothing).
void install_signal_handlers();

// The slow path of every poll: an end signal ends the run (throws the end
// code to the main loop), a break resets "interrupted by CTRL-C", a user
// interrupt resets "user interrupt".
[[noreturn]] void take_pending_signals();
// Resets "interrupted by CTRL-C" (clears break_pending first).
[[noreturn]] void take_break();
// Unwinds to the main loop, which ends the run; end_signal must be set.
[[noreturn]] void end_by_signal();

// The poll for long builtins: two loads, cheap enough for every outer-loop
// step (a squaring of a modular power, a trial of a primality test, a
// multiplication of a product).  Call it only on the interpreter's thread
// (never in a worker), and only where every Value that must survive is
// rooted and no object is half built: a pending interrupt resets from here
// (the throw unwinds through the caller).
inline void poll_interrupts() {
    if (break_pending | user_interrupt_pending) take_pending_signals();
}

// For loops that stop early on the user interrupt with a result of their own
// (factorisation): true when a user interrupt was pending (it is consumed);
// a break resets and an end signal ends.
bool user_interrupt_requested();

// Waits until fd is readable (data, end of file or an error condition),
// until timeout_ms passes (-1: no limit), or until a signal is pending.
// fd < 0 waits for a signal or the timeout only.  Returns 1 when readable, 0
// on timeout, -1 when a signal is pending (the flags are left as they are).
int wait_readable(int fd, int timeout_ms);

// Acts on what is pending at a wait: an end signal ends, a break resets, a
// user interrupt resets, except at the prompt, where it is dropped.  Returns
// when nothing (more) is pending.
void act_on_signals_while_waiting(bool at_prompt);

// The exit status of a run that ended normally with `normal`: 128 + the
// signal when an end signal ended it.
int exit_status_after_signals(int normal);

// Runs command with /bin/sh -c and returns its wait status (-1 when it could
// not be started).  A signal that arrives meanwhile is passed on to the
// command, which gets a short time to end before it is killed; the flag stays
// pending for the caller to act on (so the caller must poll afterwards).
int run_shell_command(const char* command);

// Opens /dev/null (read-only) on each of the descriptors 0, 1 and 2 that is
// closed, so that no file the user opens can take their place; writes to
// them keep failing as on a closed descriptor.
void open_missing_standard_descriptors();

// --- the interpreter's thread (used by run_on_large_stack) ----------------------------------
// Blocks the asynchronous signals in the launching thread (the new thread
// inherits the mask), unblocks them in the interpreter's thread.
void block_signals_for_launch();
void unblock_signals_in_interpreter();
// Restores the launcher's mask when no thread could be made.
void restore_signals_after_launch();
// Joins the interpreter's thread.  When an end signal came and the
// interpreter does not end within a grace time (stuck in a write that never
// completes), the process ends from here: terminal restored, status 128 + the
// signal.
void join_interpreter_thread(pthread_t thread);

// Restores the terminal from any thread, async-signal-safe (set by the
// terminal layer while it has changed the terminal's mode).
extern void (*emergency_terminal_restore)();
