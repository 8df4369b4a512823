#include "description/window_description.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "description/block_grammar.hpp"
#include "description/byte_cursor.hpp"
#include "description/stream_layout.hpp"

namespace {

// The window is made and the pointer's X and Y are worked out in whole pixels, dividing by the
// drawing area's size: anything under one pixel would divide by zero. 16384 pixels lies far
// beyond any screen and keeps a bad value from asking the window system for a huge window.
constexpr std::int32_t kMinSize = kUnitsPerPixel;
constexpr std::int32_t kMaxSize = 16384 * kUnitsPerPixel;

// The window's and the drawing area's blocks carry fixed names.
bool requireName(Block& block, std::string_view name) {
    if (block.head.name == name) return true;
    return block.rest.fail("expected the name " + std::string(name), block.head.start + 7);
}

// Requires a size read at `at` to span at least one pixel and at most kMaxSize.
bool checkSize(ByteCursor& cursor, std::int32_t size, std::string_view what, std::size_t at) {
    if (size >= kMinSize && size <= kMaxSize) return true;
    return cursor.fail(std::string(what) + " " + std::to_string(size) + " is out of range (" +
                           std::to_string(kMinSize) + " to " + std::to_string(kMaxSize) + ")",
                       at);
}

bool readSize(ByteCursor& cursor, std::int32_t& size, std::string_view what) {
    const std::size_t at = cursor.offset();
    return cursor.i32(size, what) && checkSize(cursor, size, what, at);
}

bool readSize(ByteCursor& cursor, std::int16_t& size, std::string_view what) {
    const std::size_t at = cursor.offset();
    return cursor.i16(size, what) && checkSize(cursor, size, what, at);
}

// The pointer's X and Y are worked out from the scale for every motion, its left or top edge plus
// the pixels from the drawing area's corner times the extent over the area's size: edges and
// extents must be finite, or NaN or infinity would reach the handlers, and the extents positive,
// so that X grows to the right and Y downward as the handlers take them.
bool readScaleEdge(ByteCursor& cursor, float& value, std::string_view what) {
    const std::size_t at = cursor.offset();
    if (!cursor.f32(value, what)) return false;
    if (std::isfinite(value)) return true;
    return cursor.fail(std::string(what) + " " + std::to_string(value) + " is not a finite number",
                       at);
}

bool readScaleExtent(ByteCursor& cursor, float& value, std::string_view what) {
    const std::size_t at = cursor.offset();
    if (!cursor.f32(value, what)) return false;
    if (std::isfinite(value) && value > 0) return true;
    return cursor.fail(
        std::string(what) + " " + std::to_string(value) + " is not a positive finite number", at);
}

bool readHeader(ByteCursor& stream, std::uint32_t& bodyLength) {
    ByteCursor cursor = stream.named("header");
    std::span<const std::uint8_t> signature;
    if (!cursor.bytes(kSignature.size(), signature, "signature")) return false;
    if (!std::equal(signature.begin(), signature.end(), kSignature.begin())) {
        return cursor.fail("expected the signature FF CC 31 00", 0);
    }
    if (!cursor.expectU8(kControlCount, "number of controls") ||
        !cursor.skip(kIdentifierBytes, "identifiers")) {
        return false;
    }
    const std::size_t zerosAt = cursor.offset();
    std::span<const std::uint8_t> zeros;
    if (!cursor.bytes(kZeroBytes, zeros, "zero bytes")) return false;
    const auto nonZero = std::find_if(zeros.begin(), zeros.end(), [](auto b) { return b != 0; });
    if (nonZero != zeros.end()) {
        return cursor.fail("expected " + std::to_string(kZeroBytes) + " zero bytes, found " +
                               std::to_string(*nonZero),
                           zerosAt + static_cast<std::size_t>(nonZero - zeros.begin()));
    }
    return cursor.u32(bodyLength, "body length") && stream.moveTo(cursor);
}

bool readWindowBlock(ByteCursor& cursor, WindowDescription& out) {
    auto block = readBlockHead(cursor, "window's block", kWindowControl, kWindowKind);
    if (!block || !requireName(*block, kWindowName)) return false;
    return readProperties(
        cursor, *block, kWindowRules, [&](ByteCursor& in, const PropertyRule& rule) {
            switch (rule.code) {
                case kCaptionCode:
                    return readText(in, out.caption, "caption");
                case kClientAreaCode: {
                    std::int32_t left = 0, top = 0;
                    return in.i32(left, "client area left") && in.i32(top, "client area top") &&
                           readSize(in, out.clientWidth, "client area width") &&
                           readSize(in, out.clientHeight, "client area height");
                }
                default:
                    return skipValue(in, rule);
            }
        });
}

bool readDrawingAreaBlock(ByteCursor& cursor, WindowDescription& out) {
    auto block =
        readBlockHead(cursor, "drawing area's block", kDrawingAreaControl, kDrawingAreaKind);
    if (!block || !requireName(*block, kDrawingAreaName)) return false;
    auto& area = out.drawingArea;
    return readProperties(
        cursor, *block, kDrawingAreaRules, [&](ByteCursor& in, const PropertyRule& rule) {
            switch (rule.code) {
                case kAreaRectangleCode:
                    return in.i16(area.left, "rectangle left") &&
                           in.i16(area.top, "rectangle top") &&
                           readSize(in, area.width, "rectangle width") &&
                           readSize(in, area.height, "rectangle height");
                case kScaleCode: {
                    const std::size_t at = in.offset();
                    std::int16_t mode = -1;
                    if (!in.i16(mode, "scale mode")) return false;
                    if (mode != kScaleGiven) {
                        return in.fail("expected scale mode 0, found " + std::to_string(mode), at);
                    }
                    return readScaleEdge(in, out.scaleLeft, "scale left") &&
                           readScaleEdge(in, out.scaleTop, "scale top") &&
                           readScaleExtent(in, out.scaleWidth, "scale width") &&
                           readScaleExtent(in, out.scaleHeight, "scale height");
                }
                default:
                    return skipValue(in, rule);
            }
        });
}

}  // namespace

std::optional<WindowDescription> readWindowDescription(std::span<const std::uint8_t> bytes,
                                                       std::string& error) {
    error.clear();
    ByteCursor cursor(bytes, error);
    WindowDescription out{};
    std::uint32_t bodyLength = 0;
    if (!readHeader(cursor, bodyLength)) return std::nullopt;
    const std::size_t bodyStart = cursor.offset() - 4;  // the body length counts itself

    if (!readWindowBlock(cursor, out) ||
        !readLinkCode(cursor, kLinkChildrenFollow, "after block MainForm") ||
        !readDrawingAreaBlock(cursor, out) ||
        !readLinkCode(cursor, kLinkChildrenFollow, "after block Picture1")) {
        return std::nullopt;
    }
    auto frames = readFrameStore(cursor);
    if (!frames) return std::nullopt;
    out.frames = *frames;
    if (!readLinkCode(cursor, kLinkListEnds, "end of the body") ||
        !readLinkCode(cursor, kLinkDescriptionEnds, "end of the body")) {
        return std::nullopt;
    }

    if (cursor.offset() - bodyStart != bodyLength) {
        cursor.named("header").fail("body length " + std::to_string(bodyLength) +
                                        " disagrees with the body, " +
                                        std::to_string(cursor.offset() - bodyStart) + " bytes",
                                    bodyStart);
        return std::nullopt;
    }
    if (cursor.remaining() != 0) {
        cursor.named("end of the body").fail("unexpected bytes after link code 4", cursor.offset());
        return std::nullopt;
    }
    return out;
}
