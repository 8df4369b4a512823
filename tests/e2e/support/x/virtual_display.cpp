#include "virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

VirtualDisplay::VirtualDisplay(const ScreenOptions& screen)
    : log_(TempPath::Kind::File, "e2e-xvfb") {
    // With -displayfd the server chooses a free display itself and writes its number to the
    // descriptor once it accepts clients, so there is no guessing and no sleeping. Without
    // -noreset it resets whenever its last client leaves, as each X tool run does, and a
    // player connecting during such a reset loses its window.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    SpawnOptions options;
    options.inheritedFd = fds[1];
    options.stderrPath = log_.path();
    std::vector<std::string> argv{"Xvfb",
                                  "-displayfd",
                                  std::to_string(fds[1]),
                                  "-screen",
                                  "0",
                                  std::to_string(screen.width) + "x" +
                                      std::to_string(screen.height) + "x" +
                                      std::to_string(screen.depth),
                                  "-nolisten",
                                  "tcp",
                                  "-noreset"};
    if (!screen.sharedMemory) {
        argv.insert(argv.end(), {"-extension", "MIT-SHM"});
    }
    server_ = std::make_unique<ChildProcess>(argv, options);
    close(fds[1]);

    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break;  // the server closed the pipe: it has ended
        }
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        server_->stop(SIGTERM, std::chrono::seconds(2));
        throw std::runtime_error("Xvfb did not come up within 10 s; it said: " +
                                 readFile(log_.path()));
    }
    name_ = ":" + number.substr(0, number.find('\n'));
}

int VirtualDisplay::stop() { return server_->stop(SIGTERM, std::chrono::seconds(3)); }

VirtualDisplay::~VirtualDisplay() { server_->stop(SIGTERM, std::chrono::seconds(3)); }
