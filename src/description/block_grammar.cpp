/*
 * Reads the framing that the description's blocks share: head, ordered properties, end mark and
 * link code. readBlockHead works on copies of the caller's cursor; readProperties then takes the
 * codes through PropertyOrder, and readEndMark carries the position back from the properties to
 * the rest of the block and from there to the caller. The copies share one error string, so a
 * message recorded through one of them reaches the caller.
 */
#include "description/block_grammar.hpp"

#include <algorithm>

#include "description/printable.hpp"

std::optional<Block> readBlockHead(const ByteCursor& cursor, std::string_view unnamed,
                                   std::uint8_t control, std::uint8_t kind) {
    // Room for L, control number, N, the 0 byte, the kind and the end mark.
    constexpr std::uint64_t kFixedBytes = 4 + 1 + 2 + 1 + 1 + 1;

    ByteCursor head = cursor.named(std::string(unnamed));
    BlockHead out;
    out.start = head.offset();
    std::uint32_t length = 0;
    std::uint16_t nameLength = 0;
    if (!head.u32(length, "block length L") || !head.u8(out.control, "control number") ||
        !head.u16(nameLength, "name length N")) {
        return std::nullopt;
    }
    // Ensures that the end mark lies behind the head. With a 5-byte name L must be at least 15:
    // for a block at offset 100 the name takes 107 to 111, the 0 byte 112, the kind 113 and the
    // end mark 114.
    if (kFixedBytes + nameLength > length) {
        head.fail("name length N = " + std::to_string(nameLength) +
                      " leaves no room in block length L = " + std::to_string(length),
                  out.start + 5);
        return std::nullopt;
    }
    std::span<const std::uint8_t> name;
    if (!head.bytes(nameLength, name, "name")) return std::nullopt;
    out.name.assign(name.begin(), name.end());

    ByteCursor rest = head.named("block " + printableName(out.name));
    // Added in 64 bits, since a large L could wrap a 32-bit size and pass. The size is that of the
    // whole stream, as the start is counted from there too.
    if (std::uint64_t{out.start} + length > rest.size()) {
        rest.fail("block length L = " + std::to_string(length) + " runs past the end of the " +
                      std::to_string(rest.size()) + "-byte stream",
                  out.start);
        return std::nullopt;
    }
    out.endMark = out.start + length - 1;
    // Compared only now, though read earlier, so that the message can give the block's name.
    if (out.control != control) {
        rest.fail("expected control number " + std::to_string(control) + ", found " +
                      std::to_string(out.control),
                  out.start + 4);
        return std::nullopt;
    }
    if (!rest.expectU8(0, "0 byte after the name") || !rest.expectU8(kind, "kind")) {
        return std::nullopt;
    }
    out.kind = kind;
    // When L is exactly 10 + N this part is empty, and the block has no properties.
    auto properties = rest.upTo(out.endMark, "the end mark");
    if (!properties) return std::nullopt;
    return Block{std::move(out), std::move(rest), std::move(*properties)};
}

// Keeps a view of the rules, not a copy: they must outlive this object and the rule pointers that
// next hands out.
PropertyOrder::PropertyOrder(std::span<const PropertyRule> rules)
    : rules_(rules), seen_(rules.size(), false) {}

bool PropertyOrder::next(ByteCursor& properties, const PropertyRule*& rule) {
    const std::size_t at = properties.offset();
    std::uint8_t code = 0;
    if (!properties.u8(code, "property code")) return false;
    const auto found = std::find_if(rules_.begin(), rules_.end(),
                                    [code](const PropertyRule& r) { return r.code == code; });
    if (found == rules_.end()) {
        return properties.fail("unknown property code " + std::to_string(code), at);
    }
    const auto index = static_cast<std::size_t>(found - rules_.begin());
    // next_ is one past the last match, so a repeated code fails like a late one: after index 2 it
    // is 3, and indexes 0 to 2 are refused. Rules jumped over pass here; complete finds the
    // required ones among them.
    if (index < next_) {
        return properties.fail("property code " + std::to_string(code) + " out of order", at);
    }
    seen_[index] = true;
    next_ = index + 1;
    rule = &*found;
    return true;
}

bool PropertyOrder::complete(ByteCursor& properties, const BlockHead& head) {
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (rules_[i].required && !seen_[i]) {
            return properties.fail(
                "property code " + std::to_string(rules_[i].code) + " missing before the end mark",
                head.endMark);
        }
    }
    return true;
}

bool readText(ByteCursor& cursor, std::string& text, std::string_view what) {
    std::uint16_t length = 0;
    std::span<const std::uint8_t> chars;
    if (!cursor.u16(length, std::string(what) + " length") || !cursor.bytes(length, chars, what)) {
        return false;
    }
    // Replaced before the closing 0 byte is checked, so a false result can leave new text behind.
    // A length of 0 gives an empty text that still needs its 0 byte.
    text.assign(chars.begin(), chars.end());
    return cursor.expectU8(0, "0 byte after the " + std::string(what));
}

bool skipValue(ByteCursor& properties, const PropertyRule& rule) {
    const std::string code = std::to_string(rule.code);
    switch (rule.form) {
        case ValueForm::fixed:
            return properties.skip(rule.bytes, "value of property " + code);
        // Read rather than skipped, so that the closing 0 byte is checked here too.
        case ValueForm::text: {
            std::string unused;
            return readText(properties, unused, "text of property " + code);
        }
        case ValueForm::pictureRecord: {
            std::uint32_t recordLength = 0;
            return properties.u32(recordLength, "record length R") &&
                   properties.skip(recordLength, "picture record");
        }
    }
    return false;
}

bool checkValueWidth(ByteCursor& properties, const PropertyRule& rule, std::size_t valueAt) {
    const std::size_t read = properties.offset() - valueAt;
    // Texts and picture records carry their own lengths, so only fixed values can be compared. A
    // reader that takes 4 bytes of an 8-byte value fails here, before the leftover bytes could
    // pass for a property code.
    if (rule.form != ValueForm::fixed || read == rule.bytes) return true;
    return properties.fail("value of property " + std::to_string(rule.code) + " read as " +
                               std::to_string(read) + " bytes, the layout gives " +
                               std::to_string(rule.bytes),
                           valueAt);
}

// The properties must have been read to their end: the byte where they stopped is the one compared
// with the end mark.
bool readEndMark(ByteCursor& cursor, Block& block) {
    return block.rest.moveTo(block.properties) && block.rest.expectU8(kEndMark, "end mark") &&
           cursor.moveTo(block.rest);
}

// Reads through a renamed copy, so on a mismatch the caller's cursor stays before the link code.
bool readLinkCode(ByteCursor& cursor, std::uint8_t expected, std::string_view where) {
    ByteCursor link = cursor.named(std::string(where));
    return link.expectU8(expected, "link code") && cursor.moveTo(link);
}
