/*
 * Starts programs with fork and exec, follows them by polling waitpid, and gathers a tool's output
 * through a pipe on top of that. Arguments and environment are prepared before fork; the child
 * then only rewires descriptors and executes. Once a child is reaped its wait status is kept, and
 * that stored status decides whether later calls may still signal or wait for the pid. Running a
 * tool reads its output first and collects the exit status afterwards, under a single deadline.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// The environment for a child, built before fork: after fork only async-signal-safe calls.
std::vector<std::string> childEnvironment(const std::string& display,
                                          std::vector<std::string> settings) {
    // Added as an ordinary setting, so it also displaces an inherited DISPLAY in the loop below.
    if (!display.empty()) {
        settings.push_back("DISPLAY=" + display);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // The name keeps its equals sign, so a setting for HOME= does not displace HOMEDIR=.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& setting : settings) {
            replaced = replaced || setting.rfind(name, 0) == 0;
        }
        if (!replaced) {
            env.emplace_back(entry);
        }
    }
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// The result points into `strings`, which must stay alive and unchanged until exec; the closing
// null ends the array as execvpe requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(options.display, options.environment);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    const pid_t parent = getpid();

    startedAt_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent pid reveals that case.
        if (getppid() != parent) {
            _exit(126);  // the test process is already gone
        }
        const int null = open("/dev/null", O_RDWR);
        // dup2 leaves close-on-exec off on the copy, so a pipe end made with O_CLOEXEC survives
        // exec as the child's standard stream.
        dup2(options.stdinFd >= 0 ? options.stdinFd : null, STDIN_FILENO);
        dup2(options.stdoutFd >= 0 ? options.stdoutFd : null, STDOUT_FILENO);
        if (!options.stderrPath.empty()) {
            const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err >= 0 ? err : null, STDERR_FILENO);
        } else {
            dup2(null, STDERR_FILENO);
        }
        // This descriptor keeps its number, so its own close-on-exec flag has to be cleared.
        if (options.inheritedFd >= 0) {
            fcntl(options.inheritedFd, F_SETFD, 0);
        }
        // execvpe looks the program up in PATH with the environment given here.
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        stop(SIGKILL, std::chrono::seconds(5));
    }
}

std::optional<int> ChildProcess::waitForExit(Clock::duration timeout) {
    // A child can be reaped only once; a second waitpid would fail.
    if (status_) {
        return status_;
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
        // Checked after waitpid, so even a zero or negative timeout looks at the child once.
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int ChildProcess::stop(int signal, Clock::duration grace) {
    // After reaping, the system may give the pid to another process, so no signal is sent.
    if (status_) {
        return *status_;
    }
    kill(pid_, signal);
    if (auto status = waitForExit(grace)) {
        return *status;
    }
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    return status;
}

std::string describeWaitStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

std::vector<std::string> leakChecksOffForMesa() {
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options == nullptr) {
        return {};
    }
    // The last value of a repeated option wins, so appending overrides an earlier detect_leaks=1
    // and keeps the other options.
    return {std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0"};
}

bool ToolResult::ok() const { return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

ToolResult runTool(const std::vector<std::string>& argv, const std::string& display,
                   Clock::duration timeout, const std::vector<std::string>& environment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    SpawnOptions options;
    options.display = display;
    options.stdoutFd = fds[1];
    options.environment = environment;
    ChildProcess child(argv, options);
    // The parent's own write end would keep the pipe open, and read would never report end of
    // output.
    close(fds[1]);

    ToolResult result;
    const auto deadline = Clock::now() + timeout;
    char buffer[1 << 16];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Truncation to milliseconds makes less than 1 ms left count as the deadline.
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;  // the deadline check above ends the loop
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;  // end of output
        }
    }
    close(fds[0]);
    // End of output can come before the exit, so what remains of the same timeout is spent waiting
    // for the child.
    if (result.timedOut) {
        result.status = child.stop(SIGKILL, std::chrono::seconds(1));
    } else if (auto status = child.waitForExit(deadline - Clock::now())) {
        result.status = *status;
    } else {
        result.timedOut = true;
        result.status = child.stop(SIGKILL, std::chrono::seconds(1));
    }
    return result;
}

long processStatusKib(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            // stol skips the leading blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120.
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}
