#include "frame_jpeg.hpp"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jerror.h>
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

// Collects the compressed bytes into a vector owned by the caller.
struct VectorDestination {
    jpeg_destination_mgr pub;  // first, as with ErrorManager
    std::vector<std::uint8_t>* out;
    std::array<JOCTET, 16384> chunk;

    bool append(std::size_t count) noexcept {
        try {
            out->insert(out->end(), chunk.begin(), chunk.begin() + static_cast<long>(count));
            return true;
        } catch (...) {
            return false;
        }
    }
};

VectorDestination& destinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

void initDestination(j_compress_ptr cinfo) {
    auto& dest = destinationOf(cinfo);
    dest.pub.next_output_byte = dest.chunk.data();
    dest.pub.free_in_buffer = dest.chunk.size();
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto& dest = destinationOf(cinfo);
    if (!dest.append(dest.chunk.size())) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    initDestination(cinfo);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto& dest = destinationOf(cinfo);
    if (!dest.append(dest.chunk.size() - dest.pub.free_in_buffer)) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
}

// Everything between setjmp and the last library call stays in this function, which keeps no
// local state that is read after a jump back.
bool compress(jpeg_compress_struct& cinfo, ErrorManager& errors, VectorDestination& dest,
              const Picture& image) {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    if (setjmp(errors.jump)) return false;

    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;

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
    std::vector<std::uint8_t> jpeg;
    auto errors = std::make_unique<ErrorManager>();
    auto dest = std::make_unique<VectorDestination>();
    dest->out = &jpeg;
    jpeg_compress_struct cinfo{};
    const std::unique_ptr<jpeg_compress_struct, void (*)(j_compress_ptr)> destroyer(
        &cinfo, jpeg_destroy_compress);
    if (!compress(cinfo, *errors, *dest, image)) {
        error = std::string("JPEG encoder: ") + errors->message.data();
        return std::nullopt;
    }
    return jpeg;
}
