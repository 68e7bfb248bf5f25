// Progress on standard error for work on a document that runs longer than a second: one line, redrawn
// in place with '\r', shown only when standard error is a terminal and --quiet was not given.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zebcli {

class Progress {
  public:
    static Progress& Line();

    // Turns the line on for this run: standard error must be a terminal. The delay before the line
    // shows is a second; ZEBXML_PROGRESS_DELAY_MS sets another (0: at once, for tests).
    void Enable(bool quiet);

    // A step begins: `what` ("load big.xml, 52.3 MB") and, when `unit` is given, a count of it that
    // Add moves on. The line shows once the step has run for the delay, and then every 100 ms.
    void Begin(const std::string& what, const char* unit = nullptr);
    void Add(uint64_t count = 1) { done_.fetch_add(count, std::memory_order_relaxed); }
    // The step ended: the line is cleared when it was shown.
    void End();
    // Writes a message on standard error, the line cleared first (the next redraw brings it back).
    void WriteMessage(const std::string& line);
    // Answers are about to go to standard output: when that is the terminal too, the answers show the
    // progress themselves, and the line stops for the rest of the run.
    void BeforeAnswer() {
        if (answersOnTerminal_.load(std::memory_order_relaxed)) StopForAnswers();
    }

    ~Progress();

  private:
    Progress() = default;
    void Run();
    void StopForAnswers();
    void DrawLocked();
    void ClearLocked();

    std::atomic<bool> enabled_{false};
    std::atomic<bool> answersOnTerminal_{false};
    int delayMs_ = 1000;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
    bool stopping_ = false;
    bool active_ = false;  // a step runs
    std::string what_;
    const char* unit_ = nullptr;
    std::chrono::steady_clock::time_point started_;
    std::atomic<uint64_t> done_{0};
    std::atomic<bool> shown_{false};  // the line stands on the terminal now
};

// Shows the progress of one step for as long as it lives.
class ProgressStep {
  public:
    explicit ProgressStep(const std::string& what, const char* unit = nullptr) {
        Progress::Line().Begin(what, unit);
    }
    ~ProgressStep() { Progress::Line().End(); }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;
};

}  // namespace zebcli
