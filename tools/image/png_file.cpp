/*
 * Writes pictures as PNG files through libpng's row interface and reads them through its
 * simplified one. Both public writers first check that the byte count matches the size, then go
 * through writeWholePng, which has writeRows fill a temporary file that is renamed only on
 * success. libpng's write errors come back by longjmp, which dictates where writeRows creates its
 * objects.
 */
#include "png_file.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "output_file.hpp"
#include "ppm.hpp"

namespace {

// libpng's structures for writing one file, destroyed together with their owner.
class PngWriteStruct {
public:
    // The info structure is made from the write structure, so png_ must be initialised first. If
    // either creation fails, info_ is null, which is why ready() tests only that.
    PngWriteStruct()
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
    // A copy would destroy the same structures a second time.
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    bool ready() const { return info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    // Members are initialised in the order of declaration, so png_ must stay above info_.
    png_structp png_;
    png_infop info_;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Writes the rows of a `width` x `height` picture of `channels` (3: RGB, 4: RGBA) bytes a pixel
// to `path` as it is.
bool writeRows(const std::string& path, int width, int height, int channels,
               const std::uint8_t* pixels, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = path + ": cannot open for writing";
        return false;
    }
    const PngWriteStruct writer;
    if (!writer.ready()) {
        error = path + ": cannot set up libpng";
        return false;
    }
    const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // Pointers into the caller's pixels, not copies; `pixels` must stay valid until the rows are
    // written.
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels + y * stride;
    }
    // libpng reports failures by longjmp back here; everything with a destructor was made
    // before this point and outlives the jump.
    if (setjmp(png_jmpbuf(writer.png()))) {
        error = path + ": libpng failed writing it";
        return false;
    }
    png_init_io(writer.png(), file.get());
    png_set_IHDR(writer.png(), writer.info(), static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The highest zlib level: slower to write, smaller files, and no effect on the pixels.
    png_set_compression_level(writer.png(), 9);
    // The calls must keep this order: header information, then all rows, then the end of the file.
    png_write_info(writer.png(), writer.info());
    // The library's row type is not const; it only reads the rows.
    png_write_rows(writer.png(), const_cast<png_bytepp>(rows.data()),
                   static_cast<png_uint_32>(height));
    png_write_end(writer.png(), writer.info());
    // release() gives up ownership first, so the file is not closed twice. The result matters
    // because closing writes out buffered bytes and can fail, for instance on a full disk.
    if (std::fclose(file.release()) != 0) {
        error = path + ": cannot finish writing";
        return false;
    }
    return true;
}

bool writeWholePng(const std::string& path, int width, int height, int channels,
                   const std::uint8_t* pixels, std::string& error) {
    return writeWhole(
        path,
        [&](const std::string& temporary, std::string& failure) {
            return writeRows(temporary, width, height, channels, pixels, failure);
        },
        error);
}

// Whether `bytes` are exactly the pixels of a picture of `width` x `height` with `channels`
// bytes a pixel; else says so in `error`.
bool pixelsFit(const std::string& path, int width, int height, int channels, std::size_t bytes,
               std::string& error) {
    // The signs are tested first, since a negative side would become a huge number in the casts. A
    // 2 x 3 picture with 3 channels needs exactly 18 bytes.
    if (width > 0 && height > 0 &&
        bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                     static_cast<std::size_t>(channels)) {
        return true;
    }
    error = path + ": " + std::to_string(bytes) + " bytes are no " + std::to_string(width) + " x " +
            std::to_string(height) + " picture of " + std::to_string(channels) + " bytes a pixel";
    return false;
}

}  // namespace

bool writePng(const std::string& path, const Picture& image, std::string& error) {
    if (!pixelsFit(path, image.width, image.height, 3, image.rgb.size(), error)) return false;
    return writeWholePng(path, image.width, image.height, 3, image.rgb.data(), error);
}

bool writeRgbaPng(const std::string& path, int width, int height,
                  std::span<const std::uint8_t> rgba, std::string& error) {
    if (!pixelsFit(path, width, height, 4, rgba.size(), error)) return false;
    return writeWholePng(path, width, height, 4, rgba.data(), error);
}

std::optional<Picture> readPng(const std::string& path, std::string& error) {
    // The simplified interface wants the structure zeroed and its version set before the first
    // call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = path + ": " + png.message;
        return std::nullopt;
    }
    // Set between reading the header and the pixels, this makes libpng convert palette, grey and
    // 16-bit files to three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    Picture image = makeBlackPicture(static_cast<int>(png.width), static_cast<int>(png.height));
    // The row stride of 0 means tightly packed rows, as Picture holds them. With no background
    // colour given, libpng blends transparent pixels onto what the buffer already holds, so they
    // come out over black.
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}
