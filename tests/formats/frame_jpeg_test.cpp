// The 28 frame JPEGs carried in the embedded window description: the one shared header with its
// segments from the example and typical tables of the JPEG standard's Annex K, clean entropy
// data, and decodability at 640 x 480.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "description/embedded_window_description.hpp"
#include "description/frame_store.hpp"
#include "stream_map.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Offset of the first entropy-coded byte: 2 bytes of SOI, then for each segment 2 marker bytes and
// its stored length. The nine lengths add up to 603, so 2 + 9 * 2 + 603 = 623. The header tests
// prove this value; the shared-header and entropy tests then use it as a fixed offset.
constexpr std::size_t kHeaderSize = 623;

// Table K.1, luminance, in natural (row by row) order.
constexpr std::array<int, 64> kLuminanceK1 = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
// Table K.2, chrominance, in natural order.
constexpr std::array<int, 64> kChrominanceK2 = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// A table as a DHT segment stores it. The counts must add up to the number of values, which
// nothing here checks: the luminance DC counts give 1 + 5 + 6 * 1 = 12, matching the values 0 to
// 11.
struct HuffmanTable {
    std::array<std::uint8_t, 16> counts;  // codes of each length 1 to 16
    // The symbols in order of rising code length; reordering them gives a different table even
    // with the same counts.
    Bytes values;
};

// Both ends are included. The counter is an int, so a range ending at 0xFF would still end, where
// a byte counter would wrap to 0.
Bytes range(int first, int last) {
    Bytes out;
    for (int v = first; v <= last; ++v) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Table K.3.
const HuffmanTable kLuminanceDc{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, range(0, 11)};
// Table K.4.
const HuffmanTable kChrominanceDc{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, range(0, 11)};
// Table K.5.
const HuffmanTable kLuminanceAc{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    join({{0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
           0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
           0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25,
           0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A},
          range(0x43, 0x4A),
          range(0x53, 0x5A),
          range(0x63, 0x6A),
          range(0x73, 0x7A),
          range(0x83, 0x8A),
          range(0x92, 0x9A),
          range(0xA2, 0xAA),
          range(0xB2, 0xBA),
          range(0xC2, 0xCA),
          range(0xD2, 0xDA),
          range(0xE1, 0xEA),
          range(0xF1, 0xFA)})};
// Table K.6.
const HuffmanTable kChrominanceAc{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    join({{0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
           0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
           0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18,
           0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A},
          range(0x43, 0x4A),
          range(0x53, 0x5A),
          range(0x63, 0x6A),
          range(0x73, 0x7A),
          range(0x82, 0x8A),
          range(0x92, 0x9A),
          range(0xA2, 0xAA),
          range(0xB2, 0xBA),
          range(0xC2, 0xCA),
          range(0xD2, 0xDA),
          range(0xE2, 0xEA),
          range(0xF2, 0xFA)})};

// Natural index of the i-th coefficient in zig-zag order, walking the anti-diagonals.
std::array<int, 64> zigzag() {
    std::array<int, 64> order{};
    int i = 0;
    // The 15 anti-diagonals of the 8 x 8 block, on each of which row + column equals `sum`.
    for (int sum = 0; sum <= 14; ++sum) {
        // The rows the diagonal crosses inside the block: for sum 9 the column may not pass 7, so
        // the rows run from 2 to 7.
        const int low = sum < 8 ? 0 : sum - 7;
        const int high = sum < 8 ? sum : 7;
        for (int step = 0; step <= high - low; ++step) {
            // Even diagonals are walked upward from the lowest row, odd ones downward. The order
            // therefore begins 0, then 1, 8, then 16, 9, 2.
            const int row = sum % 2 == 0 ? high - step : low + step;
            order[static_cast<std::size_t>(i++)] = row * 8 + (sum - row);
        }
    }
    return order;
}

// The id byte has 0 in its high half, meaning 8-bit entries, so every divisor must fit one byte;
// the largest here, 121, becomes 61.
Bytes quantTablePayload(std::uint8_t id, const std::array<int, 64>& table) {
    Bytes out{id};
    for (int natural : zigzag()) {
        // Halves the table entry, rounding up: 11 becomes 6 and 99 becomes 50. This is the scaling
        // libjpeg applies at quality 75.
        out.push_back(
            static_cast<std::uint8_t>((table[static_cast<std::size_t>(natural)] + 1) / 2));
    }
    return out;
}

// The high half of `classAndId` is 0 for DC and 1 for AC, the low half the table number: 0x11 is
// AC table 1. With the 16 counts and 162 values of an AC table the payload is 179 bytes.
Bytes huffmanPayload(std::uint8_t classAndId, const HuffmanTable& table) {
    Bytes out;
    out.reserve(1 + table.counts.size() + table.values.size());
    out.push_back(classAndId);
    for (auto c : table.counts) out.push_back(c);
    for (auto v : table.values) out.push_back(v);
    return out;
}

struct Segment {
    // The marker's second byte; the FF before it is not kept.
    std::uint8_t marker;
    Bytes payload;  // after the length field
};

// Built on the first call and shared by later ones. The order is part of the expectation, as the
// segments are compared by index.
const std::vector<Segment>& expectedSegments() {
    static const std::vector<Segment> segments = {
        {0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0}},
        {0xDB, quantTablePayload(0x00, kLuminanceK1)},
        {0xDB, quantTablePayload(0x01, kChrominanceK2)},
        // 8-bit samples, 480 lines, 640 samples; Y 2 x 2 table 0, Cb and Cr 1 x 1 table 1.
        {0xC0, {8, 0x01, 0xE0, 0x02, 0x80, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}},
        {0xC4, huffmanPayload(0x00, kLuminanceDc)},
        {0xC4, huffmanPayload(0x10, kLuminanceAc)},
        {0xC4, huffmanPayload(0x01, kChrominanceDc)},
        {0xC4, huffmanPayload(0x11, kChrominanceAc)},
        // Y with tables 0, Cb and Cr with tables 1; spectral selection 0 to 63; Ah = Al = 0.
        {0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}},
    };
    return segments;
}

