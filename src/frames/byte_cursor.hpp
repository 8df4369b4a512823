#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Walks a byte stream front to back. Every read checks that its bytes lie before the current
// limit (the end of the stream unless narrowed); numbers are little-endian whatever the host.
// A failed read leaves the position where it was and writes one line into the error string:
// "<context>: <what> at offset <N>", N counted from the start of the stream.
class ByteCursor {
public:
    // Reads `bytes` from offset 0; messages of failed reads go into `error`.
    ByteCursor(std::span<const std::uint8_t> bytes, std::string& error)
        : bytes_(bytes), limit_(bytes.size()), error_(error) {}

    std::size_t offset() const { return pos_; }              // offset of the next byte
    std::size_t size() const { return bytes_.size(); }       // bytes in the whole stream
    std::size_t remaining() const { return limit_ - pos_; }  // bytes before the limit

    // Names the part of the stream being read, for the messages of later failures.
    void setContext(std::string context) { context_ = std::move(context); }

    // Lets reads go no further than `end` (at most the stream's size, not before the position);
    // `endName` says what lies there ("the end mark").
    void setLimit(std::size_t end, std::string_view endName) {
        limit_ = end < bytes_.size() ? end : bytes_.size();
        if (limit_ < pos_) limit_ = pos_;
        limitName_ = endName;
    }
    // Lets reads run to the end of the stream again.
    void clearLimit() {
        limit_ = bytes_.size();
        limitName_ = "the end of the stream";
    }

    // Records "<context>: <message> at offset <at>" as the error and returns false.
    bool fail(std::string_view message, std::size_t at) {
        error_ = context_;
        error_ += ": ";
        error_ += message;
        error_ += " at offset ";
        error_ += std::to_string(at);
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
        out = std::bit_cast<float>(bits);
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
        if (count <= limit_ - pos_) return true;
        const char* unit = count == 1 ? " byte" : " bytes";
        return fail(
            std::string(what) + " (" + std::to_string(count) + unit + ") runs past " + limitName_,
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

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t limit_;
    std::string limitName_ = "the end of the stream";
    std::string context_ = "window description";
    std::string& error_;
};
