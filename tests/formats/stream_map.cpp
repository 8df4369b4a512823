/*
 * Walks a window description once from front to back and records where each field stands and what
 * it holds. mapStream reads the fixed head, then block after block; each block reads its own head,
 * its properties and its two closing bytes through one shared position. The first failure is
 * written to problem and freezes that position, so later reads yield zeros or nothing and callers
 * need no check after each read. The map views the input instead of copying it, so the buffer must
 * outlive the map.
 */
#include "stream_map.hpp"

#include <algorithm>
#include <stdexcept>

namespace {

class Walker {
public:
    // Copies the span out of the map, so map.bytes must be set before a Walker is built.
    Walker(StreamMap& map) : map_(map), bytes_(map.bytes) {}

    bool ok() const { return map_.problem.empty(); }
    std::size_t pos() const { return pos_; }

    void fail(const std::string& what) {
        // Only the first failure is kept; those that follow from it would hide the cause.
        if (ok()) map_.problem = what + " at offset " + std::to_string(pos_);
    }

    // The next `count` bytes (zeros once the walk has failed); `checked` marks them as fixed.
    std::vector<std::uint8_t> take(std::size_t count, bool checked) {
        // pos_ never passes the size, so this subtraction cannot wrap, whereas pos_ + count could
        // for a huge count.
        if (ok() && count > bytes_.size() - pos_) fail("cut off");
        if (!ok()) return std::vector<std::uint8_t>(count, 0);
        std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
        for (std::size_t i = 0; checked && i < count; ++i) map_.checked.push_back(pos_ + i);
        pos_ += count;
        return out;
    }
    std::uint32_t number(std::size_t width, bool checked) {
        const auto b = take(width, checked);
        std::uint32_t v = 0;
        // Lowest byte first: the bytes 10 02 (hex) give 0x0210, which is 528.
        for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t{b[i]} << (8 * i);
        return v;
    }
    // Like take, but without a copy and without marking offsets as checked; empty after a failure.
    std::span<const std::uint8_t> view(std::size_t count) {
        if (ok() && count > bytes_.size() - pos_) fail("cut off");
        if (!ok()) return {};
        const auto out = bytes_.subspan(pos_, count);
        pos_ += count;
        return out;
    }

    // Text value: T, T characters, 0.
    std::vector<std::uint8_t> text() {
        // The length bytes and the final 0 stay in the result, so three characters give six bytes.
        auto out = take(2, true);
        const std::size_t length = out[0] | (std::size_t{out[1]} << 8);
        const auto chars = take(length, false);
        out.insert(out.end(), chars.begin(), chars.end());
        out.push_back(take(1, true)[0]);
        return out;
    }

    std::vector<std::uint8_t> value(MappedBlock& block, std::uint8_t code) {
        // Properties carry no general length, so kind and code together must tell the size. An
        // unlisted pair ends the walk, since the next property could not be found.
        switch (block.kind) {
            case 13:
                switch (code) {
                    case 1:
                    case 36:
                        return text();
                    case 25:
                        return take(2, false);
                    case 35:
                        return take(4, false);
                    case 53:
                        return take(16, false);
                    case 67:
                    case 34:
                    case 38:
                    case 39:
                    case 40:
                    case 50:
                    case 62:
                    case 70:
                        return take(1, false);
                }
                break;
            case 0:
                switch (code) {
                    case 5:
                        return take(8, false);
                    case 18:
                        return take(2, false);
                    case 26: {
                        auto out = take(2, true);
                        const auto rest = take(16, false);
                        out.insert(out.end(), rest.begin(), rest.end());
                        return out;
                    }
                    case 67:
                    case 50:
                        return take(1, false);
                }
                break;
            case 24:
                switch (code) {
                    case 2: {
                        // Position of the record itself, one past the code byte.
                        block.recordAt = pos_;
                        auto out = take(12, true);
                        block.recordLength = out[0] | out[1] << 8 | out[2] << 16 |
                                             static_cast<std::uint32_t>(out[3]) << 24;
                        block.dataLength = out[8] | out[9] << 8 | out[10] << 16 |
                                           static_cast<std::uint32_t>(out[11]) << 24;
                        // If the data is cut off, jpeg stays empty while dataLength keeps the
                        // number read.
                        block.jpeg = view(block.dataLength);
                        return out;
                    }
                    case 3:
                        return take(8, false);
                    case 7:
                    case 8:
                    case 12:
                    case 24:
                        return take(1, false);
                }
                break;
        }
        fail("unknown code " + std::to_string(code) + " in a block of kind " +
             std::to_string(block.kind));
        return {};
    }

    MappedBlock block() {
        MappedBlock b;
        b.start = pos_;
        b.length = number(4, true);
        b.control = static_cast<std::uint8_t>(number(1, true));
        b.nameLength = static_cast<std::uint16_t>(number(2, true));
        const auto name = take(b.nameLength, true);
        b.name.assign(name.begin(), name.end());
        b.zero = take(1, true)[0];
        b.kind = take(1, true)[0];
        // The length counts from its own first byte through the end mark, but not the link: start
        // 100 and length 40 put the end mark at 139 and the link at 140.
        const std::size_t endMarkAt = b.start + b.length - 1;
        // Without ok() a failed walk would loop forever, as pos_ no longer moves.
        while (ok() && pos_ < endMarkAt) {
            MappedProperty p;
            p.at = pos_;
            p.code = take(1, true)[0];
            p.value = value(b, p.code);
            b.properties.push_back(std::move(p));
        }
        // Taken from the walk, not from the length: a last value that overruns the block makes the
        // two differ.
        b.endMarkAt = pos_;
        b.endMark = take(1, true)[0];
        b.linkAt = pos_;
        b.link = take(1, true)[0];
        return b;
    }

private:
    StreamMap& map_;
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

// The first match wins if a code occurs twice.
std::size_t MappedBlock::codeAt(std::uint8_t code) const {
    for (const auto& p : properties) {
        if (p.code == code) return p.at;
    }
    throw std::logic_error("block " + name + " has no property " + std::to_string(code));
}

// The reference points into blocks and lasts only as long as that vector is left unchanged.
const MappedBlock& StreamMap::block(const std::string& name) const {
    const auto found =
        std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.name == name; });
    if (found == blocks.end()) throw std::logic_error("no block " + name);
    return *found;
}

StreamMap mapStream(std::span<const std::uint8_t> bytes) {
    StreamMap map;
    map.bytes = bytes;
    Walker walk(map);
    walk.take(4, true);    // signature
    walk.take(1, true);    // control count
    walk.take(48, false);  // identifiers
    walk.take(36, false);  // zero bytes
    // Stands at offset 89 (4 + 1 + 48 + 36), so the first block starts at 93. The value is
    // recorded but does not bound the walk.
    map.bodyLength = walk.number(4, true);
    map.blocks.push_back(walk.block());  // window
    map.blocks.push_back(walk.block());  // drawing area
    constexpr std::size_t kMostBlocks = 100;
    // The limit includes the two blocks already read.
    while (walk.ok() && map.blocks.size() < kMostBlocks) {
        map.blocks.push_back(walk.block());
        // Link 3 announces another block; any other value ends the list.
        if (map.blocks.back().link != 3) break;
    }
    map.closingAt = walk.pos();
    walk.take(2, true);
    map.end = walk.pos();
    return map;
}
