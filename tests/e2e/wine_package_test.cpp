// The Windows packages: the installer under Wine, silent as an administrator's deployment runs
// it, the program it installed started from its Start-menu entry, and the uninstaller that
// Add/Remove Programs names, which must take away everything the installer brought; and the
// portable zip.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.hpp"
#include "wine_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Generous for an installer of a few MB, however loaded the machine: only a hang misses it.
constexpr auto kInstall = 120s;

const std::string kProductName = "Quandelmirot";
const std::string kProgramFolder = R"(C:\Program Files\Quandelmirot)";
const std::string kUninstallKey =
    std::string(R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\)") + E2E_APP_ID;
// Where a program installed for every user has its Start-menu entry.
const std::string kShortcut =
    R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\)" + kProductName + ".lnk";

// `path` of drive C: in `prefix`, from a Windows path such as C:\Program Files.
std::filesystem::path onDriveC(const WinePrefix& prefix, const std::string& windowsPath) {
    std::string relative = windowsPath.substr(3);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return prefix.driveC() / relative;
}

// Whether file `copy` holds the same bytes as `original`; says how they differ when not.
::testing::AssertionResult sameFile(const std::filesystem::path& copy,
                                    const std::filesystem::path& original) {
    const std::string a = readFile(copy);
    const std::string b = readFile(original);
    if (a == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << copy << " (" << a.size() << " bytes) is not "
                                         << original << " (" << b.size() << " bytes)";
}

// Every file and folder under `root`, as paths relative to it. Left out: the folder an NSIS
// uninstaller copies itself to in the user's Temp folder and runs from there, as it must to
// delete its own file; Windows removes that copy at the next restart.
std::set<std::string> filesUnder(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (path.parent_path().filename() == "Temp" && name.rfind("~nsu", 0) == 0 &&
            path.extension() == ".tmp") {
            it.disable_recursion_pending();
            continue;
        }
        files.insert(path.lexically_relative(root).string());
    }
    return files;
}

// The entries of `a` that `b` lacks, one a line, for failure messages.
std::string missingFrom(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string text;
    for (const std::string& entry : a) {
        if (!b.contains(entry)) text += "\n  " + entry;
    }
    return text;
}

// The software settings of the machine and of the user, as `reg export` writes them (UTF-16).
std::string exportedSoftwareSettings(const WinePrefix& prefix, const std::filesystem::path& dir) {
    std::string settings;
    for (const char* hive : {R"(HKLM\Software)", R"(HKCU\Software)"}) {
        const std::filesystem::path file = dir / "exported.reg";
        std::filesystem::remove(file);
        prefix.wineOrThrow({"reg", "export", hive, windowsPathOf(file)}, kInstall);
        settings += readFile(file);
    }
    return settings;
}

// The lines of an export that are not in the other one, as ASCII, for failure messages.
std::string linesOnlyIn(const std::string& exported, const std::string& other) {
    const auto lines = [](const std::string& utf16) {
        std::set<std::string> set;
        std::string line;
        for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
            const char c = utf16[i + 1] == 0 ? utf16[i] : '?';
            if (c == '\n') {
                set.insert(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return set;
    };
    return missingFrom(lines(exported), lines(other));
}

// Every file under `root` with its bytes, by path relative to it; folders as empty entries
// named with a trailing slash. Nothing when there is no `root`.
using FolderContents = std::map<std::string, std::string>;
FolderContents contentsOf(const std::filesystem::path& root) {
    FolderContents contents;
    if (!std::filesystem::exists(root)) return contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_directory()) {
            contents[name + "/"] = "";
        } else {
            contents[name] = readFile(entry.path());
        }
    }
    return contents;
}

