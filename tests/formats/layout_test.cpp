// The embedded window description, field by field against the layout.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/embedded_window_description.hpp"
#include "stream_map.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low width bytes of each value, lowest first: 11520 in two bytes is 00 2D, and -1 in
// four bytes is FF FF FF FF. The conversion to unsigned comes before the shift, so negative values
// give their two's complement bytes.
Bytes le(std::initializer_list<long long> values, int width) {
    Bytes out;
    for (long long v : values) {
        for (int i = 0; i < width; ++i) {
            out.push_back(static_cast<std::uint8_t>(static_cast<unsigned long long>(v) >> (8 * i)));
        }
    }
    return out;
}

// The two-byte length leaves out the closing zero: "Form1" becomes 05 00, its five characters,
// then 00, eight bytes in all.
Bytes text(const std::string& s) {
    Bytes out = le({static_cast<long long>(s.size())}, 2);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The caption as its pieces: the runs of spaces are easy to get wrong.
const std::string kCaption = std::string("VELMORAN") + std::string(1, ' ') + "Quandelmirot" +
                             std::string(9, ' ') + "Use: SpaceBar . / , + - *" +
                             std::string(2, ' ') + "mouse , ." + std::string(6, ' ') +
                             "ESC to Quit";

// The value holds the raw bytes after the code byte, including any length prefix and closing zero,
// so the comparison covers the encoding as well as the meaning.
struct ExpectedProperty {
    std::uint8_t code;
    Bytes value;
};

void expectProperties(const MappedBlock& block, const std::vector<ExpectedProperty>& expected) {
    // The size check protects the indexing below. It leaves only this helper, so the calling test
    // goes on with its remaining checks.
    ASSERT_EQ(block.properties.size(), expected.size()) << "block " << block.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("block " + block.name + ", property " + std::to_string(i));
        EXPECT_EQ(block.properties[i].code, expected[i].code);
        // The code is widened to int because a byte-sized integer would be printed as a character.
        EXPECT_EQ(block.properties[i].value, expected[i].value) << "code " << int{expected[i].code};
    }
}

void expectHead(const MappedBlock& block, std::uint8_t control, const std::string& name,
                std::uint8_t kind) {
    SCOPED_TRACE("block " + name);
    EXPECT_EQ(block.control, control);
    EXPECT_EQ(block.nameLength, name.size());
    EXPECT_EQ(block.name, name);
    EXPECT_EQ(block.zero, 0);
    EXPECT_EQ(block.kind, kind);
    // A block's length counts its own four bytes and the end mark, but not the link code that
    // follows. For the window, 93 + 155 - 1 puts the end mark at 247 and the link code at 248.
    EXPECT_EQ(block.endMarkAt, block.start + block.length - 1);
    EXPECT_EQ(block.endMark, 255);
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(map.problem.empty()) << map.problem; }

    // Declared before the map because members are initialised in declaration order and the map is
    // built from this span.
    std::span<const std::uint8_t> stream = embeddedWindowDescription();
    StreamMap map = mapStream(stream);
};

TEST_F(LayoutTest, Header) {
    const Bytes signature(stream.begin(), stream.begin() + 4);
    EXPECT_EQ(signature, (Bytes{0xFF, 0xCC, 0x31, 0x00}));
    // The control count matches the highest control number: 1 for the drawing area and 2 to 29 for
    // the 28 holders.
    EXPECT_EQ(stream[4], 29);

    // Three identifiers of the program's own choosing: set, and not one value thrice.
    const Bytes id1(stream.begin() + 5, stream.begin() + 21);
    const Bytes id2(stream.begin() + 21, stream.begin() + 37);
    const Bytes id3(stream.begin() + 37, stream.begin() + 53);
    for (const auto* id : {&id1, &id2, &id3}) {
        EXPECT_TRUE(std::any_of(id->begin(), id->end(), [](auto b) { return b != 0; }));
    }
    EXPECT_NE(id1, id2);
    EXPECT_NE(id2, id3);
    EXPECT_NE(id1, id3);

    EXPECT_TRUE(
        std::all_of(stream.begin() + 53, stream.begin() + 89, [](auto b) { return b == 0; }));
    // The body length is stored at offset 89 and counts from there, its own four bytes included,
    // so the first block begins at 93.
    EXPECT_EQ(map.bodyLength, stream.size() - 89);
}

TEST_F(LayoutTest, WindowBlock) {
    ASSERT_EQ(kCaption.size(), 83u);
    const MappedBlock& window = map.blocks.at(0);
    EXPECT_EQ(window.start, 93u);
    // The head takes 17 bytes (length 4, control 1, name length 2, name 8, zero 1, kind 1), the
    // properties 137 and the end mark 1: 155 in all.
    EXPECT_EQ(window.length, 155u);
    expectHead(window, 0, "MainForm", 13);
    // The list is compared in order, so it fixes the sequence of the codes too, and that sequence
    // is not ascending: 67 stands before 34.
    expectProperties(window, {
                                 {1, text(kCaption)},
                                 {25, le({3}, 2)},
                                 {67, {0}},
                                 {34, {1}},
                                 {35, le({-1}, 4)},
                                 {36, text("Form1")},
                                 {38, {0}},
                                 {39, {0}},
                                 {40, {0}},
                                 {50, {0}},
                                 {53, le({45, 435, 9645, 7260}, 4)},
                                 {62, {0}},
                                 {70, {2}},
                             });
    EXPECT_EQ(window.link, 1);
}

