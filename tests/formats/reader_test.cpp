// readWindowDescription on the embedded stream and on corrupted copies of it.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "stream_map.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the value low byte first. Access through at() throws when an offset is out of range, so a
// mistaken table entry fails the test and writes nothing outside the buffer.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The byte is widened before the shift, since shifting a promoted int by 24 could reach its
    // sign bit.
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{bytes.at(at + i)} << (8 * i);
    return v;
}

// Pairs the untouched stream and its map with a writable copy. Each test gets a new fixture, so
// edits to the copy don't reach other tests, and offsets from the map hold in the copy because
// both begin with the same bytes.
class ReaderTest : public ::testing::Test {
protected:
    // The expected offsets come from the map, so no test runs when the stream itself could not be
    // mapped.
    void SetUp() override { ASSERT_TRUE(map.problem.empty()) << map.problem; }

    std::span<const std::uint8_t> stream = embeddedWindowDescription();
    StreamMap map = mapStream(stream);
    Bytes copy{stream.begin(), stream.end()};
};

TEST_F(ReaderTest, ReadsTheWindowAndTheDrawingArea) {
    // Starts with text in it to show that a successful read clears the message.
    std::string error = "left over";
    const auto description = readWindowDescription(stream, error);
    ASSERT_TRUE(description) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(description->caption,
              "VELMORAN Quandelmirot         Use: SpaceBar . / , + - *  mouse , .      ESC to "
              "Quit");
    // Sizes are in fifteenths of a pixel, as the bounds tests further down show: 9645 / 15 = 643
    // and 7260 / 15 = 484 pixels.
    EXPECT_EQ(description->clientWidth, 9645);
    EXPECT_EQ(description->clientHeight, 7260);
    EXPECT_EQ(description->drawingArea.left, 0);
    EXPECT_EQ(description->drawingArea.top, 0);
    EXPECT_EQ(description->drawingArea.width, 9645);
    EXPECT_EQ(description->drawingArea.height, 11520);
    // Compared as bit patterns because 0.0f == -0.0f is true, so a plain comparison would miss a
    // changed sign bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(description->scaleLeft), 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(description->scaleTop), 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(description->scaleWidth), 0x416E1FF4u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(description->scaleHeight), 0x41EEC000u);
    EXPECT_EQ(description->scaleWidth, 14.882801055908203125f);
    EXPECT_EQ(description->scaleHeight, 29.84375f);
}

TEST_F(ReaderTest, FrameIGoesToHolderImageIPlusOne) {
    std::string error;
    const auto description = readWindowDescription(stream, error);
    ASSERT_TRUE(description) << error;
    for (std::size_t i = 0; i < 28; ++i) {
        const auto expected = map.block("Image" + std::to_string(i + 1)).jpeg;
        // Comparing addresses proves more than equal contents: the frames are views into the given
        // stream, so that stream has to outlive the description.
        EXPECT_EQ(description->frames[i].data(), expected.data()) << "frame " << i;
        EXPECT_EQ(description->frames[i].size(), expected.size()) << "frame " << i;
    }
    // The store lists these three as Image12, Image11, Image13.
    EXPECT_EQ(description->frames[10].data(), map.block("Image11").jpeg.data());
    EXPECT_EQ(description->frames[11].data(), map.block("Image12").jpeg.data());
    EXPECT_EQ(description->frames[12].data(), map.block("Image13").jpeg.data());
}

TEST_F(ReaderTest, HolderNamesNotBlockPlacesChooseTheFrames) {
    const auto& image3 = map.block("Image3");
    const auto& image4 = map.block("Image4");
    // Offset 5 is the digit after "Image". Both names are changed before the read, so the two
    // holders trade names and no duplicate arises.
    copy[image3.nameAt() + 5] = '4';
    copy[image4.nameAt() + 5] = '3';
    std::string error;
    const auto description = readWindowDescription(copy, error);
    ASSERT_TRUE(description) << error;
    // Only the names moved, so the JPEG bytes keep their offsets. The offset is measured in the
    // original stream and applied to the copy, which is the buffer the reader was given.
    EXPECT_EQ(description->frames[2].data(), copy.data() + (image4.jpeg.data() - stream.data()));
    EXPECT_EQ(description->frames[3].data(), copy.data() + (image3.jpeg.data() - stream.data()));
}

