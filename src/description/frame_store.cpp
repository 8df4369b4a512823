/*
 * Reads the frame holders' blocks in stream order and returns their JPEG data in the order of the
 * numbers in their names. The block grammar checks head, property order and end mark, and calls
 * back here for each property value. The results are views into the stream, not copies, so its
 * bytes must outlive them.
 */
#include "description/frame_store.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "description/block_grammar.hpp"
#include "description/stream_layout.hpp"

namespace {

// 1 to 28 for "Image1" to "Image28", 0 for any other name.
int holderNumber(std::string_view name) {
    if (!name.starts_with(kHolderNamePrefix)) return 0;
    const std::string_view digits = name.substr(kHolderNamePrefix.size());
    // One or two digits, no leading zero, no sign.
    if (digits.empty() || digits.size() > 2 || digits[0] < '1' || digits[0] > '9') return 0;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops without an error at the first character that is no digit, so the end must
    // be compared as well: "Image1x" yields 1 but leaves the x.
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
    return number <= kFrameCount ? number : 0;
}

// Reads the value of code 2: R, the tag "lt" 0 0, D and the D bytes of JPEG data.
bool readPictureRecord(ByteCursor& cursor, std::span<const std::uint8_t>& jpeg) {
    const std::size_t recordAt = cursor.offset();
    std::uint32_t recordLength = 0;
    if (!cursor.u32(recordLength, "record length R")) return false;
    const std::size_t tagAt = cursor.offset();
    std::span<const std::uint8_t> tag;
    if (!cursor.bytes(kPictureTag.size(), tag, "tag")) return false;
    if (!std::equal(tag.begin(), tag.end(), kPictureTag.begin())) {
        return cursor.fail("expected the tag 6C 74 00 00 (\"lt\" 0 0)", tagAt);
    }
    std::uint32_t dataLength = 0;
    if (!cursor.u32(dataLength, "data length D")) return false;
    // R also counts the 4-byte tag and the 4 bytes of D, so 1000 bytes of JPEG data need R = 1008.
    // In 32 bits the largest D would wrap to 7 and match a tiny R.
    if (std::uint64_t{recordLength} != std::uint64_t{dataLength} + 8) {
        return cursor.fail("record length R = " + std::to_string(recordLength) +
                               " is not D + 8 (D = " + std::to_string(dataLength) + ")",
                           recordAt);
    }
    return cursor.bytes(dataLength, jpeg, "JPEG data");
}

}  // namespace

std::optional<FrameJpegs> readFrameStore(ByteCursor& cursor) {
    constexpr auto kHolders = static_cast<std::size_t>(kFrameCount);
    FrameJpegs frames{};
    std::array<bool, kHolders> given{};
    for (std::size_t j = 0; j < kHolders; ++j) {
        // The control number follows the block's position, while the name picks the frame: a first
        // block named Image5 must carry the first control number, yet fills frames[4].
        auto block = readBlockHead(
            cursor, "holder block " + std::to_string(j + 1) + " of " + std::to_string(kHolders),
            static_cast<std::uint8_t>(kFirstHolderControl + j), kHolderKind);
        if (!block) return std::nullopt;
        const BlockHead& head = block->head;
        const int number = holderNumber(head.name);
        if (number == 0) {
            // The name starts 7 bytes into the block, after L (4), the control number (1) and N
            // (2).
            block->rest.fail("expected a holder name Image1 to Image28", head.start + 7);
            return std::nullopt;
        }
        const auto frame = static_cast<std::size_t>(number - 1);
        // Refusing duplicates also proves completeness: as many blocks as frames, each with a
        // different number in range, leave no frame without a holder.
        if (given[frame]) {
            block->rest.fail("a second holder named " + head.name, head.start + 7);
            return std::nullopt;
        }
        std::span<const std::uint8_t> jpeg;
        // On success this has moved the cursor past the end mark, where the link code is read
        // next.
        const bool read = readProperties(
            cursor, *block, kHolderRules, [&](ByteCursor& properties, const PropertyRule& rule) {
                switch (rule.code) {
                    case kPictureCode:
                        return readPictureRecord(properties, jpeg);
                    case kHolderRectangleCode:
                        return properties.skip(rule.bytes, "rectangle");
                    default:
                        return skipValue(properties, rule);
                }
            });
        if (!read) return std::nullopt;
        frames[frame] = jpeg;
        given[frame] = true;
        // The link code must agree with the count: a list that ends early or goes on after the
        // last holder is refused.
        const bool last = j + 1 == kHolders;
        if (!readLinkCode(cursor, last ? kLinkListEnds : kLinkNextBlock,
                          "after block " + head.name)) {
            return std::nullopt;
        }
    }
    return frames;
}
