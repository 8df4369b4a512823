#include "window_description_builder.hpp"

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

// Control number of holder Image(i + 1).
constexpr std::array<std::uint8_t, kFrameCount> kHolderControl{
    29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 18, 17, 19, 16,
    15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,
};

// The drawing area is control 1, the holders 2 to kControlCount.
constexpr std::uint8_t kControlCount = kFrameCount + 1;

constexpr std::string_view kCaption =
    "VELMORAN Quandelmirot         Use: SpaceBar . / , + - *  mouse , .      ESC to Quit";
static_assert(kCaption.size() == 83);

constexpr float kScaleWidth = 14.882801055908203125f;
constexpr float kScaleHeight = 29.84375f;
static_assert(std::bit_cast<std::uint32_t>(kScaleWidth) == 0x416E1FF4u);
static_assert(std::bit_cast<std::uint32_t>(kScaleHeight) == 0x41EEC000u);

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::array<std::uint8_t, 8> data4;
};

// {3C8E51A2-7F04-4B6D-9E21-58D0A4C7B31F}: this window description.
constexpr Guid kDescriptionId{
    0x3C8E51A2, 0x7F04, 0x4B6D, {0x9E, 0x21, 0x58, 0xD0, 0xA4, 0xC7, 0xB3, 0x1F}};
// {9A17E6C4-2D53-4F80-B6A9-0E4C73D1285B}: the window's programming interface.
constexpr Guid kInterfaceId{
    0x9A17E6C4, 0x2D53, 0x4F80, {0xB6, 0xA9, 0x0E, 0x4C, 0x73, 0xD1, 0x28, 0x5B}};
// {E5402B9D-61CA-4E37-8F15-A3B98C6D0F72}: the window class.
constexpr Guid kWindowClassId{
    0xE5402B9D, 0x61CA, 0x4E37, {0x8F, 0x15, 0xA3, 0xB9, 0x8C, 0x6D, 0x0F, 0x72}};

// Appends little-endian numbers and the pieces of blocks to a byte vector.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { le(v, 2); }
    void i16(std::int16_t v) { le(static_cast<std::uint16_t>(v), 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    void f32(float v) { le(std::bit_cast<std::uint32_t>(v), 4); }
    void bytes(const std::vector<std::uint8_t>& v) { out_.insert(out_.end(), v.begin(), v.end()); }
    void zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }

    void guid(const Guid& g) {
        u32(g.data1);
        u16(g.data2);
        u16(g.data3);
        out_.insert(out_.end(), g.data4.begin(), g.data4.end());
    }
    // 2-byte length, the characters, and a 0 byte the length does not count.
    void text(std::string_view s) {
        u16(static_cast<std::uint16_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
        u8(0);
    }

    // Writes the block head with a placeholder for L; returns the block's start for endBlock.
    std::size_t beginBlock(std::uint8_t control, std::string_view name, std::uint8_t kind) {
        const std::size_t start = out_.size();
        u32(0);
        u8(control);
        u16(static_cast<std::uint16_t>(name.size()));
        out_.insert(out_.end(), name.begin(), name.end());
        u8(0);
        u8(kind);
        return start;
    }
    // Writes the end mark and fills in L.
    void endBlock(std::size_t start) {
        u8(255);
        patchU32(start, static_cast<std::uint32_t>(out_.size() - start));
    }

    void patchU32(std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return out_.size(); }

private:
    void le(std::uint32_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t>& out_;
};

void writeWindowBlock(Writer& w) {
    const auto start = w.beginBlock(0, "MainForm", 13);
    w.u8(1);
    w.text(kCaption);
    w.u8(25);
    w.i16(3);
    w.u8(67);
    w.u8(0);
    w.u8(34);
    w.u8(1);
    w.u8(35);
    w.i32(-1);
    w.u8(36);
    w.text("Form1");
    for (std::uint8_t code : {38, 39, 40, 50}) {
        w.u8(code);
        w.u8(0);
    }
    w.u8(53);  // client area: left, top, width, height in 1/1440 inch
    for (std::int32_t v : {45, 435, 9645, 7260}) w.i32(v);
    w.u8(62);
    w.u8(0);
    w.u8(70);
    w.u8(2);
    w.endBlock(start);
}

void writeDrawingAreaBlock(Writer& w) {
    const auto start = w.beginBlock(1, "Picture1", 0);
    w.u8(5);  // left, top, width, height in 1/1440 inch
    for (std::int16_t v : {0, 0, 9645, 11520}) w.i16(v);
    w.u8(18);
    w.i16(0);
    w.u8(26);  // coordinate scale: 0 = given by the four numbers
    w.i16(0);
    w.f32(0.0f);
    w.f32(0.0f);
    w.f32(kScaleWidth);
    w.f32(kScaleHeight);
    w.u8(67);
    w.u8(0);
    w.u8(50);
    w.u8(1);
    w.endBlock(start);
}

// Holder Image(frame + 1) with its picture record.
void writeHolderBlock(Writer& w, std::size_t frame, const std::vector<std::uint8_t>& jpeg) {
    const std::size_t number = frame + 1;
    const auto start = w.beginBlock(kHolderControl[frame], "Image" + std::to_string(number), 24);
    w.u8(2);
    w.u32(static_cast<std::uint32_t>(jpeg.size() + 8));
    for (std::uint8_t c : {0x6C, 0x74, 0x00, 0x00}) w.u8(c);
    w.u32(static_cast<std::uint32_t>(jpeg.size()));
    w.bytes(jpeg);
    w.u8(3);  // 640 x 480 pixels at the top-left corner, in 1/1440 inch
    for (std::int16_t v : {0, 0, 9600, 7200}) w.i16(v);
    if (number <= 10) {
        w.u8(7);
        w.u8(0);
    }
    w.u8(8);  // hidden
    w.u8(0);
    if (number <= 10) {
        w.u8(12);
        w.u8(1);
    }
    if (number <= 2) {
        w.u8(24);
        w.u8(1);
    }
    w.endBlock(start);
}

}  // namespace

std::vector<std::uint8_t> buildWindowDescription(
    const std::array<std::vector<std::uint8_t>, kFrameCount>& jpegs) {
    std::vector<std::uint8_t> out;
    Writer w(out);
    for (std::uint8_t b : {0xFF, 0xCC, 0x31, 0x00}) w.u8(b);
    w.u8(kControlCount);  // controls: the drawing area and the holders
    w.guid(kDescriptionId);
    w.guid(kInterfaceId);
    w.guid(kWindowClassId);
    w.zeros(36);
    const std::size_t bodyLengthAt = w.size();
    w.u32(0);

    writeWindowBlock(w);
    w.u8(1);  // the window's children follow
    writeDrawingAreaBlock(w);
    w.u8(1);  // the drawing area's children follow

    // Ascending control numbers: control c belongs to the holder whose entry is c.
    for (std::uint8_t control = 2; control <= kControlCount; ++control) {
        std::size_t frame = 0;
        while (kHolderControl[frame] != control) ++frame;
        writeHolderBlock(w, frame, jpegs[frame]);
        w.u8(control < kControlCount ? 3 : 2);
    }
    w.u8(2);  // the window's child list ends
    w.u8(4);  // the description ends
    w.patchU32(bodyLengthAt, static_cast<std::uint32_t>(w.size() - bodyLengthAt));
    return out;
}
