#include "wayland_desktop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

constexpr auto kToolTimeout = 10s;
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 1024;
constexpr const char* kCursorTheme = "default";

std::string commandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    return line;
}

// The user the desktop runs as: nobody when the tests run as root, else the tests' own user.
const passwd* desktopUser() {
    if (geteuid() != 0) return nullptr;
    const passwd* user = getpwnam("nobody");
    if (user == nullptr) throw std::runtime_error("no user 'nobody' to run the compositor as");
    return user;
}

// Gives `path` to the desktop's user, who must enter, read and write what is made for it.
void giveTo(const passwd* user, const std::string& path) {
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + path + " to " + user->pw_name + ": " +
                                 std::strerror(errno));
    }
}

// The node of the window of `pid` anywhere under `node`, tiled or floating.
const nlohmann::json* findWindow(const nlohmann::json& node, pid_t pid) {
    if (node.value("pid", -1) == pid) return &node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (!node.contains(children)) continue;
        for (const nlohmann::json& child : node[children]) {
            if (const nlohmann::json* found = findWindow(child, pid)) return found;
        }
    }
    return nullptr;
}

// A cursor theme whose pointers show nothing: the headless compositor draws the pointer into
// the output, where it would stand on the picture in every screenshot. The programs here find
// it through XCURSOR_PATH and XCURSOR_THEME. An Xcursor file: a header, one table entry, and one
// image of 1 x 1 transparent pixel.
void writeInvisibleCursorTheme(const std::string& iconsDir) {
    const std::string dir = iconsDir + "/" + kCursorTheme + "/cursors";
    std::filesystem::create_directories(dir);
    constexpr std::uint32_t kImage = 0xfffd0002, kNominalSize = 24;
    const std::uint32_t words[] = {0x72756358,  // "Xcur"
                                   16,         0x10000,
                                   1,  // header size, version, entries
                                   kImage,     kNominalSize,
                                   28,  // the entry: type, size, position
                                   36,         kImage,       kNominalSize, 1, 1, 1, 0, 0, 0,
                                   0};  // the image: 1 x 1, hotspot 0, 0
    for (const char* name : {"left_ptr", "default", "arrow"}) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(words), sizeof words);
    }
}

// A binary PPM (P6, maxval 255) as grim writes it.
std::optional<Picture> parsePpm(const std::string& bytes, std::string& error) {
    std::size_t at = 0;
    std::vector<int> fields;
    if (bytes.rfind("P6", 0) != 0) {
        error = "not a binary PPM";
        return std::nullopt;
    }
    at = 2;
    while (fields.size() < 3) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        int value = 0;
        const std::size_t from = at;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
            value = value * 10 + (bytes[at++] - '0');
        }
        if (at == from) {
            error = "a PPM header field is missing";
            return std::nullopt;
        }
        fields.push_back(value);
    }
    ++at;  // the one blank after the maximum value
    Picture picture;
    picture.width = fields[0];
    picture.height = fields[1];
    const std::size_t size =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    if (fields[2] != 255 || bytes.size() - at != size) {
        error = "a PPM of " + std::to_string(bytes.size() - at) + " pixel bytes for " +
                std::to_string(picture.width) + " x " + std::to_string(picture.height);
        return std::nullopt;
    }
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return picture;
}

}  // namespace

WaylandDesktop::WaylandDesktop(int scale)
    : scale_(scale),
      log_(TempPath::Kind::File, "e2e-sway"),
      runtime_(TempPath::Kind::Directory, "e2e-wl") {
    try {
        start();
    } catch (...) {
        shutDown();  // nothing it made outlives a constructor that throws
        throw;
    }
}

