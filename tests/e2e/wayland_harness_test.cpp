// The Wayland harness run as root, against the user nobody its programs run as: nothing nobody
// plants in the desktop's folders makes root change the owner of, read or write what nobody
// itself cannot. Each test plants as nobody, through the desktop's own tools, or as root where
// nobody cannot, to check the harness's own checks.

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "scoped_setting.hpp"
#include "test_files.hpp"
#include "wayland_desktop.hpp"

namespace {

namespace fs = std::filesystem;

// The owner of `path` itself, a link not followed.
uid_t ownerOf(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
    return status.st_uid;
}

// Whether sway is in the PATH the desktop gives its programs.
bool swayInstalled() {
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        if (access((std::string(folder) + "/sway").c_str(), X_OK) == 0) return true;
    }
    return false;
}

class WaylandHarnessAsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only under root does the desktop run as another user, nobody";
        }
        if (!swayInstalled()) GTEST_SKIP() << "no sway to run the desktop";
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no user nobody";
        nobodyUid_ = nobody->pw_uid;
    }

    // Runs the shell command `script` as the desktop's user, nobody, with `arguments` as $1...;
    // what it printed.
    static std::string asNobody(const WaylandDesktop& desktop, const std::string& script,
                                const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"sh", "-c", script, "sh"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return desktop.tool(argv);
    }

    uid_t nobodyUid_ = 0;
};

// As nobody: copies/ moved away and a link to a folder of root's put in its place, which would
// make root give that folder to nobody as it copies the next program there.
TEST_F(WaylandHarnessAsRoot, NobodyCannotPutALinkInPlaceOfTheCopiesFolder) {
    const TempPath target(TempPath::Kind::Directory, "e2e-target");
    WaylandDesktop desktop;
    const fs::path copies = desktop.folder() / "copies";
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(copies))) << copies << " is no folder";

    const std::string said =
        asNobody(desktop, "mv \"$1\" \"$1.moved\" 2>&1; ln -sT \"$2\" \"$1\" 2>&1; true",
                 {copies, target.path()});
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copies)))
        << "nobody replaced " << copies << "; it said: " << said;
    EXPECT_EQ(ownerOf(copies), 0u);

    // A program given by path is copied into that folder for nobody, and runs.
    const auto program = desktop.launch({"/bin/true"}, "");
    const auto status = program->waitForExit(kDeadline);
    ASSERT_TRUE(status) << "/bin/true did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(ownerOf(target.path()), 0u) << "the launch gave " << target.path() << " away";
}

// Planted by root, as nobody could before: the harness's own check must refuse it.
TEST_F(WaylandHarnessAsRoot, ALinkInPlaceOfTheCopiesFolderFailsTheLaunchAndChangesNothing) {
    const TempPath target(TempPath::Kind::Directory, "e2e-target");
    WaylandDesktop desktop;
    const fs::path copies = desktop.folder() / "copies";
    fs::remove_all(copies);
    fs::create_directory_symlink(target.path(), copies);

    try {
        desktop.launch({"/bin/true"}, "");
        ADD_FAILURE() << "a program was launched from a copy made through a link";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(copies.string()), std::string::npos)
            << "the reason does not name " << copies << ": " << failure.what();
    }
    EXPECT_EQ(ownerOf(target.path()), 0u) << "the launch gave " << target.path() << " away";
    EXPECT_EQ(listed(entriesOf(target.path())), "(nothing)");
}

// Under report names in nobody's report folder: a link to a file only root may read, a FIFO
// that no one writes, a file of 4 MiB and one byte (past the 4 MiB a report may have), and one
// genuine report. Teardown must end, and bring over the genuine one alone.
TEST_F(WaylandHarnessAsRoot, OnlyNobodysOwnSmallReportsAreCollected) {
    const TempPath secret(TempPath::Kind::File, "e2e-secret");
    std::ofstream(secret.path()) << "root's secret\n";
    const TempPath destination(TempPath::Kind::Directory, "e2e-reports");
    {
        const ScopedSetting ubsan("UBSAN_OPTIONS",
                                  "log_path=" + (destination.path() / "ubsan").string());
        WaylandDesktop desktop;
        const fs::path reports = desktop.reportFolder("UBSAN_OPTIONS");
        ASSERT_FALSE(reports.empty()) << "no report folder for UBSAN_OPTIONS";
        ASSERT_EQ(ownerOf(reports), nobodyUid_);
        asNobody(desktop,
                 "ln -s \"$2\" \"$1/ubsan.4242\" && mkfifo \"$1/ubsan.4243\" && "
                 "truncate -s 4194305 \"$1/ubsan.4244\" && "
                 "printf 'a genuine report\\n' > \"$1/ubsan.4245\"",
                 {reports, secret.path()});
    }
    EXPECT_EQ(listed(entriesOf(destination.path())), "ubsan.4245");
    EXPECT_EQ(readFile(destination.path() / "ubsan.4245"), "a genuine report\n");
}

// A link where a report is to go, as nobody could plant one in a report folder open to all:
// the report is not written through it.
TEST_F(WaylandHarnessAsRoot, AReportIsNotWrittenThroughALinkInItsPlace) {
    const TempPath rootsFile(TempPath::Kind::File, "e2e-roots");
    std::ofstream(rootsFile.path()) << "root's own\n";
    const TempPath destination(TempPath::Kind::Directory, "e2e-reports");
    fs::create_symlink(rootsFile.path(), destination.path() / "ubsan.4245");
    {
        const ScopedSetting ubsan("UBSAN_OPTIONS",
                                  "log_path=" + (destination.path() / "ubsan").string());
        WaylandDesktop desktop;
        const fs::path reports = desktop.reportFolder("UBSAN_OPTIONS");
        ASSERT_FALSE(reports.empty()) << "no report folder for UBSAN_OPTIONS";
        asNobody(desktop, "printf 'a genuine report\\n' > \"$1/ubsan.4245\"", {reports});
    }
    EXPECT_EQ(readFile(rootsFile.path()), "root's own\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(destination.path() / "ubsan.4245")));
}

}  // namespace
