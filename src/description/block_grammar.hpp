#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "description/byte_cursor.hpp"
#include "description/stream_layout.hpp"

// What every block of the window description starts with, up to its first property.
struct BlockHead {
    std::size_t start = 0;     // offset of the block's first byte in the stream
    std::size_t endMark = 0;   // offset of its end mark: start + L - 1
    std::uint8_t control = 0;  // control number
    std::string name;          // as stored
    std::uint8_t kind = 0;     // 13 window, 0 drawing area, 24 frame holder
};

// A block whose head has been read: `rest` reads on from the head under the block's name,
// `properties` is the same, ending at the end mark.
struct Block {
    BlockHead head;
    ByteCursor rest;
    ByteCursor properties;
};

// Reads L, control number, N, name, the 0 byte and the kind of the block at the cursor and
// requires the given control number and kind. Messages name the block ("block <name>";
// `unnamed` until the name is read). nullopt if the head is cut off or departs from the layout,
// or L runs past the stream or leaves no room for the head and the end mark. The cursor itself
// stays at the block's start until readProperties has read the block to its end.
std::optional<Block> readBlockHead(const ByteCursor& cursor, std::string_view unnamed,
                                   std::uint8_t control, std::uint8_t kind);

// The order and presence of a block's property codes, checked as they are read.
class PropertyOrder {
public:
    explicit PropertyOrder(std::span<const PropertyRule> rules);

    // Reads the next code: one of the rules, after the previous one in their order; `rule` is
    // its rule.
    bool next(ByteCursor& properties, const PropertyRule*& rule);
    // Requires every required code to have been read, once the end mark is reached.
    bool complete(ByteCursor& properties, const BlockHead& head);

private:
    std::span<const PropertyRule> rules_;
    std::size_t next_ = 0;    // index of the first rule a further property may match
    std::vector<bool> seen_;  // [i]: rules_[i] was read
};

// Checks the end mark at the block's end and moves `cursor` past it.
bool readEndMark(ByteCursor& cursor, Block& block);

// Passes over the value of `rule`'s property by the width the layout gives it.
bool skipValue(ByteCursor& properties, const PropertyRule& rule);

// Requires the value of `rule`'s property that began at `valueAt` and was read field by field to
// have taken the width the layout gives it: a reader that takes other fields than the layout
// lists fails on every stream, its own included.
bool checkValueWidth(ByteCursor& properties, const PropertyRule& rule, std::size_t valueAt);

// Reads properties until the end mark, in the order `rules` give; readValue(properties, rule)
// reads each value or passes over it with skipValue (false on failure). Then requires every
// required code, checks the end mark and moves `cursor` past the block.
template <typename ReadValue>
bool readProperties(ByteCursor& cursor, Block& block, std::span<const PropertyRule> rules,
                    ReadValue&& readValue) {
    PropertyOrder order(rules);
    ByteCursor& properties = block.properties;
    while (properties.remaining() > 0) {
        const PropertyRule* rule = nullptr;
        if (!order.next(properties, rule)) return false;
        const std::size_t valueAt = properties.offset();
        if (!readValue(properties, *rule) || !checkValueWidth(properties, *rule, valueAt)) {
            return false;
        }
    }
    return order.complete(properties, block.head) && readEndMark(cursor, block);
}

// A text value: 2-byte length T, T bytes, then a 0 byte that T does not count. `what` names it
// in messages.
bool readText(ByteCursor& cursor, std::string& text, std::string_view what);

// Reads one link code and requires `expected`; `where` names the place in messages
// ("after block MainForm").
bool readLinkCode(ByteCursor& cursor, std::uint8_t expected, std::string_view where);
