/*
 * Reads and writes binary PPM pictures and names the frame files. readPpm loads the whole file,
 * lets HeaderReader walk the text fields, and takes the remaining bytes as pixels only if their
 * count matches the size exactly. writePpm leaves the format to TurboJPEG, after refusing the one
 * file ending that would change it.
 */
#include "ppm.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <turbojpeg.h>

namespace {

// Walks the text part of a PPM header: numbers separated by whitespace and # comments.
class HeaderReader {
public:
    // Keeps a reference, so `bytes` must outlive the reader.
    explicit HeaderReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    // Once endOfHeader has succeeded, this is the position of the first pixel byte; before that,
    // it is where parsing stopped.
    std::size_t offset() const { return pos_; }

    // Reads the next decimal number; false if none stands there.
    bool number(long& out) {
        skipSpaceAndComments();
        const std::size_t start = pos_;
        out = 0;
        // The limit keeps `out` from overflowing. Of 12345678 it takes 1234567 and leaves the 8,
        // and a value that large fails the caller's range checks anyway.
        while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_]) && out < 1000000) {
            out = out * 10 + (bytes_[pos_] - '0');
            ++pos_;
        }
        return pos_ > start;
    }
    // Passes over the single whitespace byte that ends the header.
    bool endOfHeader() {
        // Exactly one byte is passed, because the first pixel byte may itself have the value of a
        // space or newline.
        if (pos_ >= bytes_.size() || !std::isspace(bytes_[pos_])) return false;
        ++pos_;
        return true;
    }

private:
    void skipSpaceAndComments() {
        while (pos_ < bytes_.size()) {
            if (std::isspace(bytes_[pos_])) {
                ++pos_;
            } else if (bytes_[pos_] == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    const std::vector<std::uint8_t>& bytes_;
    // The caller must have checked that these two bytes exist.
    std::size_t pos_ = 2;  // after the magic number
};

}  // namespace

// Also supplies readPng with a buffer of the right size, whose zeros serve as the background
// there.
Picture makeBlackPicture(int width, int height) {
    Picture image;
    image.width = width;
    image.height = height;
    // The sides are widened before multiplying, so that a large picture does not overflow int.
    image.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return image;
}

std::optional<Picture> readPpm(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open";
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    // The length is tested first, so an empty or one-byte file is refused without reading past its
    // end.
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = path + ": expected a binary PPM (P6) at offset 0";
        return std::nullopt;
    }
    HeaderReader header(bytes);
    long width = 0, height = 0, maxValue = 0;
    // The calls run left to right and stop at the first failure, so they must stand in the order
    // of the file: width, height, maximum value, then the single separator.
    if (!header.number(width) || !header.number(height) || !header.number(maxValue) ||
        !header.endOfHeader()) {
        error = path + ": malformed PPM header near offset " + std::to_string(header.offset());
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || maxValue != 255) {
        error = path + ": expected a positive size and maxval 255, found " + std::to_string(width) +
                " x " + std::to_string(height) + " maxval " + std::to_string(maxValue);
        return std::nullopt;
    }
    const std::size_t pixelBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // A file cut short and one with extra bytes are both refused: 2 x 2 pixels need exactly 12
    // bytes. The offset never passes the end of the data, so the subtraction cannot wrap.
    if (bytes.size() - header.offset() != pixelBytes) {
        error = path + ": expected " + std::to_string(pixelBytes) + " bytes of pixels at offset " +
                std::to_string(header.offset()) + ", found " +
                std::to_string(bytes.size() - header.offset());
        return std::nullopt;
    }
    Picture image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header.offset()), bytes.end());
    return image;
}

bool writePpm(const std::string& path, const Picture& image, std::string& error) {
    // TurboJPEG picks the format by the name's ending: a BMP for .bmp, else this very PPM.
    std::string ending = path.substr(path.size() < 4 ? 0 : path.size() - 4);
    // Lower case catches .BMP too. The lambda takes an unsigned char because std::tolower is
    // undefined for negative values.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".bmp") {
        error = path + ": a PPM must not be named .bmp";
        return false;
    }
    // The library's pixel pointer is not const; it only reads the pixels.
    if (tjSaveImage(path.c_str(), const_cast<unsigned char*>(image.rgb.data()), image.width, 0,
                    image.height, TJPF_RGB, 0) != 0) {
        // Its messages may run over two lines ("Cannot open output file", then the reason).
        std::string message = tjGetErrorStr2(nullptr);
        std::replace(message.begin(), message.end(), '\n', ' ');
        error = path + ": " + message;
        return false;
    }
    return true;
}

std::string framePpmName(int frame) {
    // Large enough for any 32-bit int: 5 + 11 + 4 characters and the terminating zero make 21.
    char name[32];
    // Two digits are a minimum, not a limit: 7 gives frame07.ppm and 100 gives frame100.ppm.
    std::snprintf(name, sizeof name, "frame%02d.ppm", frame);
    return name;
}