void WaylandDesktop::start() {
    configPath_ = (runtime_.path() / "config").string();
    writeInvisibleCursorTheme((runtime_.path() / "icons").string());
    // One output of a known size, and no X server: the player must find Wayland alone. No
    // borders or title bars, which come and go as a window's decorations are settled and
    // would move its client area meanwhile.
    std::ofstream(configPath_) << "output HEADLESS-1 resolution " << kOutputWidth * scale_ << "x"
                               << kOutputHeight * scale_ << " scale " << scale_
                               << "\nxwayland disable\ndefault_border none\n"
                                  "default_floating_border none\n";
    if (const passwd* user = desktopUser()) {
        giveTo(user, runtime_.path());
        giveTo(user, configPath_);
    }
    sanitizerSettings_ = sanitizerSettings();

    SpawnOptions options;
    options.stderrPath = log_.path();
    compositor_ = std::make_unique<ChildProcess>(
        onDesktop({"sway", "-c", configPath_},
                  {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}),
        options);
    // The sockets appear once the compositor takes clients.
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline && (waylandDisplay_.empty() || swaySocket_.empty())) {
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_.path(), failed)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
                waylandDisplay_ = name;
            } else if (name.rfind("sway-ipc.", 0) == 0) {
                swaySocket_ = entry.path().string();
            }
        }
        if (compositor_->waitForExit(20ms)) break;
    }
    if (waylandDisplay_.empty() || swaySocket_.empty()) {
        compositor_->stop(SIGTERM, 3s);
        throw std::runtime_error("sway did not come up within 20 s; it said: " +
                                 readFile(log_.path()));
    }
    // A keyboard that stays plugged in, as on any desktop: without one the seat offers no
    // keyboard, and a client binds one only in an event pass after a keyboard appears, which
    // keys typed by a short-lived virtual keyboard can beat. This one types nothing for a day.
    keyboard_ = launch({"wtype", "-s", "86400000", "q"}, "");
    // A pointer likewise, plugged in before any player starts. It ends when its commands end:
    // killed with its button down it would leave the seat's button held.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    SpawnOptions pointerOptions;
    pointerOptions.stdinFd = in[0];
    pointerOptions.stdoutFd = out[1];
    pointerIn_ = in[1];
    pointerOut_ = out[0];
    try {
        pointer_ = std::make_unique<ChildProcess>(
            onDesktop({reachable(E2E_POINTER_PATH), std::to_string(kOutputWidth),
                       std::to_string(kOutputHeight)},
                      {}),
            pointerOptions);
    } catch (...) {
        close(in[0]);
        close(out[1]);
        throw;
    }
    close(in[0]);
    close(out[1]);
    pointer("");  // its "ready"
}

WaylandDesktop::~WaylandDesktop() { shutDown(); }

void WaylandDesktop::shutDown() {
    if (pointerIn_ >= 0) close(pointerIn_);
    pointerIn_ = -1;
    if (pointer_ && !pointer_->waitForExit(3s)) pointer_->stop(SIGTERM, 1s);
    pointer_.reset();
    if (pointerOut_ >= 0) close(pointerOut_);
    pointerOut_ = -1;
    keyboard_.reset();
    if (compositor_) compositor_->stop(SIGTERM, 3s);
    compositor_.reset();
    collectReports();
}

std::vector<std::string> WaylandDesktop::onDesktop(
    const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) const {
    std::vector<std::string> full;
    if (desktopUser() != nullptr) {
        // The parent-death signal goes with a change of user unless kept: a test that dies
        // must not leave a compositor behind.
        full = {"setpriv",        "--reuid=nobody", "--regid=nogroup",
                "--clear-groups", "--pdeathsig",    "keep"};
    }
    full.insert(full.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin",
                             "XDG_RUNTIME_DIR=" + runtime_.path().string()});
    full.insert(full.end(), sanitizerSettings_.begin(), sanitizerSettings_.end());
    full.push_back("XCURSOR_PATH=" + (runtime_.path() / "icons").string());
    full.push_back(std::string("XCURSOR_THEME=") + kCursorTheme);
    if (!waylandDisplay_.empty()) full.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
    if (!swaySocket_.empty()) full.push_back("SWAYSOCK=" + swaySocket_);
    full.insert(full.end(), extraEnvironment.begin(), extraEnvironment.end());
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::unique_ptr<ChildProcess> WaylandDesktop::launch(std::vector<std::string> argv,
                                                     const std::string& stderrPath,
                                                     const std::vector<std::string>& environment) {
    if (!argv.empty() && argv[0].find('/') != std::string::npos) argv[0] = reachable(argv[0]);
    SpawnOptions options;
    options.stderrPath = stderrPath;
    return std::make_unique<ChildProcess>(onDesktop(argv, environment), options);
}

std::string WaylandDesktop::reachable(const std::string& path) {
    const passwd* user = desktopUser();
    if (user == nullptr) return path;
    const std::string original = std::filesystem::absolute(path).string();
    if (const auto known = copies_.find(original); known != copies_.end()) return known->second;
    // A folder for each copy, so that it keeps its name.
    const std::string copies = (runtime_.path() / "copies").string();
    const std::string folder = copies + "/" + std::to_string(copies_.size());
    const std::string copy = folder + "/" + std::filesystem::path(original).filename().string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(original, copy);
    for (const std::string& made : {copies, folder, copy}) giveTo(user, made);
    copies_.emplace(original, copy);
    return copy;
}

