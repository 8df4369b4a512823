// contact_sheet <out.png> <frame.ppm>...: tiles the frames, shrunk 4 times, seven to a row,
// each with its index in the corner, into one PNG for looking the whole set over at once.

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openFile(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

// Reads one header number of a binary PPM, skipping white space and comments.
std::optional<int> readPpmNumber(std::FILE* f) {
    int c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = std::fgetc(f);
            }
        }
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9') {
        return std::nullopt;
    }
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 1 << 16) {
            return std::nullopt;
        }
        c = std::fgetc(f);
    }
    return static_cast<int>(value);
}

std::optional<Rgb> readPpm(const std::string& path, std::string& error) {
    File f = openFile(path, "rb");
    if (!f) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    if (std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '6') {
        error = path + ": not a binary PPM (P6)";
        return std::nullopt;
    }
    const std::optional<int> w = readPpmNumber(f.get());
    const std::optional<int> h = readPpmNumber(f.get());
    const std::optional<int> maxval = readPpmNumber(f.get());
    if (!w || !h || !maxval || *w <= 0 || *h <= 0 || *maxval != 255) {
        error = path + ": bad PPM header (need width, height and maxval 255)";
        return std::nullopt;
    }
    Rgb image{*w, *h, {}};
    image.bytes.resize(static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h) * 3);
    if (std::fread(image.bytes.data(), 1, image.bytes.size(), f.get()) != image.bytes.size()) {
        error = path + ": pixel data ends early";
        return std::nullopt;
    }
    return image;
}

constexpr int kShrink = 4;
constexpr int kColumns = 7;
constexpr int kGap = 4;
constexpr std::uint8_t kSheetGrey = 48;

// 3 x 5 digit shapes, one row per element, bit 2 is the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

void fill(Rgb& sheet, int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g,
          std::uint8_t b) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            std::uint8_t* p = &sheet.bytes[(static_cast<std::size_t>(y) * sheet.width + x) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

// Writes `number` in white 2x-scaled digits on a black plate with its top-left at (x0, y0).
void drawLabel(Rgb& sheet, int x0, int y0, int number) {
    const std::string text = std::to_string(number);
    constexpr int kScale = 2;
    const int width = static_cast<int>(text.size()) * 4 * kScale + kScale;
    fill(sheet, x0, y0, width, 7 * kScale, 0, 0, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = kDigits[static_cast<std::size_t>(text[i] - '0')];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if ((glyph[static_cast<std::size_t>(row)] >> (2 - col)) & 1) {
                    fill(sheet, x0 + kScale + (static_cast<int>(i) * 4 + col) * kScale,
                         y0 + kScale + row * kScale, kScale, kScale, 255, 255, 255);
                }
            }
        }
    }
}

// Box-filters `frame` down by kShrink into the sheet with its top-left at (x0, y0).
void placeTile(Rgb& sheet, const Rgb& frame, int x0, int y0) {
    const int tw = frame.width / kShrink;
    const int th = frame.height / kShrink;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            std::array<int, 3> sum{};
            for (int dy = 0; dy < kShrink; ++dy) {
                for (int dx = 0; dx < kShrink; ++dx) {
                    const std::size_t at =
                        (static_cast<std::size_t>(ty * kShrink + dy) * frame.width +
                         static_cast<std::size_t>(tx * kShrink + dx)) *
                        3;
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += frame.bytes[at + c];
                    }
                }
            }
            std::uint8_t* p =
                &sheet.bytes[(static_cast<std::size_t>(y0 + ty) * sheet.width + x0 + tx) * 3];
            for (std::size_t c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((sum[c] + kShrink * kShrink / 2) /
                                                 (kShrink * kShrink));
            }
        }
    }
}

bool writePng(const std::string& path, const Rgb& image, std::string& error) {
    File f = openFile(path, "wb");
    if (!f) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot set up libpng";
        return false;
    }
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            &image.bytes[static_cast<std::size_t>(y) * image.width * 3];
    }
    // libpng reports failures by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()),
                   static_cast<png_uint_32>(image.height));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f.release()) != 0) {
        error = "cannot finish writing " + path;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: contact_sheet <out.png> <frame.ppm>...\n");
        return 2;
    }
    std::vector<Rgb> frames;
    for (int i = 2; i < argc; ++i) {
        std::string error;
        std::optional<Rgb> frame = readPpm(argv[i], error);
        if (!frame) {
            std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
            return 1;
        }
        if (!frames.empty() &&
            (frame->width != frames[0].width || frame->height != frames[0].height)) {
            std::fprintf(stderr, "contact_sheet: %s: size differs from the first frame\n", argv[i]);
            return 1;
        }
        frames.push_back(std::move(*frame));
    }
    const int count = static_cast<int>(frames.size());
    const int tileW = frames[0].width / kShrink;
    const int tileH = frames[0].height / kShrink;
    const int columns = count < kColumns ? count : kColumns;
    const int rows = (count + kColumns - 1) / kColumns;
    Rgb sheet{columns * (tileW + kGap) + kGap, rows * (tileH + kGap) + kGap, {}};
    sheet.bytes.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, kSheetGrey);
    for (int i = 0; i < count; ++i) {
        const int x0 = kGap + (i % kColumns) * (tileW + kGap);
        const int y0 = kGap + (i / kColumns) * (tileH + kGap);
        placeTile(sheet, frames[static_cast<std::size_t>(i)], x0, y0);
        drawLabel(sheet, x0, y0, i);
    }
    std::string error;
    if (!writePng(argv[1], sheet, error)) {
        std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
