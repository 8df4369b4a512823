// Tiles the frames the build rendered, shrunk 4 times, seven to a row, each with its index in
// the corner, into one PNG for looking the whole set over at once; or checks that such a PNG
// still shows the frames.
//
//   contact_sheet <frames_dir> <sheet.png>          writes the sheet
//   contact_sheet --check <frames_dir> <sheet.png>  exits 1 naming the first tile that differs
//
// <frames_dir> holds frame00.ppm, frame01.ppm, ... as the frame renderer writes them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "png_file.hpp"
#include "ppm.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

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

// Paints the part of the `w` x `h` rectangle at (x0, y0) that lies on the sheet; the index of a
// tile of small frames may reach past it.
void fill(Picture& sheet, int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g,
          std::uint8_t b) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, sheet.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + w, sheet.width); ++x) {
            std::uint8_t* p = sheet.pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

// Writes `number` in white 2x-scaled digits on a black plate with its top-left at (x0, y0).
void drawLabel(Picture& sheet, int x0, int y0, int number) {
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
void placeTile(Picture& sheet, const Picture& frame, int x0, int y0) {
    const int tw = frame.width / kShrink;
    const int th = frame.height / kShrink;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            std::array<int, 3> sum{};
            for (int dy = 0; dy < kShrink; ++dy) {
                for (int dx = 0; dx < kShrink; ++dx) {
                    const std::uint8_t* q = frame.pixel(tx * kShrink + dx, ty * kShrink + dy);
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += q[c];
                    }
                }
            }
            std::uint8_t* p = sheet.pixel(x0 + tx, y0 + ty);
            for (std::size_t c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((sum[c] + kShrink * kShrink / 2) /
                                                 (kShrink * kShrink));
            }
        }
    }
}

// Reads the frames of `dir`, all of one size.
std::optional<std::vector<Picture>> readFrames(const std::string& dir, std::string& error) {
    std::vector<Picture> frames;
    for (int i = 0; i < kFrameCount; ++i) {
        std::optional<Picture> frame = readPpm(dir + "/" + framePpmName(i), error);
        if (!frame) {
            return std::nullopt;
        }
        if (!frames.empty() &&
            (frame->width != frames[0].width || frame->height != frames[0].height)) {
            error = dir + "/" + framePpmName(i) + ": size differs from the first frame";
            return std::nullopt;
        }
        frames.push_back(std::move(*frame));
    }
    return frames;
}

// Where the tiles lie on the sheet.
struct Layout {
    int tileWidth = 0;   // pixels
    int tileHeight = 0;  // pixels
    int width = 0;       // of the whole sheet, pixels
    int height = 0;

    Layout(int frameWidth, int frameHeight, int count)
        : tileWidth(frameWidth / kShrink), tileHeight(frameHeight / kShrink) {
        const int columns = count < kColumns ? count : kColumns;
        const int rows = (count + kColumns - 1) / kColumns;
        width = columns * (tileWidth + kGap) + kGap;
        height = rows * (tileHeight + kGap) + kGap;
    }
    // Top-left corner of tile `i`.
    int left(int i) const { return kGap + (i % kColumns) * (tileWidth + kGap); }
    int top(int i) const { return kGap + (i / kColumns) * (tileHeight + kGap); }
};

Picture makeSheet(const std::vector<Picture>& frames) {
    const int count = static_cast<int>(frames.size());
    const Layout layout(frames[0].width, frames[0].height, count);
    Picture sheet = makeBlackPicture(layout.width, layout.height);
    sheet.rgb.assign(sheet.rgb.size(), kSheetGrey);
    for (int i = 0; i < count; ++i) {
        placeTile(sheet, frames[static_cast<std::size_t>(i)], layout.left(i), layout.top(i));
        drawLabel(sheet, layout.left(i), layout.top(i), i);
    }
    return sheet;
}

// The first pixel of the `width` x `height` rectangle at (x0, y0) where the two pictures (of one
// size) differ, if any.
std::optional<std::array<int, 2>> firstDifference(const Picture& a, const Picture& b, int x0,
                                                  int y0, int width, int height) {
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            const std::uint8_t* p = a.pixel(x, y);
            const std::uint8_t* q = b.pixel(x, y);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                return std::array<int, 2>{x, y};
            }
        }
    }
    return std::nullopt;
}

// Compares the committed sheet with one made from the frames, tile by tile in frame order and
// then the rest; false with a one-line message naming the first tile that differs.
bool sheetMatches(const Picture& committed, const std::vector<Picture>& frames,
                  const std::string& sheetPath, const std::string& framesDir, std::string& error) {
    const Picture fresh = makeSheet(frames);
    const std::string rebuild = "; rebuild it with the contact_sheet_png target";
    if (committed.width != fresh.width || committed.height != fresh.height) {
        error = sheetPath + ": " + std::to_string(committed.width) + " x " +
                std::to_string(committed.height) + " pixels, but the frames in " + framesDir +
                " make a sheet of " + std::to_string(fresh.width) + " x " +
                std::to_string(fresh.height) + rebuild;
        return false;
    }
    const int count = static_cast<int>(frames.size());
    const Layout layout(frames[0].width, frames[0].height, count);
    for (int i = 0; i < count; ++i) {
        const auto at = firstDifference(committed, fresh, layout.left(i), layout.top(i),
                                        layout.tileWidth, layout.tileHeight);
        if (at) {
            error = sheetPath + ": tile " + std::to_string(i) + " differs from " + framesDir + "/" +
                    framePpmName(i) + " (sheet pixel " + std::to_string((*at)[0]) + ", " +
                    std::to_string((*at)[1]) + ")" + rebuild;
            return false;
        }
    }
    const auto at = firstDifference(committed, fresh, 0, 0, fresh.width, fresh.height);
    if (at) {
        error = sheetPath + ": the background between the tiles differs (sheet pixel " +
                std::to_string((*at)[0]) + ", " + std::to_string((*at)[1]) + ")" + rebuild;
        return false;
    }
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "contact_sheet: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string_view(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: contact_sheet [--check] <frames_dir> <sheet.png>\n");
        return 2;
    }
    const std::string framesDir = argv[check ? 2 : 1];
    const std::string sheetPath = argv[check ? 3 : 2];

    std::string error;
    const std::optional<std::vector<Picture>> frames = readFrames(framesDir, error);
    if (!frames) {
        return fail(error);
    }
    if (check) {
        const std::optional<Picture> committed = readPng(sheetPath, error);
        if (!committed) {
            return fail(error);
        }
        return sheetMatches(*committed, *frames, sheetPath, framesDir, error) ? 0 : fail(error);
    }
    return writePng(sheetPath, makeSheet(*frames), error) ? 0 : fail(error);
}
