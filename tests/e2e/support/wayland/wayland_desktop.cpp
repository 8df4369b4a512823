#include "wayland_desktop.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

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

// The most a sanitizer report may have: a report is some kilobytes; a file larger than this in
// the desktop user's report folder is none.
constexpr off_t kReportLimit = 4 << 20;

// A file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// "<what> <path>: <errno's message>", for a call that just failed.
std::runtime_error systemError(const std::string& what, const std::string& path) {
    const int error = errno;
    return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// Opens the folder `name` in folder `parent` (AT_FDCWD: `name` from the working folder) itself,
// not a link's target; invalid, with errno, when it is no folder.
Descriptor openFolder(int parent, const std::string& name) {
    return Descriptor(
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Makes the folder `name` in folder `parent` with `mode`, whatever the umask, and opens it;
// `shown` names it in the exception thrown when it cannot.
Descriptor makeFolder(int parent, const std::string& name, mode_t mode, const std::string& shown) {
    if (mkdirat(parent, name.c_str(), 0700) != 0) throw systemError("cannot make", shown);
    Descriptor folder = openFolder(parent, name);
    if (!folder.valid() || fchmod(folder.get(), mode) != 0) {
        throw systemError("cannot open the new folder", shown);
    }
    return folder;
}

// Writes all of `bytes` to `fd`; false, with errno, when it cannot.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the file `name` in folder `parent` with `mode`, whatever the umask, holding `bytes`.
void writeNewFile(int parent, const std::string& name, const std::string& bytes, mode_t mode,
                  const std::string& shown) {
    const Descriptor file(
        openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() || !writeAll(file.get(), bytes.data(), bytes.size()) ||
        fchmod(file.get(), mode) != 0) {
        throw systemError("cannot write", shown);
    }
}

// Copies the file at `original` to a new file `name` in folder `parent`, readable by all, and
// runnable by all when the original is runnable.
void copyFile(const std::string& original, int parent, const std::string& name,
              const std::string& shown) {
    const Descriptor from(open(original.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!from.valid() || fstat(from.get(), &status) != 0) {
        throw systemError("cannot read", original);
    }
    const Descriptor to(
        openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to.valid()) throw systemError("cannot make", shown);
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(from.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw systemError("cannot read", original);
        if (got == 0) break;
        if (!writeAll(to.get(), buffer, static_cast<std::size_t>(got))) {
            throw systemError("cannot write", shown);
        }
    }
    if (fchmod(to.get(), (status.st_mode & S_IXUSR) != 0 ? 0755 : 0644) != 0) {
        throw systemError("cannot open to all", shown);
    }
}

// Gives the open folder `folder` to the desktop's user, who must enter, read and write it.
void giveTo(const passwd* user, const Descriptor& folder, const std::string& shown) {
    if (fchown(folder.get(), user->pw_uid, user->pw_gid) != 0) {
        const int error = errno;
        throw std::runtime_error("cannot give " + shown + " to " + user->pw_name + ": " +
                                 std::strerror(error));
    }
}

// Whether `name` is one the sanitizer gives a report of the setting whose log_path ends in
// `stem`: the stem, a dot and a process id.
bool isReportName(const std::string& name, const std::string& stem) {
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.') {
        return false;
    }
    for (std::size_t i = stem.size() + 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// The report `name` in the open folder `folder`: nullopt, and why in `why`, unless it is a
// regular file of `owner`'s of at most kReportLimit bytes. Follows no link and never waits:
// a FIFO opens at once without a writer, and is then left unread.
std::optional<std::string> readReport(int folder, const std::string& name, uid_t owner,
                                      std::string& why) {
    const Descriptor file(
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        why = errno == ELOOP ? "a link" : std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    if (status.st_uid != owner) {
        why = "owned by uid " + std::to_string(status.st_uid) + ", not by the desktop's user";
        return std::nullopt;
    }
    if (status.st_size > kReportLimit) {
        why = std::to_string(status.st_size) + " bytes, more than a report's " +
              std::to_string(kReportLimit);
        return std::nullopt;
    }
    // Read to one byte past the limit: the file may still grow.
    std::string text(static_cast<std::size_t>(kReportLimit) + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = read(file.get(), text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    if (size > static_cast<std::size_t>(kReportLimit)) {
        why = "grew past a report's " + std::to_string(kReportLimit) + " bytes";
        return std::nullopt;
    }
    text.resize(size);
    return text;
}

// Adds `text` to the report `name` in the open folder `folder`, a regular file of the tests'
// user's, made when missing; false, and why in `why`, when it cannot. Follows no link.
bool appendReport(int folder, const std::string& name, const std::string& text, std::string& why) {
    const Descriptor file(openat(
        folder, name.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!file.valid()) {
        why = errno == ELOOP ? "a link is in its place" : std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        why = "a file of another kind or owner is in its place";
        return false;
    }
    if (!writeAll(file.get(), text.data(), text.size())) {
        why = std::strerror(errno);
        return false;
    }
    return true;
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
// image of 1 x 1 transparent pixel. Readable by all, changed by none but the tests' user.
void writeInvisibleCursorTheme(const std::string& iconsDir) {
    const Descriptor icons = makeFolder(AT_FDCWD, iconsDir, 0755, iconsDir);
    const Descriptor theme = makeFolder(icons.get(), kCursorTheme, 0755, iconsDir);
    const Descriptor cursors = makeFolder(theme.get(), "cursors", 0755, iconsDir);
    constexpr std::uint32_t kImage = 0xfffd0002, kNominalSize = 24;
    const std::uint32_t words[] = {0x72756358,  // "Xcur"
                                   16,         0x10000,
                                   1,  // header size, version, entries
                                   kImage,     kNominalSize,
                                   28,  // the entry: type, size, position
                                   36,         kImage,       kNominalSize, 1, 1, 1, 0, 0, 0,
                                   0};  // the image: 1 x 1, hotspot 0, 0
    const std::string bytes(reinterpret_cast<const char*>(words), sizeof words);
    for (const char* name : {"left_ptr", "default", "arrow"}) {
        writeNewFile(cursors.get(), name, bytes, 0644, iconsDir);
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
      folder_(TempPath::Kind::Directory, "e2e-wl") {
    try {
        start();
    } catch (...) {
        shutDown();  // nothing it made outlives a constructor that throws
        throw;
    }
}

void WaylandDesktop::start() {
    // Only runtime/ and the report folders are the desktop user's; its parents stay the tests'
    // user's, so that nothing the desktop's user does there can put anything else in their
    // place. The whole folder is open to all to read, as the desktop's user must.
    const std::string folder = folder_.path().string();
    if (chmod(folder.c_str(), 0755) != 0) throw systemError("cannot open to all", folder);
    runtimePath_ = folder + "/runtime";
    const Descriptor runtime = makeFolder(AT_FDCWD, runtimePath_, 0700, runtimePath_);
    makeFolder(AT_FDCWD, folder + "/copies", 0755, folder + "/copies");
    makeFolder(AT_FDCWD, folder + "/reports", 0755, folder + "/reports");
    writeInvisibleCursorTheme(folder + "/icons");
    // One output of a known size, and no X server: the player must find Wayland alone. No
    // borders or title bars, which come and go as a window's decorations are settled and
    // would move its client area meanwhile.
    configPath_ = folder + "/config";
    std::ostringstream config;
    config << "output HEADLESS-1 resolution " << kOutputWidth * scale_ << "x"
           << kOutputHeight * scale_ << " scale " << scale_
           << "\nxwayland disable\ndefault_border none\ndefault_floating_border none\n";
    writeNewFile(AT_FDCWD, configPath_, config.str(), 0644, configPath_);
    if (const passwd* user = desktopUser()) giveTo(user, runtime, runtimePath_);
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
        for (const auto& entry : std::filesystem::directory_iterator(runtimePath_, failed)) {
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
    // With no HOME, Mesa would still find the user's home folder for its shader cache: the
    // desktop's caches stay in its runtime folder instead.
    full.insert(full.end(),
                {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin",
                 "XDG_RUNTIME_DIR=" + runtimePath_, "XDG_CACHE_HOME=" + runtimePath_ + "/cache"});
    full.insert(full.end(), sanitizerSettings_.begin(), sanitizerSettings_.end());
    full.push_back("XCURSOR_PATH=" + (folder_.path() / "icons").string());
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
    // Made in the folder as it is now, not as its path may name another later.
    const std::string copies = (folder_.path() / "copies").string();
    const Descriptor copiesFolder = openFolder(AT_FDCWD, copies);
    struct stat status {};
    if (!copiesFolder.valid() || fstat(copiesFolder.get(), &status) != 0) {
        const int error = errno;
        throw std::runtime_error("cannot copy " + original + " for " + user->pw_name + ": " +
                                 copies + " is no folder (" + std::strerror(error) + ")");
    }
    if (status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw std::runtime_error("cannot copy " + original + " for " + user->pw_name + ": " +
                                 copies + " is not the tests' user's alone to change");
    }
    // A folder for each copy, so that it keeps its name.
    const std::string number = std::to_string(copyFolders_++);
    const std::string name = std::filesystem::path(original).filename().string();
    const std::string copy = copies + "/" + number + "/" + name;
    const Descriptor copyFolder =
        makeFolder(copiesFolder.get(), number, 0755, copies + "/" + number);
    copyFile(original, copyFolder.get(), name, copy);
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
                const std::string folder = (folder_.path() / "reports").string() + "/" +
                                           std::to_string(reportFolders_.size());
                giveTo(user, makeFolder(AT_FDCWD, folder, 0700, folder), folder);
                reportFolders_.push_back({setting.substr(0, nameEnd - 1), folder,
                                          named.parent_path().string(), named.filename().string()});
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

std::filesystem::path WaylandDesktop::reportFolder(const std::string& name) const {
    for (const ReportFolder& reports : reportFolders_) {
        if (reports.setting == name) return reports.folder;
    }
    return {};
}

void WaylandDesktop::collectReports() const {
    // Called on the way to the destructor: nothing here throws. What is left out is said on
    // stderr, where the test's output shows it.
    try {
        const passwd* user = reportFolders_.empty() ? nullptr : desktopUser();
        for (const ReportFolder& reports : reportFolders_) {
            const Descriptor folder = openFolder(AT_FDCWD, reports.folder);
            const Descriptor destination(
                open(reports.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const std::string destinationError = destination.valid() ? "" : std::strerror(errno);
            const std::unique_ptr<DIR, int (*)(DIR*)> entries(
                folder.valid() ? fdopendir(dup(folder.get())) : nullptr, closedir);
            if (!entries) {
                std::fprintf(stderr, "the sanitizer reports in %s could not be read: %s\n",
                             reports.folder.c_str(), std::strerror(errno));
                continue;
            }
            while (const dirent* entry = readdir(entries.get())) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                std::string why;
                std::optional<std::string> text;
                if (!isReportName(name, reports.name)) {
                    why = "not a name the sanitizer gives its reports";
                } else {
                    text = readReport(folder.get(), name, user->pw_uid, why);
                }
                if (!text) {
                    std::fprintf(stderr, "%s/%s is left out, being no sanitizer report: %s\n",
                                 reports.folder.c_str(), name.c_str(), why.c_str());
                    continue;
                }
                // Added to, not replaced: the test's own sanitizer may have written to the same
                // name for the same process, between its fork and its exec.
                if (!destination.valid()) {
                    why = destinationError;
                } else if (appendReport(destination.get(), name, *text, why)) {
                    continue;
                }
                std::fprintf(stderr, "a sanitizer report could not be put at %s/%s (%s):\n%s\n",
                             reports.destination.c_str(), name.c_str(), why.c_str(), text->c_str());
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "the sanitizer reports could not all be collected: %s\n",
                     failure.what());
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
