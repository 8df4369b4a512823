#pragma once

#include <memory>

#include <turbojpeg.h>

// A TurboJPEG decompressor, destroyed with its owner; null if TurboJPEG could not start one.
struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

inline Decompressor makeDecompressor() { return Decompressor(tjInitDecompress()); }
