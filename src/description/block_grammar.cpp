#include "description/block_grammar.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>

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
    if (kFixedBytes + nameLength > length) {
        head.fail("name length N = " + std::to_string(nameLength) +
                      " leaves no room in block length L = " + std::to_string(length),
                  out.start + 5);
        return std::nullopt;
    }
    std::span<const std::uint8_t> name;
    if (!head.bytes(nameLength, name, "name")) return std::nullopt;
    out.name.assign(name.begin(), name.end());

    ByteCursor rest = head.named("block " + printable(out.name));
    if (std::uint64_t{out.start} + length > rest.size()) {
        rest.fail("block length L = " + std::to_string(length) + " runs past the end of the " +
                      std::to_string(rest.size()) + "-byte stream",
                  out.start);
        return std::nullopt;
    }
    out.endMark = out.start + length - 1;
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
    ByteCursor properties = rest.upTo(out.endMark, "the end mark");
    return Block{std::move(out), std::move(rest), std::move(properties)};
}

PropertyOrder::PropertyOrder(std::span<const PropertyRule> rules) : rules_(rules) {
    assert(rules.size() <= kMaxRules);
}

bool PropertyOrder::next(ByteCursor& properties, std::uint8_t& code) {
    const std::size_t at = properties.offset();
    if (!properties.u8(code, "property code")) return false;
    const std::uint8_t found = code;
    const auto rule = std::find_if(rules_.begin(), rules_.end(),
                                   [found](const PropertyRule& r) { return r.code == found; });
    if (rule == rules_.end()) {
        return properties.fail("unknown property code " + std::to_string(code), at);
    }
    const auto index = static_cast<std::size_t>(rule - rules_.begin());
    if (index < next_) {
        return properties.fail("property code " + std::to_string(code) + " out of order", at);
    }
    seen_ |= std::uint32_t{1} << index;
    next_ = index + 1;
    return true;
}

bool PropertyOrder::complete(ByteCursor& properties, const BlockHead& head) {
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (rules_[i].required && (seen_ & (std::uint32_t{1} << i)) == 0) {
            return properties.fail(
                "property code " + std::to_string(rules_[i].code) + " missing before the end mark",
                head.endMark);
        }
    }
    return true;
}

bool readEndMark(ByteCursor& cursor, Block& block) {
    block.rest.moveTo(block.properties);
    if (!block.rest.expectU8(kEndMark, "end mark")) return false;
    cursor.moveTo(block.rest);
    return true;
}

bool readLinkCode(ByteCursor& cursor, std::uint8_t expected, std::string_view where) {
    ByteCursor link = cursor.named(std::string(where));
    if (!link.expectU8(expected, "link code")) return false;
    cursor.moveTo(link);
    return true;
}
