// The Windows icon file: its directory read back by the format's own offsets, the pictures in it
// byte for byte, and the icon file the build made from the icon theme's pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ico_file.hpp"
#include "png_file.hpp"
#include "test_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t little16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t little32(const Bytes& b, std::size_t at) {
    return little16(b, at) | little16(b, at + 2) << 16;
}

Bytes bytesOf(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}

// A PNG file of a width x height picture, all one colour, as the tools write them.
Bytes png(const TempPath& dir, int width, int height) {
    const auto path = dir.path() / (std::to_string(width) + "x" + std::to_string(height) + ".png");
    const Bytes rgba(static_cast<std::size_t>(width) * height * 4, 0x80);
    std::string error;
    EXPECT_TRUE(writeRgbaPng(path.string(), width, height, rgba, error)) << error;
    return bytesOf(path);
}

// Checks that `ico` is an icon file whose entries, in order, hold `pngs` unchanged and name
// `sides` (width, height) as the format stores them.
void expectIconOf(const Bytes& ico, const std::vector<Bytes>& pngs,
                  const std::vector<std::pair<int, int>>& sides) {
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(little16(ico, 0), 0u);  // reserved
    EXPECT_EQ(little16(ico, 2), 1u);  // an icon
    ASSERT_EQ(little16(ico, 4), pngs.size());
    std::size_t expectedOffset = 6 + 16 * pngs.size();
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico.at(entry), sides[i].first) << "entry " << i;
        EXPECT_EQ(ico.at(entry + 1), sides[i].second) << "entry " << i;
        EXPECT_EQ(ico.at(entry + 2), 0) << "entry " << i;  // no palette
        EXPECT_EQ(ico.at(entry + 3), 0) << "entry " << i;
        EXPECT_EQ(little16(ico, entry + 4), 1u) << "entry " << i;   // planes
        EXPECT_EQ(little16(ico, entry + 6), 32u) << "entry " << i;  // bits a pixel
        const std::uint32_t size = little32(ico, entry + 8);
        const std::uint32_t offset = little32(ico, entry + 12);
        EXPECT_EQ(size, pngs[i].size()) << "entry " << i;
        EXPECT_EQ(offset, expectedOffset) << "entry " << i;
        ASSERT_LE(std::size_t{offset} + size, ico.size()) << "entry " << i;
        EXPECT_TRUE(std::equal(pngs[i].begin(), pngs[i].end(), ico.begin() + offset))
            << "entry " << i << " does not hold its PNG file unchanged";
        expectedOffset += pngs[i].size();
    }
    EXPECT_EQ(ico.size(), expectedOffset) << "bytes after the last picture";
}

TEST(IcoFile, HoldsEachPngWholeInOrderWithItsSides) {
    const TempPath dir(TempPath::Kind::Directory, "ico_file_test");
    // A side of 256 is stored as 0; a picture need not be square.
    const std::vector<Bytes> pngs = {png(dir, 16, 16), png(dir, 256, 256), png(dir, 48, 7),
                                     png(dir, 1, 255)};
    std::string error;
    const auto ico = icoOf(pngs, error);
    ASSERT_TRUE(ico) << error;
    expectIconOf(*ico, pngs, {{16, 16}, {0, 0}, {48, 7}, {1, 255}});
}

TEST(IcoFile, RefusesWhatIsNoPngOrTooLarge) {
    const TempPath dir(TempPath::Kind::Directory, "ico_file_test");
    const Bytes good = png(dir, 16, 16);
    Bytes notPng = good;
    notPng[1] = 'J';
    Bytes otherFirstChunk = good;
    otherFirstChunk[12] = 'i';
    const Bytes cut(good.begin(), good.begin() + 32);
    const struct {
        const char* what;
        std::vector<Bytes> pngs;
        const char* error;
    } cases[] = {
        {"none", {}, "an icon file holds 1 to 65535 pictures, not 0"},
        {"a wrong signature",
         {good, notPng},
         "picture 1: no PNG file (signature and IHDR chunk expected at offset 0)"},
        {"no IHDR first",
         {otherFirstChunk},
         "picture 0: no PNG file (signature and IHDR chunk expected at offset 0)"},
        {"cut in its header",
         {cut},
         "picture 0: no PNG file (signature and IHDR chunk expected at offset 0)"},
        {"257 wide",
         {png(dir, 257, 16)},
         "picture 0: 257 x 16 pixels, where an icon has 1 to "
         "256 a side"},
        {"257 high",
         {good, png(dir, 8, 257)},
         "picture 1: 8 x 257 pixels, where an icon has 1 to 256 a side"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(icoOf(c.pngs, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(IcoFile, TheBuiltIconHoldsEveryIconThemePicture) {
    std::vector<Bytes> pngs;
    std::vector<std::pair<int, int>> sides;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        const auto path = std::filesystem::path(ICON_THEME_DIR) /
                          (std::to_string(side) + "x" + std::to_string(side)) / "apps" /
                          (std::string(PLAYER_APP_ID) + ".png");
        pngs.push_back(bytesOf(path));
        ASSERT_FALSE(pngs.back().empty()) << path;
        sides.emplace_back(side % 256, side % 256);
    }
    expectIconOf(bytesOf(ICON_ICO), pngs, sides);
}

}  // namespace
