/*
 * Turns the bytes of an XWD screenshot into packed 8-bit RGB. The header is decoded into an array
 * of numbers and checked before the rest relies on it; then each colour channel gets a lookup
 * table, built from its mask and overwritten from the colormap. Last, each pixel is put together
 * in the file's byte order and split through the three tables. The checks must come first: the
 * shifts, table sizes and reads that follow depend on the masks, sizes and total length they let
 * through.
 */
#include "xwd_image.hpp"

#include <array>
#include <bit>

namespace {

// Header fields, in file order; each a 32-bit big-endian number.
enum Field {
    kHeaderSize,
    kFileVersion,
    kPixmapFormat,
    kPixmapDepth,
    kPixmapWidth,
    kPixmapHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitmapBitOrder,
    kBitmapPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kColorCount,
    kWindowWidth,
    kWindowHeight,
    kWindowX,
    kWindowY,
    kWindowBorderWidth,
    // The number of fields above, 25, which makes the fixed part of the header 100 bytes.
    kFieldCount
};

constexpr std::size_t kColorSize = 12;  // pixel (4), red, green, blue (2 each), flags, pad
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kMsbFirst = 1;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// One colour channel of the visual: where its bits sit in a pixel, and what each of its values
// shows as, from the colormap or, without one, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::vector<std::uint8_t> shown;

    // Needs a nonzero mask, which parseXwd checks beforehand: for 0 the shift would be 32 and
    // `top` could not divide. Mask 0x07E0 gives shift 5 and top 63, so 64 entries, and value 1
    // shows as 255 / 63 = 4.
    explicit Channel(std::uint32_t m) : mask(m), shift(std::countr_zero(m)) {
        const std::uint32_t top = m >> shift;
        shown.resize(top + 1);
        for (std::uint32_t v = 0; v <= top; ++v) {
            shown[v] = static_cast<std::uint8_t>(v * 255 / top);
        }
    }
    std::uint32_t index(std::uint32_t pixel) const { return (pixel & mask) >> shift; }
};

}  // namespace

std::optional<RgbImage> parseXwd(std::span<const std::uint8_t> bytes, std::string& error) {
    const std::size_t headerBytes = kFieldCount * 4;
    if (bytes.size() < headerBytes) {
        error = "XWD header cut off: " + std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    std::array<std::uint32_t, kFieldCount> h{};
    for (int i = 0; i < kFieldCount; ++i) {
        h[i] = bigEndian32(bytes.data() + 4 * i);
    }
    // Returns std::nullopt, so that a check can set the error and leave parseXwd in one statement.
    auto reject = [&](const char* field, std::uint32_t value) {
        error = std::string("XWD ") + field + " " + std::to_string(value) + " not supported";
        return std::nullopt;
    };
    if (h[kFileVersion] != 7) return reject("file version", h[kFileVersion]);
    if (h[kPixmapFormat] != kZPixmap) return reject("pixmap format", h[kPixmapFormat]);
    if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor) {
        return reject("visual class", h[kVisualClass]);
    }
    const std::uint32_t bpp = h[kBitsPerPixel];
    if (bpp != 16 && bpp != 24 && bpp != 32) return reject("bits per pixel", bpp);
    if (h[kXOffset] != 0) return reject("x offset", h[kXOffset]);
    for (const Field mask : {kRedMask, kGreenMask, kBlueMask}) {
        // One run of at most 16 bits, so the table of shown values stays small.
        if (h[mask] == 0) return reject("colour mask", 0);
        const std::uint32_t bits = h[mask] >> std::countr_zero(h[mask]);
        // The second test is zero only for ones without a gap: 0xF0F000 shifts down to 0xF0F, and
        // 0xF0F & 0xF10 leaves 0xF00, so it is refused.
        if (std::popcount(bits) > 16 || (bits & (bits + 1)) != 0) {
            return reject("colour mask", h[mask]);
        }
    }
    const std::uint32_t width = h[kPixmapWidth];
    const std::uint32_t height = h[kPixmapHeight];
    // The two limits keep the output at or below 16384 * 16384 * 3 bytes, whatever the header
    // claims.
    if (width == 0 || width > 16384) return reject("width", width);
    if (height == 0 || height > 16384) return reject("height", height);
    const std::size_t pixelBytes = bpp / 8;
    const std::size_t lineBytes = h[kBytesPerLine];
    if (lineBytes < width * pixelBytes) return reject("bytes per line", h[kBytesPerLine]);

    // The header size also counts the window name after the fixed fields, so the colormap starts
    // here and not at byte 100.
    const std::size_t colorsAt = h[kHeaderSize];
    const std::size_t dataAt = colorsAt + std::size_t{h[kColorCount]} * kColorSize;
    const std::size_t end = dataAt + lineBytes * height;
    if (colorsAt < headerBytes || end > bytes.size()) {
        error = "XWD file cut off: " + std::to_string(bytes.size()) + " bytes, header asks for " +
                std::to_string(end);
        return std::nullopt;
    }

    std::array<Channel, 3> channels{Channel(h[kRedMask]), Channel(h[kGreenMask]),
                                    Channel(h[kBlueMask])};
    // The colormap says what each channel value shows as; xwd stores one entry per value.
    for (std::size_t i = 0; i < h[kColorCount]; ++i) {
        const std::uint8_t* c = bytes.data() + colorsAt + i * kColorSize;
        const std::uint32_t pixel = bigEndian32(c);
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const std::uint32_t v = channels[ch].index(pixel);
            if (v < channels[ch].shown.size()) {
                // Colormap colours have 16 bits and the high byte is kept, so 0xEFEF shows as
                // 0xEF. Green, channel 1, is read at c + 6, after the 4-byte pixel and red.
                channels[ch].shown[v] = static_cast<std::uint8_t>(bigEndian16(c + 4 + 2 * ch) >> 8);
            }
        }
    }

    RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(std::size_t{width} * height * 3);
    const bool msbFirst = h[kByteOrder] == kMsbFirst;
    std::uint8_t* out = image.rgb.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + dataAt + y * lineBytes;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * pixelBytes;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < pixelBytes; ++b) {
                // For 4-byte pixels the first byte moves up by 24 bits when the most significant
                // comes first, and by 0 otherwise.
                const std::size_t shift = 8 * (msbFirst ? pixelBytes - 1 - b : b);
                pixel |= std::uint32_t{p[b]} << shift;
            }
            for (const Channel& ch : channels) {
                *out++ = ch.shown[ch.index(pixel)];
            }
        }
    }
    return image;
}
