/*
 * Walks the frame store block by block and collects a view of each holder's JPEG data without
 * decoding it. For each block readBlockHead must run first: it fills the BlockHead and narrows the
 * cursor, and readProperties relies on both before it lifts the limit and takes the end mark;
 * readLinkCode follows. They share one cursor, whose position carries over from call to call. A
 * step that fails ends the walk, and no partial result is returned.
 */
#include "frames/frame_store.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint8_t kHolderKind = 24;
constexpr std::uint8_t kFirstHolderControl = 2;
constexpr std::uint8_t kLinkNextBlock = 3;
constexpr std::uint8_t kLinkListEnds = 2;

// The order of the entries matters: readProperties takes it as the order in which a block must
// list its codes. Codes marked false may be absent.
constexpr std::array<PropertyRule, 6> kHolderRules{{
    {2, true},  // picture record
    {3, true},  // rectangle
    {7, false},
    {8, true},  // hidden
    {12, false},
    {24, false},
}};

// The name as it may appear in a one-line message: short, and non-printable bytes as \xNN.
std::string printable(std::string_view name) {
    constexpr std::size_t kShown = 32;
    std::string out;
    for (std::size_t i = 0; i < name.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (name.size() > kShown) out += "...";
    return out;
}

// 1 to 28 for "Image1" to "Image28", 0 for any other name.
int holderNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "Image";
    // At most two characters may follow the prefix, so the number built below cannot overflow. A
    // leading 0 is refused, which leaves one spelling per holder: Image07 gives 0 and cannot stand
    // in for Image7.
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 2 ||
        name.substr(0, kPrefix.size()) != kPrefix || name[kPrefix.size()] == '0') {
        return 0;
    }
    int number = 0;
    for (char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    // Image28 gives 2, then 2 * 10 + 8 = 28, and passes; Image29 gives 29 and becomes 0.
    return number <= static_cast<int>(kHolderCount) ? number : 0;
}

// Reads the value of code 2: R, the tag "lt" 0 0, D and the D bytes of JPEG data.
bool readPictureRecord(ByteCursor& cursor, std::span<const std::uint8_t>& jpeg) {
    constexpr std::array<std::uint8_t, 4> kTag{0x6C, 0x74, 0x00, 0x00};
    const std::size_t recordAt = cursor.offset();
    std::uint32_t recordLength = 0;
    if (!cursor.u32(recordLength, "record length R")) return false;
    const std::size_t tagAt = cursor.offset();
    std::span<const std::uint8_t> tag;
    if (!cursor.bytes(kTag.size(), tag, "tag")) return false;
    if (!std::equal(tag.begin(), tag.end(), kTag.begin())) {
        return cursor.fail("expected the tag 6C 74 00 00 (\"lt\" 0 0)", tagAt);
    }
    std::uint32_t dataLength = 0;
    if (!cursor.u32(dataLength, "data length D")) return false;
    // R counts what follows it: 4 tag bytes, the 4 bytes of D and the data, so D = 100 needs R =
    // 108. The sum is taken in 64 bits because in 32 a D of 0xFFFFFFFC would wrap to 4 and match a
    // tiny R.
    if (std::uint64_t{recordLength} != std::uint64_t{dataLength} + 8) {
        return cursor.fail("record length R = " + std::to_string(recordLength) +
                               " is not D + 8 (D = " + std::to_string(dataLength) + ")",
                           recordAt);
    }
    return cursor.bytes(dataLength, jpeg, "JPEG data");
}

}  // namespace

std::optional<BlockHead> readBlockHead(ByteCursor& cursor, std::string_view unnamed,
                                       std::uint8_t control, std::uint8_t kind) {
    // Room for L, control number, N, the 0 byte, the kind and the end mark.
    constexpr std::uint64_t kFixedBytes = 4 + 1 + 2 + 1 + 1 + 1;

    cursor.clearLimit();
    cursor.setContext(std::string(unnamed));
    BlockHead head;
    head.start = cursor.offset();
    std::uint32_t length = 0;
    std::uint16_t nameLength = 0;
    if (!cursor.u32(length, "block length L") || !cursor.u8(head.control, "control number") ||
        !cursor.u16(nameLength, "name length N")) {
        return std::nullopt;
    }
    // The fixed parts take 10 bytes, so the six-byte name Image1 needs an L of at least 16.
    // Passing this test also keeps endMark, start + L - 1, from falling before the start.
    if (kFixedBytes + nameLength > length) {
        cursor.fail("name length N = " + std::to_string(nameLength) +
                        " leaves no room in block length L = " + std::to_string(length),
                    head.start + 5);
        return std::nullopt;
    }
    std::span<const std::uint8_t> name;
    if (!cursor.bytes(nameLength, name, "name")) return std::nullopt;
    head.name.assign(name.begin(), name.end());
    cursor.setContext("block " + printable(head.name));

    // Tested after the name is read, so that the message can name the block, and in 64 bits, so
    // that a huge L cannot wrap round.
    if (std::uint64_t{head.start} + length > cursor.size()) {
        cursor.fail("block length L = " + std::to_string(length) + " runs past the end of the " +
                        std::to_string(cursor.size()) + "-byte stream",
                    head.start);
        return std::nullopt;
    }
    head.endMark = head.start + length - 1;
    if (head.control != control) {
        cursor.fail("expected control number " + std::to_string(control) + ", found " +
                        std::to_string(head.control),
                    head.start + 4);
        return std::nullopt;
    }
    if (!cursor.expectU8(0, "0 byte after the name")) return std::nullopt;
    if (!cursor.expectU8(kind, "kind")) return std::nullopt;
    cursor.setLimit(head.endMark, "the end mark");
    return head;
}

