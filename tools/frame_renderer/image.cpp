#include "image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

Image makeBlackImage(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return image;
}

namespace {

std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

void setPixel(Image& image, int x, int y, double r, double g, double b) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(x)) *
                           3;
    image.rgb[at] = toByte(r);
    image.rgb[at + 1] = toByte(g);
    image.rgb[at + 2] = toByte(b);
}

bool writePpm(const std::string& path, const Image& image, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fwrite(image.rgb.data(), 1, image.rgb.size(), file.get()) != image.rgb.size()) {
        error = "cannot write " + path;
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        error = "cannot finish writing " + path;
        return false;
    }
    return true;
}
