// Worker threads, the progress line and the interrupt poll of factorize.
#include "numtheory/parallel.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/errors.h"

int factor_thread_count() {
    if (const char* s = std::getenv("QALDOR_THREADS")) {
        long v = std::strtol(s, nullptr, 10);
        if (v >= 1) return v > 256 ? 256 : int(v);
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n > 256 ? 256 : n);
}

FactorRun::FactorRun() : threads(factor_thread_count()), tty(isatty(2) == 1), last(start) {}

void FactorRun::progress(const char* text) {
    if (!tty) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || (shown && now - last < std::chrono::milliseconds(100))) return;
    last = now;
    char line[160];
    int n = std::snprintf(line, sizeof line, "\rfactorize: %.120s\033[K", text);
    if (n > 0 && write(2, line, std::size_t(n < int(sizeof line) ? n : int(sizeof line) - 1)) > 0) shown = true;
}

void FactorRun::clear_progress() {
    if (!shown) return;
    const char erase[] = "\r\033[K";
    if (write(2, erase, sizeof erase - 1) < 0) { /* nothing more to do */
    }
    shown = false;
}

void FactorRun::poll() {
    if (break_pending | user_interrupt_pending) clear_progress();
#if defined(QALDOR_FUZZ)
    // A poll here stands for milliseconds of work, not one evaluation step:
    // charge the fuzzer's step budget accordingly, so a hard number ends
    // within the per-input time limit.
    fuzz_step_budget -= 255;
#endif
    poll_user_interrupt();
}

void WorkerPool::start(int count, std::function<void(int, const std::atomic<bool>&)> fn) {
    for (int i = 0; i < count; ++i) threads.emplace_back([this, i, fn] { fn(i, stop); });
}

void WorkerPool::join() {
    stop = true;
    for (auto& t : threads)
        if (t.joinable()) t.join();
    threads.clear();
}
