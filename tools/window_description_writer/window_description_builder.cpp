#include "window_description_builder.hpp"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "description/stream_layout.hpp"

namespace {

// Control number of holder Image(i + 1).
constexpr std::array<std::uint8_t, kFrameCount> kHolderControl{
    29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 18, 17, 19, 16,
    15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,
};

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
        u8(kEndMark);
        patchU32(start, static_cast<std::uint32_t>(out_.size() - start));
    }

    void patchU32(std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return out_.size(); }
    // Drops everything written from `at` on.
    void truncate(std::size_t at) { out_.resize(at); }

private:
    void le(std::uint32_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t>& out_;
};

// A fixed value is written at the width the layout gives it, or the stream would be laid out
// otherwise than the program reads it: checked in every build, NDEBUG or not.
void requireLayoutWidth(const PropertyRule& rule, std::size_t written) {
    if (rule.form != ValueForm::fixed || written == rule.bytes) return;
    std::fprintf(stderr,
                 "window description writer: property %d written as %zu bytes, the layout "
                 "gives %d\n",
                 rule.code, written, rule.bytes);
    std::abort();
}

// Writes a block's properties in the order of its rules: each code, then its value as
// writeValue(rule) writes it. writeValue returns false for a code the block leaves out, which
// no required one may be.
template <typename WriteValue>
void writeProperties(Writer& w, std::span<const PropertyRule> rules, WriteValue&& writeValue) {
    for (const PropertyRule& rule : rules) {
        const std::size_t at = w.size();
        w.u8(rule.code);
        if (!writeValue(rule)) {
            assert(!rule.required);
            w.truncate(at);
            continue;
        }
        requireLayoutWidth(rule, w.size() - at - 1);
    }
}

void writeWindowBlock(Writer& w) {
    const auto start = w.beginBlock(kWindowControl, kWindowName, kWindowKind);
    writeProperties(w, kWindowRules, [&](const PropertyRule& rule) {
        switch (rule.code) {
            case kCaptionCode:
                w.text(kCaption);
                break;
            case kClientAreaCode:  // left, top, width, height
                for (std::int32_t v : {45, 435, 9645, 7260}) w.i32(v);
                break;
            case 25:
                w.i16(3);
                break;
            case 34:
                w.u8(1);
                break;
            case 35:
                w.i32(-1);
                break;
            case 36:
                w.text("Form1");
                break;
            case 70:
                w.u8(2);
                break;
            default:
                w.zeros(rule.bytes);
                break;
        }
        return true;
    });
    w.endBlock(start);
}

void writeDrawingAreaBlock(Writer& w) {
    const auto start = w.beginBlock(kDrawingAreaControl, kDrawingAreaName, kDrawingAreaKind);
    writeProperties(w, kDrawingAreaRules, [&](const PropertyRule& rule) {
        switch (rule.code) {
            case kAreaRectangleCode:  // left, top, width, height
                for (std::int16_t v : {0, 0, 9645, 11520}) w.i16(v);
                break;
            case 18:
                w.i16(0);
                break;
            case kScaleCode:
                w.i16(kScaleGiven);
                w.f32(0.0f);
                w.f32(0.0f);
                w.f32(kScaleWidth);
                w.f32(kScaleHeight);
                break;
            case 50:
                w.u8(1);
                break;
            default:
                w.zeros(rule.bytes);
                break;
        }
        return true;
    });
    w.endBlock(start);
}

// Holder Image(frame + 1) with its picture record; returns where the JPEG data begin.
std::size_t writeHolderBlock(Writer& w, std::size_t frame, const std::vector<std::uint8_t>& jpeg) {
    std::size_t jpegAt = 0;
    const std::size_t number = frame + 1;
    const std::string name = std::string(kHolderNamePrefix) + std::to_string(number);
    const auto start = w.beginBlock(kHolderControl[frame], name, kHolderKind);
    writeProperties(w, kHolderRules, [&](const PropertyRule& rule) {
        switch (rule.code) {
            case kPictureCode:
                w.u32(static_cast<std::uint32_t>(jpeg.size() + 8));
                for (std::uint8_t c : kPictureTag) w.u8(c);
                w.u32(static_cast<std::uint32_t>(jpeg.size()));
                jpegAt = w.size();
                w.bytes(jpeg);
                return true;
            case kHolderRectangleCode: {  // the frame's size at the top-left corner
                const auto width = static_cast<std::int16_t>(kFramePixelsWide * kUnitsPerPixel);
                const auto height = static_cast<std::int16_t>(kFramePixelsHigh * kUnitsPerPixel);
                for (std::int16_t v : {std::int16_t{0}, std::int16_t{0}, width, height}) w.i16(v);
                return true;
            }
            case kHiddenCode:
                w.u8(0);
                return true;
            case 7:
                w.u8(0);
                return number <= 10;
            case 12:
                w.u8(1);
                return number <= 10;
            case 24:
                w.u8(1);
                return number <= 2;
            default:
                return false;
        }
    });
    w.endBlock(start);
    return jpegAt;
}

}  // namespace

std::vector<std::uint8_t> buildWindowDescription(
    const std::array<std::vector<std::uint8_t>, kFrameCount>& jpegs, StreamPlaces* places) {
    std::vector<std::uint8_t> out;
    Writer w(out);
    for (std::uint8_t b : kSignature) w.u8(b);
    w.u8(kControlCount);
    w.guid(kDescriptionId);
    w.guid(kInterfaceId);
    w.guid(kWindowClassId);
    assert(w.size() == kSignature.size() + 1 + kIdentifierBytes);
    w.zeros(kZeroBytes);
    const std::size_t bodyLengthAt = w.size();
    w.u32(0);

    writeWindowBlock(w);
    w.u8(kLinkChildrenFollow);
    writeDrawingAreaBlock(w);
    w.u8(kLinkChildrenFollow);
    const std::size_t frameStore = w.size();

    // Ascending control numbers: control c belongs to the holder whose entry is c.
    for (std::uint8_t control = kFirstHolderControl; control <= kControlCount; ++control) {
        std::size_t frame = 0;
        while (kHolderControl[frame] != control) ++frame;
        const std::size_t jpegAt = writeHolderBlock(w, frame, jpegs[frame]);
        if (places != nullptr && control == kFirstHolderControl) {
            *places = {frameStore, jpegAt, jpegs[frame].size()};
        }
        w.u8(control < kControlCount ? kLinkNextBlock : kLinkListEnds);
    }
    w.u8(kLinkListEnds);  // the window's child list
    w.u8(kLinkDescriptionEnds);
    w.patchU32(bodyLengthAt, static_cast<std::uint32_t>(w.size() - bodyLengthAt));
    return out;
}
