// What a factorization shares between its methods: the worker count, the
// stop flag of the workers, the progress line and the interrupt poll.
//
// Workers never touch the interpreter's heap, its Values or the kernel's
// scratch arena; they read their own inputs, write their own outputs, and
// look at `stop` often.  The main thread polls the interrupt flags, and when
// it leaves (result or Ctrl-C) the pool sets `stop` and joins every worker
// first.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// QALDOR_THREADS when set (1 means no worker threads), else the number of
// cores.
int factor_thread_count();

struct FactorRun {
    int threads = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool shown = false;  // a progress line is on the screen
    bool tty = false;  // standard error is a terminal
    std::chrono::steady_clock::time_point last;

    FactorRun();
    ~FactorRun() { clear_progress(); }
    // Rewrites the progress line (after the first second, at most 10 times
    // a second, and only on a terminal).
    void progress(const char* text);
    void clear_progress();
    // Resets on Ctrl-C (the pools of the caller join their workers while
    // the reset unwinds).
    void poll();
};

// Worker threads that run fn(index, stop) until fn returns or stop is set;
// the destructor sets stop and joins them.
struct WorkerPool {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    void start(int count, std::function<void(int, const std::atomic<bool>&)> fn);
    void join();
    ~WorkerPool() { join(); }
};
