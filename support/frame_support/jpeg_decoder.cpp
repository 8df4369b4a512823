/*
 * Turns JPEG data into unpadded RGB pictures by two separate routes. A single JPEG goes straight
 * to the TurboJPEG library: its header gives the size, the size is checked, and only then is the
 * buffer made and filled. The set of frames goes through FrameDecoding instead, whose four bytes a
 * pixel are cut to three in a copy; a FrameDecodeError thrown on the way is turned into the text
 * of `error`.
 */
#include "frame_support/jpeg_decoder.hpp"

#include <memory>

#include <turbojpeg.h>

#include "frames/decompressor.hpp"
#include "frames/frame_decoding.hpp"
#include "frames/frame_header.hpp"

namespace {

// Far beyond any frame; keeps a corrupt header from asking for gigabytes.
constexpr long long kMaxPixels = 8192LL * 8192LL;

}  // namespace

std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> jpeg, std::string& error) {
    if (jpeg.empty()) {
        error = "JPEG data are empty";
        return std::nullopt;
    }
    const Decompressor handle = makeDecompressor();
    if (!handle) {
        error = std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr);
        return std::nullopt;
    }
    int width = 0, height = 0;
    if (!readJpegSize(handle.get(), jpeg, width, height, error)) return std::nullopt;
    // The product is taken in long long, since a header may state up to 65535 x 65535, and
    // 4,294,836,225 overflows an int. 8192 x 8192 still passes, so the buffer never exceeds
    // 201,326,592 bytes.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                " is out of range";
        return std::nullopt;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // A pitch of width * 3 makes the rows fill exactly the bytes reserved above.
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      picture.rgb.data(), width, width * 3, height, TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0) {
        error = tjGetErrorStr2(handle.get());
        return std::nullopt;
    }
    return picture;
}

std::optional<std::array<Picture, kFrameCount>> decodeFrames(const FrameJpegs& jpegs,
                                                             std::string& error) {
    // One worker decodes the frames in index order and stops at the first that fails, so asking
    // for them in that order meets the lowest failure first.
    FrameDecoding decoding(jpegs, PixelLayout::Rgbx, 1);
    std::array<Picture, kFrameCount> pictures;
    try {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::uint8_t* rgbx = decoding.pixels(i);
            Picture& picture = pictures[i];
            picture.width = kFramePixelsWide;
            picture.height = kFramePixelsHigh;
            picture.rgb.resize(std::size_t{kFramePixelsWide} * kFramePixelsHigh * 3);
            // Pixel 1 goes from bytes 4 to 6 of `rgbx` to bytes 3 to 5; byte 7 is dropped.
            for (std::size_t p = 0; p < std::size_t{kFramePixelsWide} * kFramePixelsHigh; ++p) {
                for (std::size_t c = 0; c < 3; ++c) picture.rgb[p * 3 + c] = rgbx[p * 4 + c];
            }
        }
    } catch (const FrameDecodeError& failure) {
        error = failure.what();
        return std::nullopt;
    }
    return pictures;
}
