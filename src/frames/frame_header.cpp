/*
 * Reads a JPEG's width and height from its header through a TurboJPEG handle the caller supplies,
 * and compares them with the frame size. The size check is built on the size reader, so when a
 * header cannot be read the reader's message comes back unchanged.
 */
#include "frames/frame_header.hpp"

#include <turbojpeg.h>

#include "sequence/frame_sequence.hpp"

bool readJpegSize(void* decompressor, std::span<const std::uint8_t> jpeg, int& width, int& height,
                  std::string& error) {
    // With no handle to ask, the message comes from TurboJPEG's global error text, which a null
    // argument selects.
    if (decompressor == nullptr) {
        error = tjGetErrorStr2(nullptr);
        return false;
    }
    if (jpeg.empty()) {
        error = "JPEG data are empty";
        return false;
    }
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                            &width, &height, &subsampling, &colorspace) != 0) {
        error = tjGetErrorStr2(decompressor);
        return false;
    }
    return true;
}

bool checkFrameHeader(void* decompressor, std::span<const std::uint8_t> jpeg, std::string& error) {
    int width = 0, height = 0;
    if (!readJpegSize(decompressor, jpeg, width, height, error)) return false;
    if (width == kFramePixelsWide && height == kFramePixelsHigh) return true;
    error = "expected " + std::to_string(kFramePixelsWide) + " x " +
            std::to_string(kFramePixelsHigh) + " pixels, found " + std::to_string(width) + " x " +
            std::to_string(height);
    return false;
}
