#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sequence/frame_sequence.hpp"

// The layout of the window description, for the program's reader and the build's writer alike.
// Numbers are little-endian. Sizes and places are in units of 1/1440 inch.
//
// The stream: header, the window's block, link code 1, the drawing area's block, link code 1,
// the frame store (the holders' blocks, each followed by link code 3, the last by 2), link code 2
// and link code 4.

// Header: the signature, the number of controls, three 16-byte identifiers, zero bytes and the
// body length, which counts itself and everything after it.
inline constexpr std::array<std::uint8_t, 4> kSignature{0xFF, 0xCC, 0x31, 0x00};
inline constexpr std::uint8_t kControlCount = kFrameCount + 1;  // the drawing area and the holders
inline constexpr std::size_t kIdentifierBytes = 3 * 16;
inline constexpr std::size_t kZeroBytes = 36;

// 15 units make one pixel at 96 pixels per inch.
inline constexpr std::int32_t kUnitsPerPixel = 15;

// A block: length L (4 bytes, counting the whole block), control number, name length N
// (2 bytes), the name, a 0 byte, the kind, the properties (each a code and its value) and the
// end mark.
inline constexpr std::uint8_t kEndMark = 255;

inline constexpr std::uint8_t kWindowControl = 0;
inline constexpr std::uint8_t kWindowKind = 13;
inline constexpr std::string_view kWindowName = "MainForm";

inline constexpr std::uint8_t kDrawingAreaControl = 1;
inline constexpr std::uint8_t kDrawingAreaKind = 0;
inline constexpr std::string_view kDrawingAreaName = "Picture1";

// The frame holders: controls 2 to kControlCount in turn, named Image1 to Image28 in any order;
// holder Image(i + 1) carries frame i.
inline constexpr std::uint8_t kFirstHolderControl = 2;
inline constexpr std::uint8_t kHolderKind = 24;
inline constexpr std::string_view kHolderNamePrefix = "Image";

// Link codes, each one byte after a block or a list.
inline constexpr std::uint8_t kLinkChildrenFollow = 1;
inline constexpr std::uint8_t kLinkListEnds = 2;
inline constexpr std::uint8_t kLinkNextBlock = 3;
inline constexpr std::uint8_t kLinkDescriptionEnds = 4;

// The property codes whose values the program uses or the layout fixes:
// the window's caption, a text;
inline constexpr std::uint8_t kCaptionCode = 1;
// the window's client area: left, top, width and height, 4 bytes each;
inline constexpr std::uint8_t kClientAreaCode = 53;
// the drawing area's rectangle: left, top, width and height, 2 bytes each;
inline constexpr std::uint8_t kAreaRectangleCode = 5;
// the drawing area's coordinate scale: the mode (2 bytes), then its left and top edges and its
// extents across and down as 4-byte floats;
inline constexpr std::uint8_t kScaleCode = 26;
// a holder's picture record, its rectangle (as code 5) and whether it is hidden.
inline constexpr std::uint8_t kPictureCode = 2;
inline constexpr std::uint8_t kHolderRectangleCode = 3;
inline constexpr std::uint8_t kHiddenCode = 8;

// Scale mode 0: the four numbers that follow define the scale.
inline constexpr std::int16_t kScaleGiven = 0;

// A picture record: R (4 bytes, D + 8), this tag, D (4 bytes) and D bytes of JPEG data.
inline constexpr std::array<std::uint8_t, 4> kPictureTag{0x6C, 0x74, 0x00, 0x00};  // "lt" 0 0

// How a property's value gives its width.
enum class ValueForm : std::uint8_t {
    fixed,          // the rule's `bytes`
    text,           // a 2-byte length T, T bytes and a 0 byte that T does not count
    pictureRecord,  // R (4 bytes) and the R bytes it counts: the tag, D and the JPEG data
};

// One property code a kind of block may carry, and the width of its value.
struct PropertyRule {
    std::uint8_t code;
    bool required;
    ValueForm form;
    std::uint8_t bytes;  // a fixed value's width; 0 for the others, which carry their lengths
};

// The codes each kind of block may carry, in the order it lists them, with their values' widths:
// the reader passes over a value by them and the writer writes each at its width.
inline constexpr std::array<PropertyRule, 13> kWindowRules{{
    {kCaptionCode, true, ValueForm::text, 0},
    {25, false, ValueForm::fixed, 2},
    {67, false, ValueForm::fixed, 1},
    {34, false, ValueForm::fixed, 1},
    {35, false, ValueForm::fixed, 4},
    {36, false, ValueForm::text, 0},
    {38, false, ValueForm::fixed, 1},
    {39, false, ValueForm::fixed, 1},
    {40, false, ValueForm::fixed, 1},
    {50, false, ValueForm::fixed, 1},
    {kClientAreaCode, true, ValueForm::fixed, 16},
    {62, false, ValueForm::fixed, 1},
    {70, false, ValueForm::fixed, 1},
}};

inline constexpr std::array<PropertyRule, 5> kDrawingAreaRules{{
    {kAreaRectangleCode, true, ValueForm::fixed, 8},
    {18, false, ValueForm::fixed, 2},
    {kScaleCode, true, ValueForm::fixed, 18},
    {67, false, ValueForm::fixed, 1},
    {50, false, ValueForm::fixed, 1},
}};

inline constexpr std::array<PropertyRule, 6> kHolderRules{{
    {kPictureCode, true, ValueForm::pictureRecord, 0},
    {kHolderRectangleCode, true, ValueForm::fixed, 8},
    {7, false, ValueForm::fixed, 1},
    {kHiddenCode, true, ValueForm::fixed, 1},
    {12, false, ValueForm::fixed, 1},
    {24, false, ValueForm::fixed, 1},
}};

// Every fixed value has a width, and only a fixed value has one.
constexpr bool widthsGiven(std::span<const PropertyRule> rules) {
    for (const PropertyRule& rule : rules) {
        if ((rule.form == ValueForm::fixed) != (rule.bytes > 0)) return false;
    }
    return true;
}
static_assert(widthsGiven(kWindowRules) && widthsGiven(kDrawingAreaRules) &&
              widthsGiven(kHolderRules));
