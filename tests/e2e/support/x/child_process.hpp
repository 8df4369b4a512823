#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// Polls `condition` every 10 ms until it holds; false once `timeout` has passed without it.
template <typename Condition>
bool eventually(Condition condition, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// How a child starts. The child always dies with the test process, so a crashed test leaves no
// X server or player behind.
struct SpawnOptions {
    std::string display;     // DISPLAY for the child; empty: taken from the test's environment
    int stdinFd = -1;        // becomes the child's stdin; -1: /dev/null
    int stdoutFd = -1;       // becomes the child's stdout; -1: /dev/null
    int inheritedFd = -1;    // one more descriptor the child keeps under its own number
    std::string stderrPath;  // the child's stderr is written here; empty: /dev/null
    // "NAME=value" settings for the child, in place of the test's own of the same name.
    std::vector<std::string> environment;
};

// For a player that draws through SDL's renderer (Wayland, X screens of 30 bits), in the
// sanitizer build: the test's ASAN_OPTIONS with leak checks off, as a SpawnOptions setting.
// Mesa's drivers, which SDL unloads when it quits, leave allocations behind that LeakSanitizer
// can then name by no library, so no suppression can single them out; every other check stays
// on. Empty outside the sanitizer build.
std::vector<std::string> leakChecksOffForMesa();

// A child process started with fork and exec. Killed and reaped when destroyed while running.
class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH) with the given arguments. Throws std::runtime_error
    // when fork fails; a program that cannot be executed exits with status 127.
    ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point startedAt() const { return startedAt_; }

    // Waits up to `timeout` for the child to end; its wait status, or nullopt if it still runs.
    std::optional<int> waitForExit(Clock::duration timeout);

    // Sends `signal` and waits up to `grace` for the end; then SIGKILL. Returns the wait status.
    int stop(int signal, Clock::duration grace);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    Clock::time_point startedAt_;
};

// A field of /proc/<pid>/status given in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long processStatusKib(pid_t pid, const std::string& field);

// "exit status 0" or "killed by signal 9", for messages.
std::string describeWaitStatus(int status);

// What a command-line tool printed and how it ended.
struct ToolResult {
    int status = 0;         // wait status; meaningful unless timedOut
    bool timedOut = false;  // killed at the deadline
    std::string out;        // everything it wrote to stdout
    bool ok() const;        // ended in time with exit status 0
};

// Runs a tool to its end or until `timeout`, collecting its stdout. `environment`: settings
// for it, as SpawnOptions::environment.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& display,
                   Clock::duration timeout, const std::vector<std::string>& environment = {});