// Segments from after SOI through SOS; stops at anything malformed.
std::vector<Segment> readHeaderSegments(std::span<const std::uint8_t> jpeg, std::size_t& end) {
    std::vector<Segment> out;
    // Steps over SOI without looking at it; the header test checks those two bytes itself.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const std::uint8_t marker = jpeg[pos + 1];
        // Big-endian, and widened before the shift: 0x00 0x43 is 67.
        const std::size_t length = std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3];
        // The length counts its own two bytes but not the marker, so less than 2 is malformed.
        // Without this check the payload range below could end before its start or run past the
        // data.
        if (length < 2 || pos + 2 + length > jpeg.size()) break;
        out.push_back(
            {marker, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                           jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length))});
        pos += 2 + length;
        // What follows SOS is entropy data with no length fields, so the walk has to end here.
        if (marker == 0xDA) break;
    }
    // The first byte after SOS in a well-formed header, otherwise the start of the segment that
    // stopped the walk.
    end = pos;
    return out;
}

class FrameJpegTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(map.problem.empty()) << map.problem;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The blocks are numbered from 1 and the frames from 0: frame 27 comes from Image28.
            frames[i] = map.block("Image" + std::to_string(i + 1)).jpeg;
            // A fatal failure here keeps the test body from running, so the tests may index the
            // header and the last two bytes without checks of their own.
            ASSERT_GT(frames[i].size(), kHeaderSize) << "frame " << i;
        }
    }

    StreamMap map = mapStream(embeddedWindowDescription());
    FrameJpegs frames;
};

TEST_F(FrameJpegTest, HeaderSegmentsAreTheExpectedOnes) {
    const auto& expected = expectedSegments();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto jpeg = frames[i];
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        std::size_t end = 0;
        const auto segments = readHeaderSegments(jpeg, end);
        // Fatal, because the loop below indexes `expected` by the position in `segments`.
        ASSERT_EQ(segments.size(), expected.size());
        for (std::size_t s = 0; s < segments.size(); ++s) {
            SCOPED_TRACE("segment " + std::to_string(s));
            EXPECT_EQ(segments[s].marker, expected[s].marker);
            EXPECT_EQ(segments[s].payload, expected[s].payload);
        }
        EXPECT_EQ(end, kHeaderSize);
    }
}

