// The contact sheet tool as the build runs it: the sheet it writes passes its own check, and
// the check names the first tile whose frame has changed since.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ppm.hpp"
#include "sequence/frame_sequence.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

class ContactSheet : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_ / "frames");
        for (int i = 0; i < kFrameCount; ++i) {
            writeFrame(i, frame(i, kWidth, kHeight));
        }
    }

    // Small frames, each of its own colour with a diagonal line, so no two tiles agree.
    static Picture frame(int i, int width, int height) {
        Picture image = makeBlackPicture(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = image.pixel(x, y);
                p[0] = static_cast<std::uint8_t>(i * 9);
                p[1] = static_cast<std::uint8_t>(x == y ? 255 : 40);
                p[2] = static_cast<std::uint8_t>(255 - i * 9);
            }
        }
        return image;
    }

    void writeFrame(int i, const Picture& image) const {
        std::string error;
        ASSERT_TRUE(writePpm((dir_ / "frames" / framePpmName(i)).string(), image, error)) << error;
    }

    // Runs the tool with `args` after its name, stderr to err(); returns the exit code.
    int run(const std::string& args) const {
        const std::string command = std::string("'") + CONTACT_SHEET_PATH + "' " + args + " 2> '" +
                                    (dir_ / "err").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string err() const { return readFile(dir_ / "err"); }

    std::string frames() const { return "'" + (dir_ / "frames").string() + "'"; }
    std::string sheet() const { return "'" + (dir_ / "sheet.png").string() + "'"; }

    // Tiles of 32 x 24 pixels, room beside the two-digit index in their corner.
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 96;
    TempPath tmp_{TempPath::Kind::Directory, "contact_sheet"};
    const fs::path dir_ = tmp_.path();
};

TEST_F(ContactSheet, ItsOwnSheetPassesTheCheck) {
    ASSERT_EQ(run(frames() + " " + sheet()), 0) << err();
    EXPECT_EQ(run("--check " + frames() + " " + sheet()), 0) << err();
    EXPECT_EQ(err(), "");
}

TEST_F(ContactSheet, CheckNamesTheFirstTileWhoseFrameChanged) {
    ASSERT_EQ(run(frames() + " " + sheet()), 0) << err();
    struct Pixel {
        int frame;
        int x;  // in the frame, away from the index in its tile's corner
        int y;
    };
    struct Change {
        const char* name;
        std::vector<Pixel> pixels;  // one pixel each: a sixteenth of one sheet pixel's box
        int named;                  // the tile the check must name
    };
    const std::array<Change, 3> kChanges = {{
        {"first frame, last pixel", {{0, kWidth - 1, kHeight - 1}}, 0},
        // Frame order, not the order of the sheet's rows: tile 13 is in tile 8's row, and its
        // change lies higher up.
        {"two frames of one row", {{8, 100, 90}, {13, 100, 60}}, 8},
        {"last frame", {{kFrameCount - 1, 60, 90}}, kFrameCount - 1},
    }};
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        for (const Pixel& p : c.pixels) {
            Picture changed = frame(p.frame, kWidth, kHeight);
            changed.pixel(p.x, p.y)[1] ^= 0x80;
            writeFrame(p.frame, changed);
        }
        EXPECT_EQ(run("--check " + frames() + " " + sheet()), 1);
        const std::string message = err();
        EXPECT_NE(message.find("tile " + std::to_string(c.named) + " "), std::string::npos)
            << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        for (const Pixel& p : c.pixels) {
            writeFrame(p.frame, frame(p.frame, kWidth, kHeight));
        }
        EXPECT_EQ(run("--check " + frames() + " " + sheet()), 0) << err();
    }
}

TEST_F(ContactSheet, FailsWithOneLineOnBadUse) {
    ASSERT_EQ(run(frames() + " " + sheet()), 0) << err();
    struct BadUse {
        const char* name;
        std::string args;
        int exitCode;
    };
    const std::string absent = "'" + (dir_ / "absent").string() + "'";
    fs::create_directory(dir_ / "broken");
    fs::copy(dir_ / "frames", dir_ / "broken");
    std::ofstream(dir_ / "broken" / framePpmName(5)) << "P3\n1 1\n255\n0 0 0\n";
    const std::string broken = "'" + (dir_ / "broken").string() + "'";
    const std::array<BadUse, 5> kCases = {{
        {"no arguments", "", 2},
        {"unknown option", "--chek " + frames() + " " + sheet(), 2},
        {"no frames", absent + " " + sheet(), 1},
        {"no sheet to check", "--check " + frames() + " " + absent, 1},
        {"a frame that is no binary PPM", "--check " + broken + " " + sheet(), 1},
    }};
    for (const BadUse& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args), c.exitCode);
        const std::string message = err();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(ContactSheet, CheckRefusesASheetOfOtherFrames) {
    ASSERT_EQ(run(frames() + " " + sheet()), 0) << err();
    for (int i = 0; i < kFrameCount; ++i) {
        writeFrame(i, frame(i, kWidth * 2, kHeight));
    }
    EXPECT_EQ(run("--check " + frames() + " " + sheet()), 1);
    const std::string message = err();
    EXPECT_NE(message.find("pixels"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
