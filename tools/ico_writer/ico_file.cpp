/*
 * Builds a Windows icon file in memory from whole PNG files. One pass over the pictures checks
 * each and writes its directory entry, keeping a running offset of where its bytes will lie; a
 * second pass appends the files themselves in the same order, so the offsets hold. The first
 * picture that fails ends the work with a message and no result.
 */
#include "ico_file.hpp"

#include <array>
#include <cstring>

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kMostPixels = 256;

// PNG stores its numbers with the most significant byte first. Four bytes must be readable at the
// pointer.
std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Icon fields are little-endian, so the low byte goes first: 256 becomes 00 01. Bits above the
// sixteenth are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// An icon entry stores a side of 256 as 0.
std::uint8_t side(std::uint32_t pixels) { return static_cast<std::uint8_t>(pixels & 0xFF); }

}  // namespace

std::optional<std::vector<std::uint8_t>> icoOf(const std::vector<std::vector<std::uint8_t>>& pngs,
                                               std::string& error) {
    if (pngs.empty() || pngs.size() > 0xFFFF) {
        error = "an icon file holds 1 to 65535 pictures, not " + std::to_string(pngs.size());
        return std::nullopt;
    }
    std::vector<std::uint8_t> ico;
    put16(ico, 0);  // reserved
    put16(ico, 1);  // an icon, not a cursor
    put16(ico, static_cast<std::uint32_t>(pngs.size()));
    // Picture data starts after the header and all entries: with two pictures at 6 + 2 * 16 = 38.
    std::size_t offset = kHeaderBytes + kEntryBytes * pngs.size();
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const std::vector<std::uint8_t>& png = pngs[i];
        const std::string which = "picture " + std::to_string(i) + ": ";
        // The signature, then the IHDR chunk first: its length 13, its name, width and height.
        if (png.size() < 33 || std::memcmp(png.data(), kPngSignature.data(), 8) != 0 ||
            bigEndian32(&png[8]) != 13 || std::memcmp(&png[12], "IHDR", 4) != 0) {
            error = which + "no PNG file (signature and IHDR chunk expected at offset 0)";
            return std::nullopt;
        }
        // The 33-byte minimum above (8 signature, 8 chunk length and name, 13 data, 4 checksum)
        // makes these reads stay inside the file.
        const std::uint32_t width = bigEndian32(&png[16]);
        const std::uint32_t height = bigEndian32(&png[20]);
        // This must come before side(), which keeps only the low eight bits: 257 would be stored
        // as 1.
        if (width < 1 || width > kMostPixels || height < 1 || height > kMostPixels) {
            error = which + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, where an icon has 1 to 256 a side";
            return std::nullopt;
        }
        // Size and offset go into 32-bit fields, so the end of each picture must fit as well.
        if (offset + png.size() > 0xFFFFFFFFu) {
            error = which + "the icon file would pass 4 GiB";
            return std::nullopt;
        }
        ico.push_back(side(width));
        ico.push_back(side(height));
        ico.push_back(0);  // no palette
        ico.push_back(0);  // reserved
        put16(ico, 1);     // colour planes
        put16(ico, 32);    // bits a pixel
        put32(ico, static_cast<std::uint32_t>(png.size()));
        put32(ico, static_cast<std::uint32_t>(offset));
        offset += png.size();
    }
    for (const std::vector<std::uint8_t>& png : pngs) {
        ico.insert(ico.end(), png.begin(), png.end());
    }
    return ico;
}
