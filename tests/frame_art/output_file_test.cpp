// The tools' outputs: a file is there whole or not at all, and the byte arrays of the generated
// sources hold exactly the bytes given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "png_file.hpp"
#include "ppm.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

// Twenty-five bytes are one more than a full line, so the list must break after the 24th and end
// the second line with its own comma. The values step by 11 to show padding and wrapping: i = 1
// gives 0x0b, i = 23 gives 253 or 0xfd, and i = 24 gives 264, which the cast cuts to 0x08.
TEST(ByteArraySource, ListsEveryByteInHexTwentyFourToALine) {
    std::vector<std::uint8_t> bytes(25);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 11);
    EXPECT_EQ(byteArraySource("const std::uint8_t kX", bytes),
              "const std::uint8_t kX[25] = {\n"
              "0x00,0x0b,0x16,0x21,0x2c,0x37,0x42,0x4d,0x58,0x63,0x6e,0x79,0x84,0x8f,0x9a,0xa5,"
              "0xb0,0xbb,0xc6,0xd1,0xdc,0xe7,0xf2,0xfd,\n"
              "0x08,\n"
              "};\n");
    // The declaration text goes in front of the size as given, qualifiers included, and a single
    // byte still ends with a comma and a line break.
    EXPECT_EQ(byteArraySource("alignas(16) const std::uint8_t kY", std::vector<std::uint8_t>{255}),
              "alignas(16) const std::uint8_t kY[1] = {\n0xff,\n};\n");
}

TEST(WriteWhole, LeavesTheWholeFileOrNothing) {
    TempPath tmp(TempPath::Kind::Directory, "output_file");
    const fs::path dir = tmp.path();
    std::string error;

    ASSERT_TRUE(writeFileWhole((dir / "out.cpp").string(), "all of it", error)) << error;
    EXPECT_EQ(readFile(dir / "out.cpp"), "all of it");

    // A writer that fails half way: the earlier file stays as it was, and no temporary is left.
    const bool written = writeWhole((dir / "out.cpp").string(),
                                    [](const std::string& temporary, std::string& failure) {
                                        // The stream is an unnamed object, closed at the end of
                                        // this statement, so "half" is written out before the
                                        // failure is reported.
                                        std::ofstream(temporary) << "half";
                                        failure = temporary + ": cannot write";
                                        return false;
                                    },
                                    error);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(dir / "out.cpp"), "all of it");
    // The count takes in whatever the folder holds: out.cpp alone gives 1, and a leftover beside
    // it would give 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(ToolFiles, FailuresSayOneLineNamingTheFile) {
    TempPath tmp(TempPath::Kind::Directory, "output_file");
    const std::string absent = (tmp.path() / "absent" / "x").string();
    const Picture image = makeBlackPicture(2, 2);
    struct Case {
        const char* name;
        std::string path;
        // A plain function pointer takes writePpm and writePng as they are; writeFileWhole has
        // text in place of a picture, so a lambda without captures adapts it.
        bool (*write)(const std::string&, const Picture&, std::string&);
    };
    const Case kCases[] = {
        {"PPM in a missing folder", absent + ".ppm", writePpm},
        {"PPM named as a BMP", (tmp.path() / "frame.BMP").string(), writePpm},
        {"PNG in a missing folder", absent + ".png", writePng},
        {"file in a missing folder", absent + ".cpp",
         [](const std::string& path, const Picture&, std::string& error) {
             return writeFileWhole(path, "x", error);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(c.write(c.path, image, error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << error;
    }
    // The BMP case is the one whose folder exists, so a file written before its name was refused
    // would show here.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(Png, WritesWhatReadsBackUnchanged) {
    TempPath tmp(TempPath::Kind::Directory, "output_file");
    Picture image = makeBlackPicture(5, 3);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        // 37 is odd, so the 45 bytes all differ modulo 256, and a swapped channel, pixel or row
        // cannot compare equal.
        image.rgb[i] = static_cast<std::uint8_t>(i * 37 + 5);
    }
    const std::string path = (tmp.path() / "picture.png").string();
    std::string error;
    ASSERT_TRUE(writePng(path, image, error)) << error;
    const auto back = readPng(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->rgb, image.rgb);
}

// Pixels that do not make the picture the sizes give are refused with the file's name, and no
// file is written: the writer would otherwise read past them or leave a picture half made up.
TEST(Png, PixelsThatDoNotFitTheSizesWriteNoFile) {
    TempPath tmp(TempPath::Kind::Directory, "output_file");
    const std::string path = (tmp.path() / "picture.png").string();
    Picture image = makeBlackPicture(5, 3);
    // 5 x 3 pixels need 45 bytes as RGB and 60 as RGBA, so the first two rows miss by one either
    // way. With a width of 0 the empty buffer agrees with the product, and with a height of -3 the
    // buffers have the size for 3 rows, so there the sizes themselves must be refused.
    const struct {
        const char* what;
        int width, height;
        std::size_t rgbBytes, rgbaBytes;
    } cases[] = {
        {"a byte short", 5, 3, 5 * 3 * 3 - 1, 5 * 3 * 4 - 1},
        {"a byte over", 5, 3, 5 * 3 * 3 + 1, 5 * 3 * 4 + 1},
        {"no pixels", 5, 3, 0, 0},
        {"a width of 0", 0, 3, 0, 0},
        {"a negative height", 5, -3, 45, 60},
    };
    for (const auto& c : cases) {
        image.width = c.width;
        image.height = c.height;
        image.rgb.assign(c.rgbBytes, 0x80);
        std::string error;
        EXPECT_FALSE(writePng(path, image, error)) << c.what;
        // Searching backwards from position 0 can only match at the start, so the message has to
        // begin with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.what << ": " << error;
        const std::vector<std::uint8_t> rgba(c.rgbaBytes, 0x80);
        // Without this, the message of writePng could satisfy the check meant for writeRgbaPng.
        error.clear();
        EXPECT_FALSE(writeRgbaPng(path, c.width, c.height, rgba, error)) << c.what;
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_TRUE(fs::is_empty(tmp.path())) << c.what;
    }
}

}  // namespace