bool readProperties(ByteCursor& cursor, const BlockHead& head, std::span<const PropertyRule> rules,
                    const std::function<bool(std::uint8_t code)>& readValue) {
    std::vector<bool> seen(rules.size(), false);
    std::size_t next = 0;  // index of the first rule a further property may match
    while (cursor.offset() < head.endMark) {
        const std::size_t at = cursor.offset();
        std::uint8_t code = 0;
        if (!cursor.u8(code, "property code")) return false;
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [code](const PropertyRule& r) { return r.code == code; });
        if (rule == rules.end()) {
            return cursor.fail("unknown property code " + std::to_string(code), at);
        }
        const auto index = static_cast<std::size_t>(rule - rules.begin());
        // Rules before `next` are either used or passed over, so this refuses duplicates as well
        // as disorder. With the holder rules, code 8 at index 3 sets next to 4, and a second 8 or
        // a late 7 at index 2 then fails.
        if (index < next) {
            return cursor.fail("property code " + std::to_string(code) + " out of order", at);
        }
        seen[index] = true;
        next = index + 1;
        if (!readValue(code)) return false;
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].required && !seen[i]) {
            return cursor.fail(
                "property code " + std::to_string(rules[i].code) + " missing before the end mark",
                head.endMark);
        }
    }
    // The limit stands at the end mark itself, so it has to go before that byte can be read.
    cursor.clearLimit();
    return cursor.expectU8(255, "end mark");
}

bool readLinkCode(ByteCursor& cursor, std::uint8_t expected, std::string_view where) {
    cursor.clearLimit();
    cursor.setContext(std::string(where));
    return cursor.expectU8(expected, "link code");
}

std::optional<FrameJpegs> readFrameStore(ByteCursor& cursor) {
    FrameJpegs frames{};
    std::array<bool, kHolderCount> given{};
    for (std::size_t j = 0; j < kHolderCount; ++j) {
        const auto head = readBlockHead(
            cursor, "holder block " + std::to_string(j + 1) + " of " + std::to_string(kHolderCount),
            static_cast<std::uint8_t>(kFirstHolderControl + j), kHolderKind);
        if (!head) return std::nullopt;
        const int number = holderNumber(head->name);
        if (number == 0) {
            cursor.fail("expected a holder name Image1 to Image28", head->start + 7);
            return std::nullopt;
        }
        const auto frame = static_cast<std::size_t>(number - 1);
        // With 28 blocks, numbers from 1 to 28 and no repeats, every frame has been given once the
        // loop ends; no separate search for missing frames is needed.
        if (given[frame]) {
            cursor.fail("a second holder named " + head->name, head->start + 7);
            return std::nullopt;
        }
        std::span<const std::uint8_t> jpeg;
        // The callback leaves the picture's view in `jpeg`. Code 2 is required, so when
        // readProperties succeeds this block has set it. Each value must be consumed whole, since
        // the byte after it is taken as the next property code or the end mark.
        const bool read = readProperties(cursor, *head, kHolderRules, [&](std::uint8_t code) {
            switch (code) {
                case 2:
                    return readPictureRecord(cursor, jpeg);
                case 3:
                    return cursor.skip(8, "rectangle");
                default:
                    // Codes 7, 8, 12 and 24 come here, each with a one-byte value; readProperties
                    // has already refused codes outside the rules.
                    return cursor.skip(1, "value of property " + std::to_string(code));
            }
        });
        if (!read) return std::nullopt;
        frames[frame] = jpeg;
        given[frame] = true;
        const bool last = j + 1 == kHolderCount;
        if (!readLinkCode(cursor, last ? kLinkListEnds : kLinkNextBlock,
                          "after block " + head->name)) {
            return std::nullopt;
        }
    }
    return frames;
}