struct Expected {
    std::string context;  // the block or part named in the message
    // The message has to end in this number. Depending on the check, it is the damaged byte
    // itself, the start of the field holding it, or the place where the damage first shows.
    std::size_t offset;
};

struct Corruption {
    const char* name;
    // Damages the bytes in place and returns the message to expect. The map describes the intact
    // stream, so its offsets and lengths are the values from before the damage.
    std::function<Expected(Bytes&, const StreamMap&)> apply;
};

// Each entry breaks one rule and leaves earlier parts of the stream valid, so the reader has to
// get as far as the damage. Where two fields depend on each other, both are changed to reach the
// check behind them.
const Corruption kCorruptions[] = {
    {"empty stream",
     [](Bytes& b, const StreamMap&) -> Expected {
         b.clear();
         return {"header", 0};
     }},
    {"cut inside the header",
     [](Bytes& b, const StreamMap&) -> Expected {
         // Byte 60 lies within the zero bytes at 53 to 88, and the cut is reported at the start of
         // that field.
         b.resize(60);
         return {"header", 53};
     }},
    {"wrong signature",
     [](Bytes& b, const StreamMap&) -> Expected {
         // The signature is checked as a whole, so the offset is its start and not the changed
         // byte 2.
         b[2] = 0x32;
         return {"header", 0};
     }},
    {"control count 28",
     [](Bytes& b, const StreamMap&) -> Expected {
         b[4] = 28;
         return {"header", 4};
     }},
    {"a non-zero byte among the header's zero bytes",
     [](Bytes& b, const StreamMap&) -> Expected {
         // Unlike the signature, the zero bytes are reported one by one: the offset is the changed
         // byte, 73.
         b[53 + 20] = 0x01;
         return {"header", 53 + 20};
     }},
    {"body length one too large",
     [](Bytes& b, const StreamMap&) -> Expected {
         // The rest of the stream is intact, so the length field at 89 is the only thing left to
         // blame.
         putU32(b, 89, getU32(b, 89) + 1);
         return {"header", 89};
     }},
    {"a byte after link code 4",
     [](Bytes& b, const StreamMap&) -> Expected {
         // The stored body length no longer fits either, yet the message must name the surplus
         // byte at the end and not the length field in the header.
         b.push_back(0);
         return {"end of the body", b.size() - 1};
     }},
    {"cut before link code 4",
     [](Bytes& b, const StreamMap&) -> Expected {
         // Here too the body length is off by one, and the end of the body is still the part to
         // name. The offset is the new size, where the missing code should stand.
         b.pop_back();
         return {"end of the body", b.size()};
     }},
    {"link code 4 replaced",
     [](Bytes& b, const StreamMap&) -> Expected {
         b.back() = 5;
         return {"end of the body", b.size() - 1};
     }},
    {"link code 2 after the frame store replaced",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.closingAt] = 3;
         return {"end of the body", m.closingAt};
     }},
    {"window's block length past the end",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // A block length that reaches past the stream is reported at the length field itself,
         // before anything inside the block is relied on.
         putU32(b, m.blocks[0].start, 0x7FFFFFFF);
         return {"block MainForm", m.blocks[0].start};
     }},
    {"window's block length one short",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& w = m.blocks[0];
         // The last counted byte is now 246, which holds the value 2 of property 70, so no 255 is
         // found there.
         putU32(b, w.start, w.length - 1);
         return {"block MainForm", w.endMarkAt - 1};
     }},
    {"window's end mark",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[0].endMarkAt] = 0;
         return {"block MainForm", m.blocks[0].endMarkAt};
     }},
    {"window's control number",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // The control number is the byte right after the four-byte block length.
         b[m.blocks[0].start + 4] = 7;
         return {"block MainForm", m.blocks[0].start + 4};
     }},
    {"window's kind",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[0].kindAt()] = 12;
         return {"block MainForm", m.blocks[0].kindAt()};
     }},
    {"window's name",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // The message quotes the name as it stands in the stream, so the expected context carries
         // the changed letter.
         b[m.blocks[0].nameAt()] = 'N';
         return {"block NainForm", m.blocks[0].nameAt()};
     }},
    {"caption length past the end mark",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto at = m.blocks[0].codeAt(1);
         // A length of 65535 can't fit in a block of 155 bytes. The offset is the start of the
         // text, behind the code byte and the two length bytes.
         b[at + 1] = 0xFF;
         b[at + 2] = 0xFF;
         return {"block MainForm", at + 3};
     }},
    {"unknown property code in the window's block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[0].codeAt(25)] = 99;
         return {"block MainForm", m.blocks[0].codeAt(25)};
     }},
    {"window's properties out of order",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // The changed byte is itself accepted, because 38 is a known code that may follow 25. The
         // fault shows only at the next property, so the offset is that of code 34.
         b[m.blocks[0].codeAt(67)] = 38;  // a one-byte value like 67's, but listed after 34
         return {"block MainForm", m.blocks[0].codeAt(34)};
     }},
    {"link code after the window's block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Link codes stand outside the blocks, hence the context "after block".
         b[m.blocks[0].linkAt] = 3;
         return {"after block MainForm", m.blocks[0].linkAt};
     }},
    {"drawing area's end mark",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[1].endMarkAt] = 0xFE;
         return {"block Picture1", m.blocks[1].endMarkAt};
     }},
    {"drawing area's control number",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[1].start + 4] = 0;
         return {"block Picture1", m.blocks[1].start + 4};
     }},
    {"drawing area's kind",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // 13 is valid as the window's kind, so this shows that the kind is checked against the
         // block's role and not against a list of known kinds.
         b[m.blocks[1].kindAt()] = 13;
         return {"block Picture1", m.blocks[1].kindAt()};
     }},
    {"unknown code in the drawing area's block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[1].codeAt(26)] = 27;
         return {"block Picture1", m.blocks[1].codeAt(26)};
     }},
    {"scale mode not 0",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // The mode is the two-byte value right after the code, and this is its low byte.
         b[m.blocks[1].codeAt(26) + 1] = 1;
         return {"block Picture1", m.blocks[1].codeAt(26) + 1};
     }},
    {"link code after the drawing area's block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.blocks[1].linkAt] = 2;
         return {"after block Picture1", m.blocks[1].linkAt};
     }},
    {"holder's end mark",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.block("Image7").endMarkAt] = 0;
         return {"block Image7", m.block("Image7").endMarkAt};
     }},
    {"R is D + 9",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image12");
         // Only the record length changes, so it no longer equals the data length plus 8. The
         // mismatch is reported at the record length, not at the data length.
         putU32(b, h.recordAt, h.recordLength + 1);
         return {"block Image12", h.recordAt};
     }},
    {"wrong tag",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image3");
         // The tag is the four bytes after the record length. Its second byte is changed, but the
         // offset is the tag's start.
         b[h.recordAt + 5] = 'u';
         return {"block Image3", h.recordAt + 4};
     }},
    {"JPEG data past the end mark",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image20");
         // Both lengths grow by 100 so that the record length still equals the data length plus 8.
         // Otherwise that check would fire before the one on the data's extent.
         putU32(b, h.recordAt, h.recordLength + 100);
         putU32(b, h.recordAt + 8, h.dataLength + 100);
         return {"block Image20", h.recordAt + 12};
     }},
    {"JPEG data one short",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image20");
         // Both lengths shrink together for the same reason. The last JPEG byte is then left over
         // and gets read as a property code, which is where the message points.
         putU32(b, h.recordAt, h.recordLength - 1);
         putU32(b, h.recordAt + 8, h.dataLength - 1);
         return {"block Image20", h.recordAt + 12 + h.dataLength - 1};
     }},
    {"duplicate holder",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Image6's block comes first, so the renamed Image5 is the second Image6.
         b[m.block("Image5").nameAt() + 5] = '6';
         return {"block Image6", m.block("Image5").nameAt()};
     }},
    {"holder named Image0",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.block("Image1").nameAt() + 5] = '0';
         return {"block Image0", m.block("Image1").nameAt()};
     }},
    {"holder named Image29",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Offset 6 is the second digit, turning 28 into 29, one past the last frame.
         b[m.block("Image28").nameAt() + 6] = '9';
         return {"block Image29", m.block("Image28").nameAt()};
     }},
    {"holder named ImageX",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.block("Image9").nameAt() + 5] = 'X';
         return {"block ImageX", m.block("Image9").nameAt()};
     }},
    {"holder's kind",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // 0 is the drawing area's kind, again a valid value in the wrong place.
         b[m.block("Image10").kindAt()] = 0;
         return {"block Image10", m.block("Image10").kindAt()};
     }},
    {"holder's control number",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Image28 has control number 2. The value 3 belongs to the next holder, so the numbers
         // have to follow the order of the blocks.
         b[m.block("Image28").start + 4] = 3;
         return {"block Image28", m.block("Image28").start + 4};
     }},
    {"unknown property code in a holder",
     [](Bytes& b, const StreamMap& m) -> Expected {
         b[m.block("Image15").codeAt(8)] = 9;
         return {"block Image15", m.block("Image15").codeAt(8)};
     }},
    {"holder's code 8 left outside its block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image14");
         // Image14 has neither code 12 nor code 24, so code 8 is its last property. With two bytes
         // fewer, the block's last counted byte is that code byte, found where the end mark 255 is
         // due.
         putU32(b, h.start, h.length - 2);
         return {"block Image14", h.codeAt(8)};
     }},
    {"holder's block length past the end",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // In 32-bit arithmetic, start plus this length would wrap round to start - 16 and seem to
         // fit, so the reader's bound check has to withstand the overflow.
         putU32(b, m.block("Image2").start, 0xFFFFFFF0);
         return {"block Image2", m.block("Image2").start};
     }},
    {"holder's name length past its block",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image22");
         // With an unreadable name the message falls back on the holder's place in the list:
         // controls start at 2, so control 8 is the seventh holder.
         b[h.start + 5] = 0xFF;
         b[h.start + 6] = 0xFF;
         return {"holder block 7 of 28", h.start + 5};  // control number 8
     }},
    {"cut inside a JPEG",
     [](Bytes& b, const StreamMap& m) -> Expected {
         const auto& h = m.block("Image5");
         // The cut falls 100 bytes into the JPEG data, but the block length already exceeds what
         // is left, so the block's start is reported and not the data.
         b.resize(h.recordAt + 12 + 100);
         return {"block Image5", h.start};
     }},
    {"list ends after the first holder",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Image28 is the first holder in the stream and carries link code 3. The value 2 ends the
         // list with 27 holders still due.
         b[m.block("Image28").linkAt] = 2;
         return {"after block Image28", m.block("Image28").linkAt};
     }},
    {"list goes on after the last holder",
     [](Bytes& b, const StreamMap& m) -> Expected {
         // Image1 is the last holder, so a code announcing another one is refused at the link
         // itself.
         b[m.block("Image1").linkAt] = 3;
         return {"after block Image1", m.block("Image1").linkAt};
     }},
};