std::vector<std::string> WaylandDesktop::sanitizerSettings() {
    // The sanitizer build's settings reach its programs here as they do elsewhere; every
    // program here draws through Mesa.
    std::vector<std::string> settings;
    for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            settings.push_back(std::string(name) + "=" + value);
        }
    }
    const std::vector<std::string> asan = leakChecksOffForMesa();
    settings.insert(settings.end(), asan.begin(), asan.end());
    const passwd* user = desktopUser();
    if (user == nullptr) return settings;

    // "NAME=" and its options, "key=value" separated by ':' as scripts/sanitize.sh writes them.
    for (std::string& setting : settings) {
        const std::size_t nameEnd = setting.find('=') + 1;
        std::string rewritten = setting.substr(0, nameEnd);
        for (std::size_t from = nameEnd;;) {
            const std::size_t to = setting.find(':', from);
            std::string option = setting.substr(from, to == std::string::npos ? to : to - from);
            const std::size_t equals = option.find('=');
            const std::string key = option.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
            if (key == "suppressions" && !value.empty()) {
                option = key + "=" + reachable(value);
            } else if (key == "log_path" && !value.empty() && value != "stderr" &&
                       value != "stdout") {
                // The sanitizer adds ".<pid>" to the path: a folder of the user's own for each.
                const std::filesystem::path named = std::filesystem::absolute(value);
                const std::string reports = (runtime_.path() / "reports").string();
                const std::string folder = reports + "/" + std::to_string(reportFolders_.size());
                std::filesystem::create_directories(folder);
                giveTo(user, reports);
                giveTo(user, folder);
                reportFolders_.emplace_back(folder, named.parent_path().string());
                option = key + "=" + folder + "/" + named.filename().string();
            }
            rewritten += option;
            if (to == std::string::npos) break;
            rewritten += ':';
            from = to + 1;
        }
        setting = rewritten;
    }
    return settings;
}

void WaylandDesktop::collectReports() {
    // Called on the way to the destructor: nothing here throws.
    for (const auto& [folder, named] : reportFolders_) {
        std::error_code failed;
        for (std::filesystem::directory_iterator report(folder, failed), end;
             !failed && report != end; report.increment(failed)) {
            // Added to, not replaced: the test's own sanitizer may have written to the same
            // name for the same process, between its fork and its exec.
            const std::filesystem::path from = report->path();
            const std::filesystem::path to = std::filesystem::path(named) / from.filename();
            const std::string text = readFile(from);
            std::ofstream out(to, std::ios::binary | std::ios::app);
            if (!(out << text << std::flush)) {
                // Not lost with the runtime folder: the test's output shows it.
                std::fprintf(stderr, "a sanitizer report could not be put at %s:\n%s\n", to.c_str(),
                             text.c_str());
            }
        }
    }
}

std::string WaylandDesktop::tool(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment) const {
    const ToolResult r = runTool(onDesktop(argv, environment), "", kToolTimeout);
    if (!r.ok()) {
        throw std::runtime_error(
            commandLine(argv) + (r.timedOut ? ": no answer" : ": " + describeWaitStatus(r.status)) +
            "; printed: " + r.out);
    }
    return r.out;
}

std::optional<WaylandWindow> WaylandDesktop::window(pid_t pid) const {
    const nlohmann::json tree = nlohmann::json::parse(tool({"swaymsg", "-r", "-t", "get_tree"}));
    const nlohmann::json* node = findWindow(tree, pid);
    if (node == nullptr) return std::nullopt;
    WaylandWindow found;
    found.title = node->value("name", "");
    found.appId = node->value("app_id", "");
    found.floating = node->value("type", "") == "floating_con";
    // window_rect is the client area within rect, the container without its title bar.
    const nlohmann::json& rect = (*node)["rect"];
    const nlohmann::json& inner = (*node)["window_rect"];
    found.x = rect.value("x", 0) + inner.value("x", 0);
    found.y = rect.value("y", 0) + inner.value("y", 0);
    found.width = inner.value("width", 0);
    found.height = inner.value("height", 0);
    return found;
}

std::optional<Picture> WaylandDesktop::screenshot(const WaylandWindow& window,
                                                  std::string& error) const {
    const std::string geometry = std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                                 std::to_string(window.width) + "x" + std::to_string(window.height);
    const ToolResult r =
        runTool(onDesktop({"grim", "-t", "ppm", "-g", geometry, "-"}, {}), "", kToolTimeout);
    if (!r.ok()) {
        error = "grim: " + (r.timedOut ? std::string("no answer") : describeWaitStatus(r.status));
        return std::nullopt;
    }
    return parsePpm(r.out, error);
}

void WaylandDesktop::pointer(const std::string& command) {
    if (!command.empty()) {
        const std::string line = command + "\n";
        if (write(pointerIn_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            throw std::runtime_error("the pointer took no command: " +
                                     std::string(std::strerror(errno)));
        }
    }
    std::string answer;
    const auto deadline = Clock::now() + kToolTimeout;
    while (answer.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{pointerOut_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            throw std::runtime_error("the pointer did not answer '" + command + "'");
        }
        char c = 0;
        if (read(pointerOut_, &c, 1) != 1) {
            throw std::runtime_error("the pointer ended at '" + command + "'; it said: " + answer);
        }
        answer += c;
    }
    const std::string expected = command.empty() ? "ready\n" : "ok\n";
    if (answer != expected) {
        throw std::runtime_error("the pointer answered '" + command + "' with: " + answer);
    }
}

void WaylandDesktop::movePointer(int x, int y) {
    pointer("move " + std::to_string(x) + " " + std::to_string(y));
}

void WaylandDesktop::click() { pointer("click"); }