// Literal lengths, independent of the payload builders used for the expected segments: 67 is 2 + 1
// + 64, and 181 is 2 + 1 + 16 + 162. Frame 0 is enough, since another test compares the other
// headers with it.
TEST_F(FrameJpegTest, SegmentLengthsAsStored) {
    const std::vector<std::pair<std::uint8_t, std::size_t>> lengths = {
        {0xE0, 16},  {0xDB, 67}, {0xDB, 67},  {0xC0, 17}, {0xC4, 31},
        {0xC4, 181}, {0xC4, 31}, {0xC4, 181}, {0xDA, 12},
    };
    std::size_t end = 0;
    const auto segments = readHeaderSegments(frames[0], end);
    ASSERT_EQ(segments.size(), lengths.size());
    for (std::size_t s = 0; s < segments.size(); ++s) {
        EXPECT_EQ(segments[s].marker, lengths[s].first) << "segment " << s;
        EXPECT_EQ(segments[s].payload.size() + 2, lengths[s].second) << "segment " << s;
    }
}

TEST_F(FrameJpegTest, AllFramesShareOneHeader) {
    const Bytes first(frames[0].begin(), frames[0].begin() + kHeaderSize);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(Bytes(frames[i].begin(), frames[i].begin() + kHeaderSize), first)
            << "frame " << i;
    }
}

// After the header only entropy-coded bytes: every FF stuffed with 00 (so no restart marker,
// no other segment), and the end-of-image marker as the very last bytes.
TEST_F(FrameJpegTest, EntropyDataRunCleanToTheEndOfImage) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto jpeg = frames[i];
        const std::size_t last = jpeg.size() - 2;
        EXPECT_EQ(jpeg[last], 0xFF) << "frame " << i;
        EXPECT_EQ(jpeg[last + 1], 0xD9) << "frame " << i;
        std::size_t markers = 0;
        // Stops before the end-of-image marker, so p + 1 stays inside the data. An FF directly
        // before that marker is counted too, as the byte after it is FF and not 00.
        for (std::size_t p = kHeaderSize; p < last; ++p) {
            if (jpeg[p] == 0xFF && jpeg[p + 1] != 0x00) ++markers;
        }
        EXPECT_EQ(markers, 0u) << "frame " << i;
    }
}

TEST_F(FrameJpegTest, EveryFrameDecodesTo640By480) {
    // The deleter frees the decompressor also when an ASSERT leaves the test early.
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    ASSERT_TRUE(handle);
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto jpeg = frames[i];
        int width = 0, height = 0, subsampling = -1, colorspace = -1;
        ASSERT_EQ(tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height,
                                      &subsampling, &colorspace),
                  0)
            << tjGetErrorStr2(handle.get());
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // Agrees with the SOF0 segment: Y sampled 2 x 2 against 1 x 1 for Cb and Cr.
        EXPECT_EQ(subsampling, TJSAMP_420);
        EXPECT_EQ(colorspace, TJCS_YCbCr);
        // Pitch 0 means rows without padding, 640 * 3 = 1920 bytes, which fits the buffer's size.
        // TJFLAG_STOPONWARNING turns damaged data into a failure; otherwise the decoder could warn
        // and still fill in a picture.
        EXPECT_EQ(tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), rgb.data(), 640, 0, 480,
                                TJPF_RGB, TJFLAG_STOPONWARNING),
                  0)
            << tjGetErrorStr2(handle.get());
    }
}

// The frame decoding tests build on this repeat: they expect one set of pixels for both frames and
// count 27 different frames among the 28.
TEST_F(FrameJpegTest, Frame27IsFrame17ByteForByte) {
    EXPECT_EQ(Bytes(frames[27].begin(), frames[27].end()),
              Bytes(frames[17].begin(), frames[17].end()));
}

}  // namespace
