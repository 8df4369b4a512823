#include "frames/frame_decoding.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <turbojpeg.h>

#include "frames/decompressor.hpp"
#include "frames/frame_header.hpp"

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

// Slot of each frame's pixels: frames that are decoded take the next free slot, in order; the
// others share the slot of the frame they repeat.
std::vector<std::size_t> slotsFor(const std::vector<std::size_t>& sameAs) {
    std::vector<std::size_t> slots(sameAs.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < sameAs.size(); ++i) {
        slots[i] = sameAs[i] == i ? next++ : slots[sameAs[i]];
    }
    return slots;
}

// The frames after frame 0 that are decoded at all, lowest first.
std::vector<std::size_t> decodedAfterFirst(const std::vector<std::size_t>& sameAs) {
    std::vector<std::size_t> frames;
    for (std::size_t i = 1; i < sameAs.size(); ++i) {
        if (sameAs[i] == i) frames.push_back(i);
    }
    return frames;
}

// The block for `frames` decoded frames; when the system refuses it, says so in a user's words.
LargePageBlock frameMemory(std::size_t frames, std::size_t shown) {
    const std::size_t bytes = kFrameBytes * frames;
    try {
        return LargePageBlock(bytes);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory for the " + std::to_string(shown) +
                                 " frames (" + std::to_string((bytes + 500000) / 1000000) + " MB)");
    }
}

}  // namespace

std::vector<std::size_t> firstAlike(const FrameJpegs& jpegs) {
    std::vector<std::size_t> same(jpegs.size());
    for (std::size_t i = 0; i < jpegs.size(); ++i) {
        same[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            // Not std::ranges::equal, which the web build's C++ library lacks.
            if (same[j] == j &&
                std::equal(jpegs[i].begin(), jpegs[i].end(), jpegs[j].begin(), jpegs[j].end())) {
                same[i] = j;
                break;
            }
        }
    }
    return same;
}

unsigned decodingWorkers() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

FrameDecoding::FrameDecoding(const FrameJpegs& jpegs, PixelLayout layout, unsigned workers)
    : jpegs_(jpegs),
      layout_(layout),
      workerCount_(workers > 0 ? workers : 1),
      sameAs_(firstAlike(jpegs)),
      slots_(slotsFor(sameAs_)),
      toDecode_(decodedAfterFirst(sameAs_)),
      block_(frameMemory(toDecode_.size() + 1, jpegs.size())),
      states_(jpegs.size(), State::Pending),
      errors_(jpegs.size()) {
    try {
        first_ = std::thread([this] {
            const Decompressor decompressor = makeDecompressor();
            decode(0, decompressor.get());
            {
                std::unique_lock lock(mutex_);
                started_.wait(lock, [this] { return workersStarted_ || stop_; });
            }
            work(decompressor.get());
        });
    } catch (const std::system_error&) {
        // No thread to be had: the frames are decoded where they are asked for, frame 0 now.
        own_ = makeDecompressor();
        decode(0, own_.get());
    }
}

void FrameDecoding::startWorkers() {
    {
        const std::lock_guard lock(mutex_);
        if (workersStarted_) return;
        workersStarted_ = true;
    }
    started_.notify_all();
    try {
        for (unsigned w = 1; w < workerCount_; ++w) {
            workers_.emplace_back([this] {
                const Decompressor decompressor = makeDecompressor();
                work(decompressor.get());
            });
        }
    } catch (const std::system_error&) {
        // Fewer threads than processors: those that started take all the frames.
    }
}

FrameDecoding::~FrameDecoding() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    started_.notify_all();
    if (first_.joinable()) first_.join();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void FrameDecoding::work(void* decompressor) {
    for (std::size_t n = next_++; n < toDecode_.size() && !stop_; n = next_++) {
        decode(toDecode_[n], decompressor);
    }
}

void FrameDecoding::decode(std::size_t i, void* decompressor) {
    std::string error;
    const std::span<const std::uint8_t> jpeg = jpegs_[i];
    const auto size = static_cast<unsigned long>(jpeg.size());
    // The header first: the buffer holds exactly one frame.
    if (checkFrameHeader(decompressor, jpeg, error)) {
        std::uint8_t* const into = block_.data() + slots_[i] * kFrameBytes;
        // Where the system has no large page at hand, the frame's first touch would trap once
        // for every 4 KiB of it.
        prefaultForWriting(into, kFrameBytes);
        if (tjDecompress2(decompressor, jpeg.data(), size, into, kFramePixelsWide, kFramePitch,
                          kFramePixelsHigh, turboFormat(layout_), TJFLAG_STOPONWARNING) != 0) {
            error = tjGetErrorStr2(decompressor);
        }
    }
    const bool failed = !error.empty();
    {
        const std::lock_guard lock(mutex_);
        states_[i] = failed ? State::Failed : State::Ready;
        errors_[i] = std::move(error);
    }
    if (failed) {
        stop_ = true;  // the program ends on the first failure; the rest is wasted work
    }
    done_.notify_all();
}

const std::uint8_t* FrameDecoding::pixels(std::size_t i) {
    if (i >= states_.size()) {
        throw std::out_of_range("no frame " + std::to_string(i) + " among " +
                                std::to_string(states_.size()));
    }
    const std::size_t decoded = sameAs_[i];
    if (decoded > 0) startWorkers();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (states_[decoded] == State::Ready) return block_.data() + slots_[i] * kFrameBytes;
        for (std::size_t f = 0; f < states_.size(); ++f) {
            if (states_[f] == State::Failed) {
                throw FrameDecodeError("frame " + std::to_string(f) + ": " + errors_[f]);
            }
        }
        if (first_.joinable() || !workers_.empty()) {
            done_.wait(lock);
            continue;
        }
        // No thread decodes: this one takes the next frame in the workers' order, which reaches
        // frame i before any frame after it.
        lock.unlock();
        // Frame i is pending and no thread decodes, so it lies ahead in the workers' order.
        const std::size_t n = next_++;
        if (n >= toDecode_.size()) {
            throw std::logic_error("frame " + std::to_string(i) + " is pending with none left");
        }
        decode(toDecode_[n], own_.get());
        lock.lock();
    }
}

void FrameDecoding::waitForAll() {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        pixels(i);
    }
}
