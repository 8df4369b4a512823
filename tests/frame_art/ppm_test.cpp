// The tools' one PPM reader and writer: what the renderer writes reads back unchanged, and
// anything but a plain binary PPM with maxval 255 is refused with one line naming the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "ppm.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

class Ppm : public ::testing::Test {
protected:
    std::string writeBytes(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps line ends as given, and the unnamed stream is closed here, so a reader
        // meets the whole file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TempPath tmp_{TempPath::Kind::Directory, "ppm"};
    // Declared after tmp_, because members are set up in that order and this one reads tmp_.
    const fs::path dir_ = tmp_.path();
};

TEST_F(Ppm, WritesTheRendererHeaderAndReadsItBack) {
    Picture image = makeBlackPicture(3, 2);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        image.rgb[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    const std::string path = (dir_ / "frame.ppm").string();
    std::string error;
    ASSERT_TRUE(writePpm(path, image, error)) << error;

    const std::string bytes = readFile(path);
    // The header takes 3 + 4 + 4 = 11 bytes, and 3 x 2 pixels of 3 bytes make the other 18.
    EXPECT_EQ(bytes.substr(0, 11), "P6\n3 2\n255\n");
    EXPECT_EQ(bytes.size(), 11u + 18u);

    const auto back = readPpm(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgb, image.rgb);
    // This is the last pixel: it starts at (1 * 3 + 2) * 3 = 15, so its third channel is byte 17.
    EXPECT_EQ(back->pixel(2, 1)[2], image.rgb[17]);
}

TEST_F(Ppm, ReadsCommentsAndAnyWhitespaceInTheHeader) {
    const std::string pixels(2 * 1 * 3, '\x7f');
    std::string error;
    // The comment ends at its line break, a tab parts the sizes, and a carriage return with a line
    // feed comes before the maxval. One blank then ends the header, and the bytes after it are
    // pixels.
    const auto image =
        readPpm(writeBytes("a.ppm", "P6 # made by hand\n2\t1\r\n255 " + pixels), error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rgb, std::vector<std::uint8_t>(6, 0x7f));
}

TEST_F(Ppm, RefusesAnythingElseWithOneLineNamingTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string twoPixels(6, '\0');
    // The sixteen-bit case carries its full 2 * 3 * 2 = 12 bytes, so its length gives no reason to
    // refuse it, and the short case has 5 bytes where 6 are due. Zero bytes are built with a
    // count, because a literal turned into std::string stops at the first one.
    const std::array<Case, 9> kCases = {{
        {"empty file", ""},
        {"text PPM", "P3\n2 1\n255\n0 0 0 0 0 0\n"},
        {"grey map", "P5\n2 1\n255\n" + std::string(2, '\0')},
        {"sixteen-bit samples", "P6\n2 1\n65535\n" + std::string(12, '\0')},
        {"zero width", "P6\n0 1\n255\n"},
        {"no maxval", "P6\n2 1\n"},
        {"maxval not ended by whitespace", "P6\n2 1\n255"},
        {"pixels end early", "P6\n2 1\n255\n" + twoPixels.substr(1)},
        {"bytes after the pixels", "P6\n2 1\n255\n" + twoPixels + "\n"},
    }};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeBytes("bad.ppm", c.bytes);
        std::string error;
        EXPECT_FALSE(readPpm(path, error));
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << error;
    }
    std::string error;
    const std::string absent = (dir_ / "absent.ppm").string();
    EXPECT_FALSE(readPpm(absent, error));
    EXPECT_EQ(error.rfind(absent, 0), 0u) << error;
}

TEST(FramePpmName, NumbersTheFramesWithTwoDigits) {
    EXPECT_EQ(framePpmName(0), "frame00.ppm");
    EXPECT_EQ(framePpmName(7), "frame07.ppm");
    EXPECT_EQ(framePpmName(27), "frame27.ppm");
}

}  // namespace
