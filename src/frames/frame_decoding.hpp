#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "description/frame_store.hpp"
#include "frames/decompressor.hpp"
#include "frames/large_page_block.hpp"
#include "sequence/frame_sequence.hpp"

// How the four bytes of a 32-bit pixel lie in memory, first byte first; X is unused.
enum class PixelLayout { Bgrx, Rgbx, Xrgb, Xbgr };

inline constexpr int kFramePitch = kFramePixelsWide * 4;  // bytes from one row to the next
inline constexpr std::size_t kFrameBytes = std::size_t{kFramePitch} * kFramePixelsHigh;

// A frame that could not be decoded: "frame <i>: <decoder's message>".
class FrameDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 28 frames decoded once each, straight into 32-bit pixels of one layout, 640 x 480 with
// kFramePitch bytes a row, in memory that lives as long as this object. Frame 0 is decoded
// first, on a thread of its own, while the constructing thread goes on with its own work; the
// others on worker threads, lowest index first, once they are started. The thread of frame 0 is
// one of the workers. Where no thread can be started, each frame is decoded on the thread that
// asks for it. Frames stored as the same bytes (the sequence ends on a repeat of an earlier
// frame) are decoded once and share their pixels.
class FrameDecoding {
public:
    // Starts decoding frame 0, for `workers` threads (at least one; the thread of frame 0 among
    // them) to take on frames 1 to 27 once started. `jpegs` must outlive this object. A failure of
    // frame 0 is kept like any other and reported by pixels(0). Throws std::runtime_error
    // ("not enough memory for the 28 frames (33 MB)") when the system refuses the frames' memory.
    FrameDecoding(const FrameJpegs& jpegs, PixelLayout layout, unsigned workers);

    // Starts the workers on frames 1 to 27, if they have not started yet. Their first touch of
    // fresh memory contends with every other thread of the process that maps memory, so a
    // program starts them once its first frame is on screen.
    void startWorkers();
    // Lets the workers finish the frame each has in hand, then joins them.
    ~FrameDecoding();
    FrameDecoding(const FrameDecoding&) = delete;
    FrameDecoding& operator=(const FrameDecoding&) = delete;

    // The pixels of frame i, once decoded; waits for them, starting the workers if need be.
    // Throws FrameDecodeError when frame i could not be decoded, or when another frame failed
    // first (the workers then stop); std::out_of_range when there is no frame i.
    const std::uint8_t* pixels(std::size_t i);

    // Waits until every frame is decoded; throws FrameDecodeError naming the lowest failed
    // frame if any failed.
    void waitForAll();

private:
    enum class State { Pending, Ready, Failed };

    void work(void* decompressor);
    void decode(std::size_t i, void* decompressor);

    const FrameJpegs& jpegs_;
    const PixelLayout layout_;
    const unsigned workerCount_;
    const std::vector<std::size_t> sameAs_;    // the lowest frame stored as the same bytes
    const std::vector<std::size_t> slots_;     // where each frame's pixels lie in block_
    const std::vector<std::size_t> toDecode_;  // the frames after 0 the workers decode, in order
    LargePageBlock block_;                     // slot s at s * kFrameBytes; outlives the threads
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable started_;   // the workers may start, or the decoding ends
    bool workersStarted_ = false;       // guarded by mutex_
    std::vector<State> states_;         // guarded by mutex_; of the frames that are decoded
    std::vector<std::string> errors_;   // guarded by mutex_
    std::atomic<std::size_t> next_{0};  // into toDecode_
    std::atomic<bool> stop_{false};
    std::thread first_;                 // decodes frame 0, then works with the others
    std::vector<std::thread> workers_;  // the others
    Decompressor own_;                  // the asking thread's, when no thread could be started
};

// For each frame, the lowest frame stored as the same bytes; itself when there is none. Such
// frames are decoded once and show the same picture.
std::vector<std::size_t> firstAlike(const FrameJpegs& jpegs);

// Worker threads for a machine: one for each of its processors. The thread that starts the
// decoding mostly waits on the display meanwhile, so it takes none of them.
unsigned decodingWorkers();