TEST_F(ReaderTest, CorruptedCopiesGiveAnErrorNamingBlockAndOffset) {
    for (const Corruption& c : kCorruptions) {
        SCOPED_TRACE(c.name);
        Bytes bytes(stream.begin(), stream.end());
        // The changes go to a fresh copy, while the map still describes the intact stream. The
        // call has to come before the read, since it both makes the damage and works out the
        // expected message.
        const Expected expected = c.apply(bytes, map);
        std::string error;
        const auto description = readWindowDescription(bytes, error);
        EXPECT_FALSE(description);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The context has to open the message, with the colon right behind it, so a block
        // mentioned later in the text doesn't count.
        EXPECT_EQ(error.rfind(expected.context + ": ", 0), 0u) << error;
        const std::string at = " at offset " + std::to_string(expected.offset);
        // The size is compared first because the subtraction is unsigned and would wrap for a
        // short message. Matching up to the very end keeps offset 9 from passing for 93.
        EXPECT_TRUE(error.size() >= at.size() &&
                    error.compare(error.size() - at.size(), at.size(), at) == 0)
            << error << "\n  expected to end with:" << at;
    }
}

// Sizes and the coordinate scale, which the window and the pointer's X and Y are computed from.
struct ValueCase {
    const char* name;
    const char* block;
    std::uint8_t code;
    std::size_t field;  // offset of the field from the property's code byte
    std::size_t width;  // bytes
    // Given as a bit pattern so that one table serves integers and floats. Only the low width
    // bytes are written.
    std::uint32_t value;
};

