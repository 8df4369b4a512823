#include "frame_jpeg.hpp"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace {

constexpr int kQuality = 75;
constexpr UINT16 kDotsPerInch = 96;

// Returns control to compress() instead of letting the library end the process.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    std::array<char, JMSG_LENGTH_MAX> message;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message.data());
    std::longjmp(manager->jump, 1);
}

// A warning would mean the output is not what was asked for; treat it as an error.
void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0) onError(cinfo);
}

// Everything between setjmp and the last library call stays in this function, which keeps no
// local state that is read after a jump back.
bool compress(jpeg_compress_struct& cinfo, ErrorManager& errors, unsigned char*& out,
              unsigned long& outSize, const Picture& image) {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    if (setjmp(errors.jump)) return false;

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);

    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // YCbCr, standard Huffman tables, JFIF marker
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1;
    cinfo.X_density = kDotsPerInch;
    cinfo.Y_density = kDotsPerInch;
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = static_cast<std::size_t>(image.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const; it only reads the rows.
        JSAMPROW row = const_cast<JSAMPLE*>(image.rgb.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeFrameJpeg(const Picture& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        error = "picture size and pixel data disagree";
        return std::nullopt;
    }
    auto errors = std::make_unique<ErrorManager>();
    // The library's buffer for the compressed bytes, which it grows as it goes and the caller
    // frees, whatever happens; freed after the compressor, which may still point at it.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const std::unique_ptr<unsigned char*, void (*)(unsigned char**)> freeOut(
        &out, [](unsigned char** buffer) { std::free(*buffer); });
    jpeg_compress_struct cinfo{};
    const std::unique_ptr<jpeg_compress_struct, void (*)(j_compress_ptr)> destroyer(
        &cinfo, jpeg_destroy_compress);
    if (!compress(cinfo, *errors, out, outSize, image)) {
        error = std::string("JPEG encoder: ") + errors->message.data();
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(out, out + outSize);
}
