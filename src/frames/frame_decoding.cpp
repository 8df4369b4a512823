#include "frames/frame_decoding.hpp"

#include <turbojpeg.h>

#include <sys/mman.h>

#include <cassert>
#include <cstdint>
#include <new>

namespace {

int turboFormat(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Bgrx:
            return TJPF_BGRX;
        case PixelLayout::Rgbx:
            return TJPF_RGBX;
        case PixelLayout::Xrgb:
            return TJPF_XRGB;
        case PixelLayout::Xbgr:
            return TJPF_XBGR;
    }
    return TJPF_BGRX;
}

struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

}  // namespace

unsigned decodingWorkers() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

FrameDecoding::FrameDecoding(const FrameJpegs& jpegs, PixelLayout layout, unsigned workers)
    : jpegs_(jpegs),
      layout_(layout),
      states_(jpegs.size(), State::Pending),
      errors_(jpegs.size()),
      workerCount_(workers > 0 ? workers : 1) {
    // One block on 2 MiB pages where the system has them: first touching fresh memory costs a
    // fault for every page, and in 4 KiB pages the 34 MB of frames take thousands of them.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t bytes = kFrameBytes * jpegs.size();
    const std::size_t mapped = bytes + kHuge;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
    mapping_ = start;
    mappingBytes_ = mapped;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    frames_ =
        static_cast<std::uint8_t*>(start) + (((address + kHuge - 1) & ~(kHuge - 1)) - address);
    madvise(frames_, bytes, MADV_HUGEPAGE);  // a hint; 4 KiB pages do as well, only slower
    first_ = std::thread([this] {
        const Decompressor decompressor(tjInitDecompress());
        decode(0, decompressor.get());
    });
}

void FrameDecoding::startWorkers() {
    if (!workers_.empty()) return;
    for (unsigned w = 0; w < workerCount_; ++w) {
        workers_.emplace_back([this] { work(); });
    }
}

FrameDecoding::~FrameDecoding() {
    stop_ = true;
    first_.join();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    munmap(mapping_, mappingBytes_);
}

void FrameDecoding::work() {
    const Decompressor decompressor(tjInitDecompress());
    for (std::size_t i = next_++; i < jpegs_.size() && !stop_; i = next_++) {
        decode(i, decompressor.get());
    }
}

void FrameDecoding::decode(std::size_t i, void* decompressor) {
    std::string error;
    const std::span<const std::uint8_t> jpeg = jpegs_[i];
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (decompressor == nullptr) {
        error = tjGetErrorStr2(nullptr);
    } else if (jpeg.empty()) {
        error = "JPEG data are empty";
    } else if (tjDecompressHeader3(decompressor, jpeg.data(), size, &width, &height, &subsampling,
                                   &colorspace) != 0) {
        error = tjGetErrorStr2(decompressor);
    } else if (width != kFramePixelsWide || height != kFramePixelsHigh) {
        // Checked before decoding: the buffer holds exactly one frame.
        error = "expected 640 x 480 pixels, found " + std::to_string(width) + " x " +
                std::to_string(height);
    } else if (tjDecompress2(decompressor, jpeg.data(), size, frames_ + i * kFrameBytes,
                             kFramePixelsWide, kFramePitch, kFramePixelsHigh, turboFormat(layout_),
                             TJFLAG_STOPONWARNING) != 0) {
        error = tjGetErrorStr2(decompressor);
    }
    {
        const std::lock_guard lock(mutex_);
        states_[i] = error.empty() ? State::Ready : State::Failed;
        errors_[i] = std::move(error);
    }
    if (states_[i] == State::Failed) {
        stop_ = true;  // the program ends on the first failure; the rest is wasted work
    }
    done_.notify_all();
}

const std::uint8_t* FrameDecoding::pixels(std::size_t i) {
    assert(i < states_.size());
    if (i > 0) startWorkers();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (states_[i] == State::Ready) return frames_ + i * kFrameBytes;
        for (std::size_t f = 0; f < states_.size(); ++f) {
            if (states_[f] == State::Failed) {
                throw FrameDecodeError("frame " + std::to_string(f) + ": " + errors_[f]);
            }
        }
        done_.wait(lock);
    }
}

void FrameDecoding::waitForAll() {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        pixels(i);
    }
}