// Code 53 holds left, top, width and height in four bytes each. Counted from the code byte they
// stand at 1, 5, 9 and 13.
constexpr std::size_t kClientWidth = 9, kClientHeight = 13;  // code 53
// The same four fields in two bytes each stand at 1, 3, 5 and 7.
constexpr std::size_t kAreaWidth = 5, kAreaHeight = 7;       // code 5
// The two-byte mode comes first, so the four floats stand at 3, 7, 11 and 15.
constexpr std::size_t kScaleLeft = 3, kScaleTop = 7;         // code 26
constexpr std::size_t kScaleWidth = 11, kScaleHeight = 15;   // code 26
constexpr std::uint32_t kNaN = 0x7FC00000, kInfinity = 0x7F800000;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint32_t bits(std::int32_t i) { return static_cast<std::uint32_t>(i); }

// Overwrites one field, low byte first. The offset is looked up in the map of the intact stream,
// which stays valid because the stream's length doesn't change.
void patch(Bytes& bytes, const StreamMap& map, const ValueCase& c) {
    const std::size_t at = map.block(c.block).codeAt(c.code) + c.field;
    for (std::size_t i = 0; i < c.width; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(c.value >> (8 * i));
}

TEST_F(ReaderTest, SizesAndScaleTheProgramComputesWithAreBounded) {
    // Window sizes may run from 15 to 16384 * 15 = 245760. The drawing area's are signed 16-bit,
    // so 0xFFFF is -1 and 0x8000 is -32768. Scale sizes must be finite and above zero, and left
    // and top merely finite. NaN has its own rows because every ordering comparison with it is
    // false, so a test for "not above zero" written as <= 0 would let it through.
    const ValueCase cases[] = {
        {"client area width 0", "MainForm", 53, kClientWidth, 4, 0},
        {"client area width negative", "MainForm", 53, kClientWidth, 4, bits(-9645)},
        {"client area width most negative", "MainForm", 53, kClientWidth, 4, 0x80000000},
        {"client area height under a pixel", "MainForm", 53, kClientHeight, 4, 14},
        {"client area height past 16384 pixels", "MainForm", 53, kClientHeight, 4, 16384 * 15 + 1},
        {"client area height largest positive", "MainForm", 53, kClientHeight, 4, 0x7FFFFFFF},
        {"drawing area width 0", "Picture1", 5, kAreaWidth, 2, 0},
        {"drawing area width under a pixel", "Picture1", 5, kAreaWidth, 2, 14},
        {"drawing area height -1", "Picture1", 5, kAreaHeight, 2, 0xFFFF},
        {"drawing area height most negative", "Picture1", 5, kAreaHeight, 2, 0x8000},
        {"scale width 0", "Picture1", 26, kScaleWidth, 4, 0},
        {"scale width -0", "Picture1", 26, kScaleWidth, 4, 0x80000000},
        {"scale width negative", "Picture1", 26, kScaleWidth, 4, bits(-14.88f)},
        {"scale width NaN", "Picture1", 26, kScaleWidth, 4, kNaN},
        {"scale height infinite", "Picture1", 26, kScaleHeight, 4, kInfinity},
        {"scale height NaN with the sign set", "Picture1", 26, kScaleHeight, 4, 0xFFC00000},
        {"scale left NaN", "Picture1", 26, kScaleLeft, 4, kNaN},
        {"scale top minus infinity", "Picture1", 26, kScaleTop, 4, 0xFF800000},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(stream.begin(), stream.end());
        patch(bytes, map, c);
        std::string error;
        EXPECT_FALSE(readWindowDescription(bytes, error));
        // The offset is the first byte of the offending field and not the property's code byte.
        const std::size_t at = map.block(c.block).codeAt(c.code) + c.field;
        EXPECT_EQ(error.rfind("block " + std::string(c.block) + ": ", 0), 0u) << error;
        const std::string ending = " at offset " + std::to_string(at);
        EXPECT_TRUE(error.size() >= ending.size() &&
                    error.compare(error.size() - ending.size(), ending.size(), ending) == 0)
            << error << "\n  expected to end with:" << ending;
    }
}

// The bounds themselves are accepted, and a scale away from the origin is taken as stored.
TEST_F(ReaderTest, SizesAndScaleAtTheirBoundsAreRead) {
    using Field = std::uint32_t (*)(const WindowDescription&);
    const Field clientWidth = [](const WindowDescription& d) { return bits(d.clientWidth); };
    const Field clientHeight = [](const WindowDescription& d) { return bits(d.clientHeight); };
    const Field areaWidth = [](const WindowDescription& d) {
        // The step through the unsigned 16-bit type prevents sign extension, so the result
        // compares directly with the two bytes that were written.
        return std::uint32_t{static_cast<std::uint16_t>(d.drawingArea.width)};
    };
    const Field areaHeight = [](const WindowDescription& d) {
        return std::uint32_t{static_cast<std::uint16_t>(d.drawingArea.height)};
    };
    const Field scaleLeft = [](const WindowDescription& d) { return bits(d.scaleLeft); };
    const Field scaleTop = [](const WindowDescription& d) { return bits(d.scaleTop); };
    const Field scaleWidth = [](const WindowDescription& d) { return bits(d.scaleWidth); };
    const Field scaleHeight = [](const WindowDescription& d) { return bits(d.scaleHeight); };
    // Each value lies on a bound or is an unusual one that must be kept: bit pattern 1 is the
    // smallest positive float and 0x7F7FFFFF the largest finite one. 0x7FFF is the largest size a
    // signed 16-bit field can hold.
    const std::pair<ValueCase, Field> cases[] = {
        {{"client area width one pixel", "MainForm", 53, kClientWidth, 4, 15}, clientWidth},
        {{"client area height 16384 pixels", "MainForm", 53, kClientHeight, 4, 16384 * 15},
         clientHeight},
        {{"drawing area width one pixel", "Picture1", 5, kAreaWidth, 2, 15}, areaWidth},
        {{"drawing area height largest", "Picture1", 5, kAreaHeight, 2, 0x7FFF}, areaHeight},
        {{"scale width smallest positive", "Picture1", 26, kScaleWidth, 4, 1}, scaleWidth},
        {{"scale height largest finite", "Picture1", 26, kScaleHeight, 4, 0x7F7FFFFF}, scaleHeight},
        {{"scale left negative", "Picture1", 26, kScaleLeft, 4, bits(-3.5f)}, scaleLeft},
        {{"scale top -0", "Picture1", 26, kScaleTop, 4, 0x80000000}, scaleTop},
    };
    for (const auto& [c, field] : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(stream.begin(), stream.end());
        patch(bytes, map, c);
        std::string error;
        const auto description = readWindowDescription(bytes, error);
        ASSERT_TRUE(description) << error;
        // Bit patterns are compared, so the -0 case fails if the sign is lost on the way.
        EXPECT_EQ(field(*description), c.value);
    }
}

// Every byte the layout fixes, outside the JPEG data and the values left open, changes the
// verdict when flipped.
TEST_F(ReaderTest, FlippingAnyFixedByteGivesAnError) {
    // Guards against an empty or short list, with which the loop would pass without testing much.
    // The bound is 30 bytes for each of the 28 holders.
    ASSERT_GT(map.checked.size(), 28u * 30);
    for (std::size_t at : map.checked) {
        // Inverting all eight bits always changes the byte, and doing it again below restores it,
        // so each round tests exactly one wrong byte without copying the stream.
        copy[at] ^= 0xFF;
        std::string error;
        const auto description = readWindowDescription(copy, error);
        EXPECT_FALSE(description) << "byte at offset " << at;
        EXPECT_NE(error.find(" at offset "), std::string::npos) << error;
        copy[at] ^= 0xFF;
    }
}

// Cut anywhere in the structure, and at some places inside the JPEG data.
TEST_F(ReaderTest, EveryTruncationGivesAnError) {
    // A cut at offset n keeps the n bytes before it, so each checked byte is in turn the first one
    // missing.
    std::vector<std::size_t> cuts = map.checked;
    // Steps of 997 also place cuts inside the JPEG data, which the checked offsets leave out,
    // without trying every byte there. The first step gives the empty stream.
    for (std::size_t at = 0; at < stream.size(); at += 997) cuts.push_back(at);
    for (std::size_t cut : cuts) {
        std::string error;
        const auto description = readWindowDescription(stream.first(cut), error);
        EXPECT_FALSE(description) << "cut at " << cut;
        EXPECT_NE(error.find(" at offset "), std::string::npos) << error;
    }
}

}  // namespace
