// decodeJpeg and decodeFrames on the stored frames, on broken data and on a picture of the
// wrong size.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of one colour, made with the library's own encoder.
Bytes solidJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The rows are packed without padding: width * height triples, so the pitch of 0 passed below
    // makes the library step width * 3 bytes per row.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    // A null pointer with size 0 makes the library allocate the output itself, so the buffer has
    // to go back through tjFree.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle.get(), rgb.data(), width, 0, height, TJPF_RGB, &out,
                                   &size, TJSAMP_420, 90, 0);
    // Ownership is taken before the status is looked at, so a buffer left by a failed call is
    // released too. A null pointer never reaches the deleter.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, tjFree);
    // An empty result stands for failure, and withHeaderSize passes it on as empty, so one check
    // on its result covers both helpers.
    if (status != 0) return {};
    return Bytes(out, out + size);
}

// Supplies the stored frames by running the real reader on the embedded stream. The frames are
// views into that stream, so they stay usable after the local description is gone.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto description = readWindowDescription(embeddedWindowDescription(), error);
        // A fatal failure in SetUp keeps the test body from running, so no test works on the empty
        // default frames.
        ASSERT_TRUE(description) << error;
        jpegs = description->frames;
    }

    FrameJpegs jpegs{};
};

TEST_F(DecoderTest, DecodesAllStoredFramesAt640By480) {
    std::string error;
    const auto pictures = decodeFrames(jpegs, error);
    ASSERT_TRUE(pictures) << error;
    for (std::size_t i = 0; i < pictures->size(); ++i) {
        const Picture& p = (*pictures)[i];
        EXPECT_EQ(p.width, 640) << "frame " << i;
        EXPECT_EQ(p.height, 480) << "frame " << i;
        // Three bytes per pixel and no row padding: 640 * 480 * 3 = 921600 bytes.
        EXPECT_EQ(p.rgb.size(), 640u * 480 * 3) << "frame " << i;
    }
    // Frames 17 and 27 must decode to identical pixels. The comparison with frame 0 shows that the
    // match doesn't come from all pictures being alike.
    EXPECT_EQ((*pictures)[27].rgb, (*pictures)[17].rgb);
    EXPECT_NE((*pictures)[0].rgb, (*pictures)[17].rgb);
}

TEST(DecodeJpeg, KeepsTheSizeAndTheChannelOrder) {
    struct Case {
        const char* name;
        std::uint8_t r, g, b;
    };
    // Red and blue differ by at least 10 in each case, more than the tolerance of 6, so swapping
    // these two channels fails every row of the table.
    const Case cases[] = {{"red", 220, 30, 30}, {"green", 30, 200, 40}, {"blue", 20, 40, 210}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 4:2:0 sampling the coded units are 16 x 16 pixels, so a width of 24 ends halfway
        // through the second unit and the decoder has to crop it.
        const Bytes jpeg = solidJpeg(24, 16, c.r, c.g, c.b);
        ASSERT_FALSE(jpeg.empty());
        std::string error;
        const auto picture = decodeJpeg(jpeg, error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, 24);
        EXPECT_EQ(picture->height, 16);
        ASSERT_EQ(picture->rgb.size(), 24u * 16 * 3);
        // Row 8, column 12 of 24 columns: pixel 204, so its red byte is at 612 and green and blue
        // follow.
        const std::size_t middle = (8 * 24 + 12) * 3;
        // JPEG is lossy, and the colour conversion rounds as well, so the channels are compared
        // within 6 steps and not exactly.
        EXPECT_NEAR(picture->rgb[middle], c.r, 6);
        EXPECT_NEAR(picture->rgb[middle + 1], c.g, 6);
        EXPECT_NEAR(picture->rgb[middle + 2], c.b, 6);
    }
}

TEST_F(DecoderTest, BrokenDataGiveAnError) {
    const auto frame0 = jpegs[0];
    Bytes noEnd(frame0.begin(), frame0.end() - 2);
    Bytes corruptScan(frame0.begin(), frame0.end());
    // Bytes 700 to 899 lie behind the first 623 bytes, which the "header only" case keeps, so the
    // headers still parse and the damage shows up only while decoding.
    for (std::size_t p = 700; p < 900; ++p) corruptScan[p] = 0xFF;  // markers inside the scan

    // The later rows have intact headers. A missing end marker is only a warning to the JPEG
    // library, which can still deliver a picture, so these rows require decodeJpeg to treat such
    // warnings as failures.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"not a JPEG", Bytes(1000, 0x5A)},
        {"start-of-image marker only", {0xFF, 0xD8}},
        {"header only", Bytes(frame0.begin(), frame0.begin() + 623)},
        {"cut in the scan", Bytes(frame0.begin(), frame0.begin() + 5000)},
        {"no end-of-image marker", noEnd},
        {"corrupt scan", corruptScan},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(decodeJpeg(bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

// The picture's size as its start-of-frame segment gives it, set to width x height.
Bytes withHeaderSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // The bound keeps i + 8, the last byte written below, inside the data. Input shorter than nine
    // bytes, or without the FF C0 marker, gives an empty result.
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the two marker bytes come a two-byte length and one precision byte, then
            // height before width, each high byte first: 8000 is stored as 1F 40.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    return {};
}

TEST_F(DecoderTest, FramesNameTheFailingIndex) {
    const Bytes small = solidJpeg(16, 8, 200, 200, 200);
    const Bytes garbage(500, 0x11);
    // A few hundred bytes whose header asks for 8000 x 8000 pixels (192 MB): refused by the
    // size before any decoding, not by the decoder on the missing data.
    const Bytes huge = withHeaderSize(small, 8000, 8000);
    ASSERT_FALSE(huge.empty());
    // Only the width off by one.
    const Bytes wide = withHeaderSize(Bytes(jpegs[0].begin(), jpegs[0].end()), 641, 480);
    ASSERT_FALSE(wide.empty());
    struct Case {
        const char* name;
        std::size_t index;
        const Bytes* replacement;
        const char* says;
    };
    const Case cases[] = {
        {"a 16 x 8 picture", 5, &small, "expected 640 x 480 pixels, found 16 x 8"},
        {"a header asking for 8000 x 8000", 3, &huge,
         "expected 640 x 480 pixels, found 8000 x 8000"},
        {"a header one pixel too wide", 0, &wide, "expected 640 x 480 pixels, found 641 x 480"},
        {"garbage", 9, &garbage, ""},
        {"garbage in the last frame", 27, &garbage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the intact frames, so exactly one index is bad. The assigned frame
        // only views the replacement, which therefore has to outlive the call.
        FrameJpegs broken = jpegs;
        broken[c.index] = *c.replacement;
        std::string error;
        EXPECT_FALSE(decodeFrames(broken, error));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The colon after the number keeps frame 2 from passing for frame 27.
        EXPECT_EQ(error.rfind("frame " + std::to_string(c.index) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
