#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Where everything stands in a window description, found by a walk of its own that shares no
// code with the program's reader. Tests check the fields against the layout and use the
// offsets to corrupt copies at chosen places.

struct MappedProperty {
    std::uint8_t code = 0;
    std::size_t at = 0;               // offset of the code byte
    std::vector<std::uint8_t> value;  // value bytes; for code 2 only R, tag and D
};

struct MappedBlock {
    std::size_t start = 0;
    std::uint32_t length = 0;  // L
    std::uint8_t control = 0;
    std::uint16_t nameLength = 0;  // N
    std::string name;
    std::uint8_t zero = 0xEE;  // the byte after the name
    std::uint8_t kind = 0;
    std::vector<MappedProperty> properties;
    std::size_t endMarkAt = 0;  // where the walk found the properties to end
    std::uint8_t endMark = 0;
    std::size_t linkAt = 0;
    std::uint8_t link = 0;
    // Holder blocks only: the picture record.
    std::size_t recordAt = 0;        // offset of R
    std::uint32_t recordLength = 0;  // R
    std::uint32_t dataLength = 0;    // D
    std::span<const std::uint8_t> jpeg;

    std::size_t nameAt() const { return start + 7; }
    std::size_t kindAt() const { return start + 8 + nameLength; }
    // Offset of the code byte of `code`; the walk must have found it.
    std::size_t codeAt(std::uint8_t code) const;
};

struct StreamMap {
    std::string problem;  // empty when the walk reached the end cleanly
    std::span<const std::uint8_t> bytes;
    std::uint32_t bodyLength = 0;
    std::vector<MappedBlock> blocks;  // window, drawing area, holders in stream order
    std::size_t closingAt = 0;        // offset of the link code 2 after the frame store's 2
    std::size_t end = 0;              // offset after the walk

    // Offsets of every byte whose value the layout fixes, outside the JPEG data, the
    // identifiers, the zero bytes and the values marked open: signature, count, body length,
    // block heads, property codes, text lengths and their 0 bytes, the scale mode, R, tag, D,
    // end marks and link codes.
    std::vector<std::size_t> checked;

    // The block with this name; the walk must have found it.
    const MappedBlock& block(const std::string& name) const;
};

// Walks `bytes` as a window description; stops at the first surprise and says so in problem.
StreamMap mapStream(std::span<const std::uint8_t> bytes);