TEST_F(LayoutTest, DrawingAreaBlock) {
    const MappedBlock& area = map.blocks.at(1);
    // The window's start plus its length plus one link code: 249.
    EXPECT_EQ(area.start, 93u + 155 + 1);
    EXPECT_EQ(area.length, 53u);
    expectHead(area, 1, "Picture1", 0);
    // A two-byte mode, then left, top, width and height as four-byte floats, low byte first: F4 1F
    // 6E 41 is 0x416E1FF4, about 14.88, and 00 C0 EE 41 is 29.84375.
    const Bytes scale =
        concat({le({0}, 2), le({0, 0}, 4), {0xF4, 0x1F, 0x6E, 0x41}, {0x00, 0xC0, 0xEE, 0x41}});
    expectProperties(area, {
                               {5, le({0, 0, 9645, 11520}, 2)},
                               {18, le({0}, 2)},
                               {26, scale},
                               {67, {0}},
                               {50, {1}},
                           });
    EXPECT_EQ(area.link, 1);
}

struct Holder {
    int number;  // Image<number> carries frame number - 1
    // Equals 30 - number except for images 11, 12 and 13, which have 18, 17 and 19. The table is
    // therefore written out and not computed.
    int control;
};

// Frame table order: index i is Image(i + 1).
constexpr Holder kHolders[28] = {
    {1, 29},  {2, 28},  {3, 27},  {4, 26},  {5, 25},  {6, 24},  {7, 23},
    {8, 22},  {9, 21},  {10, 20}, {11, 18}, {12, 17}, {13, 19}, {14, 16},
    {15, 15}, {16, 14}, {17, 13}, {18, 12}, {19, 11}, {20, 10}, {21, 9},
    {22, 8},  {23, 7},  {24, 6},  {25, 5},  {26, 4},  {27, 3},  {28, 2},
};

TEST_F(LayoutTest, HolderBlocksStandInAscendingControlOrder) {
    ASSERT_EQ(map.blocks.size(), 2u + 28);
    std::vector<Holder> order(std::begin(kHolders), std::end(kHolders));
    std::sort(order.begin(), order.end(),
              [](const Holder& a, const Holder& b) { return a.control < b.control; });
    std::vector<std::string> names;
    // Blocks 0 and 1 are the window and the drawing area, so holders start at index 2. Control 2
    // comes first, which places controls 17 to 19 at indices 15 to 17 of this list.
    for (std::size_t j = 0; j < 28; ++j) names.push_back(map.blocks[2 + j].name);
    std::vector<std::string> expected;
    for (const auto& h : order) expected.push_back("Image" + std::to_string(h.number));
    EXPECT_EQ(names, expected);
    // The order the frame table states outright.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 15, names.begin() + 18),
              (std::vector<std::string>{"Image12", "Image11", "Image13"}));
}

TEST_F(LayoutTest, HolderBlocks) {
    for (const Holder& h : kHolders) {
        const std::string name = "Image" + std::to_string(h.number);
        SCOPED_TRACE(name);
        const MappedBlock& block = map.block(name);
        expectHead(block, static_cast<std::uint8_t>(h.control), name, 24);

        const std::uint32_t d = block.dataLength;
        EXPECT_EQ(block.jpeg.size(), d);
        // The record length counts the four tag bytes and the four bytes of the data length
        // besides the JPEG data itself.
        EXPECT_EQ(block.recordLength, d + 8);
        std::vector<ExpectedProperty> expected = {
            {2, concat({le({d + 8}, 4), {0x6C, 0x74, 0x00, 0x00}, le({d}, 4)})},
            {3, le({0, 0, 9600, 7200}, 2)},
        };
        std::size_t extra = 0;
        // Codes 7 and 12 occur only in images 1 to 10 and code 24 only in images 1 and 2. They are
        // pushed around code 8 in stream order, each adding a code byte and a value byte.
        if (h.number <= 10) {
            expected.push_back({7, {0}});
            extra += 4;
        }
        expected.push_back({8, {0}});
        if (h.number <= 10) expected.push_back({12, {1}});
        if (h.number <= 2) {
            expected.push_back({24, {1}});
            extra += 2;
        }
        expectProperties(block, expected);
        // The 34 bytes are 9 of head without the name, 13 for code 2 up to the JPEG data, 9 for
        // code 3, 2 for code 8 and 1 end mark. Image1 thus has d + 6 + 34 + 6 bytes.
        EXPECT_EQ(block.length, d + name.size() + 34 + extra);
        // Control 29 is Image1, the last holder in the stream. Link code 3 leads on to another
        // holder and 2 ends their list.
        EXPECT_EQ(block.link, h.control == 29 ? 2 : 3);
    }
}

TEST_F(LayoutTest, BodyEndsWithLinkCodesTwoAndFour) {
    EXPECT_EQ(map.closingAt, stream.size() - 2);
    EXPECT_EQ(stream[stream.size() - 2], 2);
    EXPECT_EQ(stream[stream.size() - 1], 4);
    EXPECT_EQ(map.end, stream.size());

    // Header, then each block with the link code after it, then the closing 2 and 4.
    std::size_t total = 93;
    // The added one is the link code. The last holder's own 2 is counted here, so the stream ends
    // in 2, 2, 4, of which only the final two bytes are added below.
    for (const auto& block : map.blocks) total += block.length + 1;
    EXPECT_EQ(stream.size(), total + 2);
}

}  // namespace
