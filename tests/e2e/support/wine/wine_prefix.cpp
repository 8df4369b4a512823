#include "wine_prefix.hpp"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A fresh prefix takes some 12 s on a quiet machine; far more is a hang.
constexpr auto kBoot = 300s;
constexpr auto kServerEnd = 60s;

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

std::string failure(const std::string& command, const ToolResult& r) {
    return command + ": " + (r.timedOut ? "no end in time" : describeWaitStatus(r.status)) +
           "; it printed: " + r.out;
}

// `wineserver -k`: ends the prefix's server and with it every process of the prefix. Done
// before a folder is removed or made anew, so that no server is left running on a prefix that
// is gone; harmless when none runs.
void stopServerOf(const std::filesystem::path& prefix) {
    runTool({"wineserver", "-k"}, "", kServerEnd, wineSettings(prefix));
    const ToolResult waited = runTool({"wineserver", "-w"}, "", kServerEnd, wineSettings(prefix));
    if (waited.timedOut) {
        throw std::runtime_error("the Wine server of " + prefix.string() + " did not end");
    }
}

}  // namespace

std::vector<std::string> wineSettings(const std::filesystem::path& prefix) {
    return {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all,err+all",
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
}

void removeTestPrefix(const std::filesystem::path& path) {
    const auto status = std::filesystem::symlink_status(path);
    if (!std::filesystem::exists(status)) return;
    if (std::filesystem::is_directory(status) &&
        std::filesystem::is_regular_file(path / kTestPrefixMark)) {
        stopServerOf(path);
        std::filesystem::remove_all(path);
        return;
    }
    // remove() takes a folder only when it is empty.
    std::error_code notEmpty;
    if (!std::filesystem::is_directory(status) || !std::filesystem::remove(path, notEmpty)) {
        throw std::runtime_error(path.string() +
                                 " is not a Wine prefix the tests made (it has no " +
                                 kTestPrefixMark + "); it stays as it is: name another folder");
    }
}

void makeFreshWinePrefix(const std::filesystem::path& path) {
    removeTestPrefix(path);
    std::filesystem::create_directories(path);
    {
        std::ofstream mark(path / kTestPrefixMark);
        mark << "A Wine prefix of the tests, which they remove when they make a new one.\n";
        if (!mark) throw std::runtime_error("cannot mark " + path.string() + " as the tests'");
    }
    const ToolResult booted = runTool({"wineboot", "-i"}, "", kBoot, wineSettings(path));
    if (!booted.ok()) {
        throw std::runtime_error(failure("wineboot -i in " + path.string(), booted));
    }
    stopServerOf(path);
}

WinePrefix::WinePrefix(const std::filesystem::path& fresh, std::filesystem::path path,
                       std::string display)
    : path_(std::move(path)), display_(std::move(display)) {
    removeTestPrefix(path_);
    std::filesystem::create_directories(path_.parent_path());
    // dosdevices holds links (c: to ../drive_c, z: to /), which stay links. The mark comes
    // along.
    std::filesystem::copy(
        fresh, path_,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

WinePrefix::~WinePrefix() {
    try {
        stopServerOf(path_);
    } catch (const std::exception&) {
        // The folder goes all the same; a server left on it ends by itself once idle.
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ToolResult WinePrefix::wine(const std::vector<std::string>& args, Clock::duration timeout) const {
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, display_, timeout, settings());
}

std::string WinePrefix::wineOrThrow(const std::vector<std::string>& args,
                                    Clock::duration timeout) const {
    const ToolResult r = wine(args, timeout);
    if (!r.ok()) {
        throw std::runtime_error(failure("wine " + joined(args), r));
    }
    return r.out;
}

void WinePrefix::stopServer() const { stopServerOf(path_); }

void WinePrefix::waitForServerEnd(Clock::duration timeout) const {
    const ToolResult waited = runTool({"wineserver", "-w"}, "", timeout, settings());
    if (!waited.ok()) {
        throw std::runtime_error(failure("wineserver -w in " + path_.string(), waited));
    }
}

std::string windowsPathOf(const std::filesystem::path& path) {
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}
