#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Walks a byte stream, or a stretch of it, front to back. Every read checks that its bytes lie
// before the cursor's end; numbers are little-endian whatever the host. A failed read leaves
// the position where it was and writes one line into the error string:
// "<context>: <what> at offset <N>", N counted from the start of the stream.
//
// A cursor never changes its stretch or its context. To read a part under another name, or only
// up to a mark, take a cursor over that part (`named`, `upTo`), read with it, then bring this
// one level with it (`moveTo`).
class ByteCursor {
public:
    // Reads all of `bytes` from offset 0; messages of failed reads go into `error`.
    ByteCursor(std::span<const std::uint8_t> bytes, std::string& error,
               std::string context = "window description")
        : bytes_(bytes),
          end_(bytes.size()),
          endName_("the end of the stream"),
          context_(std::move(context)),
          error_(&error) {}

    std::size_t offset() const { return pos_; }            // offset of the next byte
    std::size_t size() const { return bytes_.size(); }     // bytes in the whole stream
    std::size_t remaining() const { return end_ - pos_; }  // bytes before this cursor's end

    // The same stretch from the same position, read under another name.
    ByteCursor named(std::string context) const {
        ByteCursor part = *this;
        part.context_ = std::move(context);
        return part;
    }

    // The bytes from here up to `end`; `endName` says what lies there ("the end mark").
    // nullopt, with the error recorded, unless `end` lies between the position and this
    // cursor's end.
    std::optional<ByteCursor> upTo(std::size_t end, std::string_view endName) {
        if (end < pos_ || end > end_) {
            fail(std::string(endName) + " at offset " + std::to_string(end) +
                     " lies outside the bytes from here to " + std::string(endName_),
                 pos_);
            return std::nullopt;
        }
        ByteCursor part = *this;
        part.end_ = end;
        part.endName_ = endName;
        return part;
    }

    // Moves on to where `part`, a cursor taken from this one and read on, stands; false, with
    // the error recorded, when `part` reads another stream or stands behind this cursor or past
    // its end.
    [[nodiscard]] bool moveTo(const ByteCursor& part) {
        if (part.bytes_.data() != bytes_.data() || part.bytes_.size() != bytes_.size() ||
            part.pos_ < pos_ || part.pos_ > end_) {
            return fail("a part read elsewhere cannot be taken up", pos_);
        }
        pos_ = part.pos_;
        return true;
    }

    // Records "<context>: <message> at offset <at>" as the error and returns false.
    bool fail(std::string_view message, std::size_t at) {
        std::string& error = *error_;
        error = context_;
        error += ": ";
        error += message;
        error += " at offset ";
        error += std::to_string(at);
        return false;
    }

    // Takes the next `count` bytes as a view into the stream; false if they are not all there.
    bool bytes(std::size_t count, std::span<const std::uint8_t>& out, std::string_view what) {
        if (!need(count, what)) return false;
        out = bytes_.subspan(pos_, count);
        pos_ += count;
        return true;
    }
    // Passes over `count` bytes; false if they are not all there.
    bool skip(std::size_t count, std::string_view what) {
        if (!need(count, what)) return false;
        pos_ += count;
        return true;
    }

    // Each reads a number of its width into `out` and moves past it; false if cut off. `what`
    // names the field in the message.
    bool u8(std::uint8_t& out, std::string_view what) { return read(out, what); }
    bool u16(std::uint16_t& out, std::string_view what) { return read(out, what); }
    bool i16(std::int16_t& out, std::string_view what) { return read(out, what); }
    bool u32(std::uint32_t& out, std::string_view what) { return read(out, what); }
    bool i32(std::int32_t& out, std::string_view what) { return read(out, what); }
    // An IEEE 754 single-precision number, taken bit for bit.
    bool f32(float& out, std::string_view what) {
        std::uint32_t bits = 0;
        if (!read(bits, what)) return false;
        // Copied, not std::bit_cast: the C++ library of the web build's Emscripten has none.
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    // Reads one byte and requires it to be `expected`; on a mismatch the position stays on it.
    bool expectU8(std::uint8_t expected, std::string_view what) {
        const std::size_t at = pos_;
        std::uint8_t found = 0;
        if (!u8(found, what)) return false;
        if (found == expected) return true;
        pos_ = at;
        return fail("expected " + std::string(what) + " " + std::to_string(expected) + ", found " +
                        std::to_string(found),
                    at);
    }

private:
    bool need(std::size_t count, std::string_view what) {
        if (count <= end_ - pos_) return true;
        const char* unit = count == 1 ? " byte" : " bytes";
        return fail(std::string(what) + " (" + std::to_string(count) + unit + ") runs past " +
                        std::string(endName_),
                    pos_);
    }

    template <typename T>
    bool read(T& out, std::string_view what) {
        if (!need(sizeof(T), what)) return false;
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<std::make_unsigned_t<T>>(
                static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + i]) << (8 * i));
        }
        out = static_cast<T>(value);
        pos_ += sizeof(T);
        return true;
    }

    std::span<const std::uint8_t> bytes_;  // the whole stream, so that offsets count from its start
    std::size_t pos_ = 0;
    std::size_t end_;
    std::string_view endName_;  // names a place; only ever a literal
    std::string context_;
    std::string* error_;
};