// Whether a folder's contents `after` are byte for byte `before`; names what was added, taken
// away or changed when not.
::testing::AssertionResult unchanged(const FolderContents& after, const FolderContents& before) {
    std::string differences;
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        if (was == before.end()) {
            differences += "\n  added: " + name;
        } else if (was->second != bytes) {
            differences += "\n  changed: " + name + " (" + std::to_string(was->second.size()) +
                           " bytes, now " + std::to_string(bytes.size()) + ")";
        }
    }
    for (const auto& [name, bytes] : before) {
        if (!after.contains(name)) differences += "\n  taken away: " + name;
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the folder changed:" << differences;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether the program's uninstall key is there, which lists it in Add/Remove Programs.
bool registered(const WinePrefix& prefix) {
    return prefix.wine({"reg", "query", kUninstallKey}, kInstall).ok();
}

// The values of a registry key as `reg query` lists them: name, type, value, four spaces apart.
std::map<std::string, std::string> registryValues(const std::string& listing) {
    std::map<std::string, std::string> values;
    const std::string gap = "    ";
    std::istringstream in(listing);
    for (std::string text; std::getline(in, text);) {
        if (text.ends_with('\r')) text.pop_back();
        if (!text.starts_with(gap)) continue;
        const std::size_t nameEnd = text.find(gap, gap.size());
        if (nameEnd == std::string::npos || nameEnd == gap.size()) continue;
        const std::size_t typeStart = nameEnd + gap.size();
        const std::size_t typeEnd = text.find(gap, typeStart);
        if (typeEnd == std::string::npos || text.compare(typeStart, 4, "REG_") != 0) continue;
        values[text.substr(gap.size(), nameEnd - gap.size())] = text.substr(typeEnd + gap.size());
    }
    return values;
}

class WineInstallerTest : public WineDesktopTest {};

TEST_F(WineInstallerTest, InstallsSilentlyStartsFromTheStartMenuAndUninstallsLeavingNothing) {
    const TempPath scratch(TempPath::Kind::Directory, "e2e-wine-registry");
    const std::set<std::string> filesBefore = filesUnder(prefix_->driveC());
    const std::string settingsBefore = exportedSoftwareSettings(*prefix_, scratch.path());

    const ToolResult installed =
        prefix_->wine({WineRun::current().installer.string(), "/S"}, kInstall);
    ASSERT_TRUE(installed.ok()) << "the installer: " << describeWaitStatus(installed.status);
    EXPECT_TRUE(sameFile(onDriveC(*prefix_, kProgramFolder + R"(\quandelmirot.exe)"),
                         WineRun::current().player));
    for (const char* file : {R"(\README.txt)", R"(\uninstall.exe)"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(onDriveC(*prefix_, kProgramFolder + file)))
            << file;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(onDriveC(*prefix_, kShortcut)));

    // Add/Remove Programs lists the program under its name, version, icon and publisher, and
    // runs the uninstaller this key names.
    const auto values =
        registryValues(prefix_->wineOrThrow({"reg", "query", kUninstallKey}, kInstall));
    const std::map<std::string, std::string> expected{
        {"DisplayName", kProductName},
        {"DisplayVersion", E2E_VERSION},
        {"DisplayIcon", kProgramFolder + R"(\quandelmirot.exe,0)"},
        {"Publisher", "Velmoran"},
        {"UninstallString", "\"" + kProgramFolder + R"(\uninstall.exe")"},
    };
    for (const auto& [name, value] : expected) {
        const auto found = values.find(name);
        ASSERT_NE(found, values.end()) << name << " is not among the uninstall key's values";
        EXPECT_EQ(found->second, value) << name;
    }

    // The Start-menu entry, opened as Explorer opens it, starts the installed program. `start`
    // hands the entry to the shell and ends, and its window carries the id of the process the
    // shell made: it is found by its caption, and its end seen as the end of the prefix's last
    // program.
    launch({"start", kShortcut});
    session_->findWindowNamed(kCaption, kWineStart);
    watch();
    const auto first = watcher_->waitFor([](int) { return true; }, kPlayerStart);
    ASSERT_TRUE(first.has_value()) << "no frame came on screen";
    EXPECT_TRUE(firstFrameFits(watcher_->changes().front(), session_->absentAt()))
        << "first came frame " << *first << ": " << watcher_->history();
    session_->xdotool({"key", "Escape"});
    ASSERT_NO_THROW(prefix_->waitForServerEnd(kDeadline))
        << "the installed program did not end on Esc";

    // The uninstaller as Add/Remove Programs names it, silent. It runs a copy of itself and
    // ends at once; the copy is done when the prefix's last process has ended.
    std::string uninstaller = values.at("UninstallString");
    std::erase(uninstaller, '"');
    const ToolResult uninstalled = prefix_->wine({uninstaller, "/S"}, kInstall);
    ASSERT_TRUE(uninstalled.ok()) << "the uninstaller: " << describeWaitStatus(uninstalled.status);
    prefix_->waitForServerEnd(kInstall);

    const std::set<std::string> filesAfter = filesUnder(prefix_->driveC());
    EXPECT_TRUE(filesAfter == filesBefore)
        << "left behind:" << missingFrom(filesAfter, filesBefore)
        << "\ntaken away:" << missingFrom(filesBefore, filesAfter);
    const std::string settingsAfter = exportedSoftwareSettings(*prefix_, scratch.path());
    EXPECT_TRUE(settingsAfter == settingsBefore)
        << "registry settings left behind:" << linesOnlyIn(settingsAfter, settingsBefore)
        << "\ntaken away:" << linesOnlyIn(settingsBefore, settingsAfter);
}

TEST_F(WineInstallerTest, KeepsOtherProgramsFilesAndToOneInstallation) {
    // Another program's files under the names the installer writes, of bytes its own are not.
    const std::string readMe = "another program's read-me\r\n\0\xff"s;
    const std::string uninstaller = "MZ another program's uninstaller \x01\x02\xfe"s;

    // A folder of the program's name that holds another program's files: nothing goes in.
    const std::filesystem::path taken = onDriveC(*prefix_, R"(C:\Taken\Quandelmirot)");
    writeFile(taken / "README.txt", readMe);
    const auto takenBefore = contentsOf(taken);
    const ToolResult refused = prefix_->wine(
        {WineRun::current().installer.string(), "/S", R"(/D=C:\Taken\Quandelmirot)"}, kInstall);
    EXPECT_FALSE(refused.ok()) << "the installer went ahead into another program's folder";
    EXPECT_TRUE(unchanged(contentsOf(taken), takenBefore));
    EXPECT_FALSE(registered(*prefix_));

    // A folder of another name: the program goes into a folder of its own in it, and its
    // uninstaller takes away that folder alone.
    const std::filesystem::path tools = onDriveC(*prefix_, R"(C:\Tools)");
    writeFile(tools / "README.txt", readMe);
    writeFile(tools / "uninstall.exe", uninstaller);
    const auto toolsBefore = contentsOf(tools);
    const ToolResult installed =
        prefix_->wine({WineRun::current().installer.string(), "/S", R"(/D=C:\Tools)"}, kInstall);
    ASSERT_TRUE(installed.ok()) << "the installer: " << describeWaitStatus(installed.status);
    EXPECT_TRUE(sameFile(tools / "Quandelmirot" / "quandelmirot.exe", WineRun::current().player));
    EXPECT_TRUE(readFile(tools / "README.txt") == readMe) << "the other program's read-me changed";
    EXPECT_TRUE(readFile(tools / "uninstall.exe") == uninstaller)
        << "the other program's uninstaller changed";
    const auto values =
        registryValues(prefix_->wineOrThrow({"reg", "query", kUninstallKey}, kInstall));
    ASSERT_TRUE(values.contains("UninstallString"));
    EXPECT_EQ(values.at("UninstallString"), R"("C:\Tools\Quandelmirot\uninstall.exe")");

    // While it is there, no second installation elsewhere, which the uninstall key, naming one
    // folder, would leave unlisted.
    const ToolResult second = prefix_->wine(
        {WineRun::current().installer.string(), "/S", R"(/D=C:\Elsewhere)"}, kInstall);
    EXPECT_FALSE(second.ok()) << "a second installation went ahead";
    EXPECT_FALSE(std::filesystem::exists(onDriveC(*prefix_, R"(C:\Elsewhere)")));

    std::string uninstall = values.at("UninstallString");
    std::erase(uninstall, '"');
    const ToolResult uninstalled = prefix_->wine({uninstall, "/S"}, kInstall);
    ASSERT_TRUE(uninstalled.ok()) << "the uninstaller: " << describeWaitStatus(uninstalled.status);
    prefix_->waitForServerEnd(kInstall);
    EXPECT_TRUE(unchanged(contentsOf(tools), toolsBefore));
    EXPECT_FALSE(registered(*prefix_));
}

TEST_F(WineInstallerTest, UninstallWhileTheProgramRunsStopsAndKeepsEverythingForASecondTry) {
    // A folder without spaces: the uninstaller takes its folder from the end of its command
    // line, unquoted.
    const std::string programFolder = R"(C:\Quandelmirot)";
    const ToolResult installed = prefix_->wine(
        {WineRun::current().installer.string(), "/S", "/D=" + programFolder}, kInstall);
    ASSERT_TRUE(installed.ok()) << "the installer: " << describeWaitStatus(installed.status);
    const std::filesystem::path folder = onDriveC(*prefix_, programFolder);
    const auto installedFiles = contentsOf(folder);
    ASSERT_TRUE(installedFiles.contains("quandelmirot.exe"));

    launch({(folder / "quandelmirot.exe").string()});
    session_->findWindow(kWineStart);
    // In place (_?=) the uninstaller does the uninstall itself and ends with its status; as
    // Add/Remove Programs starts it, it hands the work to a copy of itself and ends at once.
    const ToolResult refused =
        prefix_->wine({programFolder + R"(\uninstall.exe)", "/S", "_?=" + programFolder}, kInstall);
    EXPECT_FALSE(refused.ok()) << "the uninstaller reported success while the program ran";
    EXPECT_TRUE(unchanged(contentsOf(folder), installedFiles));
    EXPECT_TRUE(std::filesystem::is_regular_file(onDriveC(*prefix_, kShortcut)));
    EXPECT_TRUE(registered(*prefix_));

    // Ended, the program goes with everything else at the next try.
    prefix_->stopServer();
    const ToolResult uninstalled =
        prefix_->wine({programFolder + R"(\uninstall.exe)", "/S"}, kInstall);
    ASSERT_TRUE(uninstalled.ok()) << "the uninstaller: " << describeWaitStatus(uninstalled.status);
    prefix_->waitForServerEnd(kInstall);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(onDriveC(*prefix_, kShortcut)));
    EXPECT_FALSE(registered(*prefix_));
}

