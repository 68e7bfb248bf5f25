// The progress line: a ticker thread redraws it while a step runs; the steps only count.
#include "cli/Progress.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zebcli {

namespace {

// Keeps one status line on the terminal while a step runs. Begin and End mark the step, Add
// counts, and a ticker thread started by the first Begin redraws the line about every 100 ms once
// the delay is over. mutex_ guards the step's data and the drawing, and methods ending in Locked
// expect the caller to hold it. When the line is not enabled, steps do nothing and messages are
// written directly.
bool IsTerminal(FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) == 1;
#endif
}

}  // namespace

Progress& Progress::Line() {
    static Progress line;
    return line;
}

void Progress::Enable(bool quiet) {
    enabled_ = !quiet && IsTerminal(stderr);
    answersOnTerminal_ = enabled_ && IsTerminal(stdout);
    if (const char* delay = std::getenv("ZEBXML_PROGRESS_DELAY_MS")) delayMs_ = std::atoi(delay);
}

Progress::~Progress() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        ClearLocked();
    }
    // The ticker needs mutex_ to leave its wait, so the lock is released before the join; joining
    // inside the block above would hang.
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void Progress::Begin(const std::string& what, const char* unit) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = true;
    what_ = what;
    unit_ = unit;
    done_.store(0, std::memory_order_relaxed);
    started_ = std::chrono::steady_clock::now();
    if (delayMs_ <= 0) DrawLocked();
    if (!ticker_.joinable()) ticker_ = std::thread([this] { Run(); });
}

void Progress::End() {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = false;
    // The ticker draws under the same lock and checks active_ first, so it cannot bring the line
    // back after this.
    ClearLocked();
}

void Progress::WriteMessage(const std::string& line) {
    // Buffered answers go out first, so that a message appears after the answers it follows when
    // both streams share a terminal.
    std::fflush(stdout);
    if (!enabled_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Progress::StopForAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    enabled_ = false;
    answersOnTerminal_ = false;
    active_ = false;
}

void Progress::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(100));
        if (stopping_ || !active_ || !enabled_) continue;
        const auto ran = std::chrono::steady_clock::now() - started_;
        if (ran >= std::chrono::milliseconds(delayMs_)) DrawLocked();
    }
}

void Progress::DrawLocked() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
    std::string line = "\rzebxml: " + what_;
    if (unit_ != nullptr) line += ": " + std::to_string(done_.load(std::memory_order_relaxed)) + " " + unit_;
    // The escape erases the rest of the row, so a shorter line leaves nothing of a longer one
    // behind.
    line += ", " + std::to_string(seconds) + " s\033[K";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    shown_.store(true, std::memory_order_relaxed);
}

void Progress::ClearLocked() {
    if (!shown_.load(std::memory_order_relaxed)) return;
    std::fwrite("\r\033[K", 1, 4, stderr);
    std::fflush(stderr);
    shown_.store(false, std::memory_order_relaxed);
}

}  // namespace zebcli
