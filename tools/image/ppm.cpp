#include "ppm.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Walks the text part of a PPM header: numbers separated by whitespace and # comments.
class HeaderReader {
public:
    explicit HeaderReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::size_t offset() const { return pos_; }

    // Reads the next decimal number; false if none stands there.
    bool number(long& out) {
        skipSpaceAndComments();
        const std::size_t start = pos_;
        out = 0;
        while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_]) && out < 1000000) {
            out = out * 10 + (bytes_[pos_] - '0');
            ++pos_;
        }
        return pos_ > start;
    }
    // Passes over the single whitespace byte that ends the header.
    bool endOfHeader() {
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
    std::size_t pos_ = 2;  // after the magic number
};

}  // namespace

Picture makeBlackPicture(int width, int height) {
    Picture image;
    image.width = width;
    image.height = height;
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
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = path + ": expected a binary PPM (P6) at offset 0";
        return std::nullopt;
    }
    HeaderReader header(bytes);
    long width = 0, height = 0, maxValue = 0;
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file) {
        error = path + ": cannot open for writing";
        return false;
    }
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fwrite(image.rgb.data(), 1, image.rgb.size(), file.get()) != image.rgb.size()) {
        error = path + ": cannot write";
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        error = path + ": cannot finish writing";
        return false;
    }
    return true;
}

std::string framePpmName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%02d.ppm", frame);
    return name;
}