TEST(WindowsZip, HoldsTheProgramAndItsReadMeInOneFolder) {
    const TempPath unpacked(TempPath::Kind::Directory, "e2e-windows-zip");
    const ToolResult r = runTool({E2E_CMAKE, "-E", "chdir", unpacked.path().string(), E2E_CMAKE,
                                  "-E", "tar", "xf", WineRun::current().zip.string()},
                                 "", kDeadline);
    ASSERT_TRUE(r.ok()) << "unpacking: " << describeWaitStatus(r.status);

    const std::string folder = WineRun::current().zip.stem().string();
    EXPECT_EQ(
        filesUnder(unpacked.path()),
        (std::set<std::string>{folder, folder + "/quandelmirot.exe", folder + "/README.txt"}));
    EXPECT_TRUE(sameFile(unpacked.path() / folder / "quandelmirot.exe", WineRun::current().player));
    // Lines end in CR LF, which every Notepad shows as lines.
    const std::string readMe = readFile(unpacked.path() / folder / "README.txt");
    ASSERT_FALSE(readMe.empty());
    for (std::size_t at = readMe.find('\n'); at != std::string::npos;
         at = readMe.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && readMe[at - 1] == '\r') << "a bare line feed at byte " << at;
    }
    EXPECT_NE(readMe.find(E2E_VERSION), std::string::npos) << "the read-me names no version";
}

}  // namespace
