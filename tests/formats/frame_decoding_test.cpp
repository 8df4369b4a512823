// The program's decoding of the frames: straight into 32-bit pixels of the display's layout,
// frame 0 first, the others on worker threads, failures named by frame.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"
#include "frames/frame_decoding.hpp"

#ifdef __linux__
#include <sys/resource.h>
#endif

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Lets this process map at most `room` more bytes than it has mapped now. Linux only; elsewhere
// the process ends with status 3.
void limitGrowthTo([[maybe_unused]] std::size_t room) {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::size_t kib = 0;
    for (std::string word; status >> word;) {
        if (word == "VmSize:") {
            status >> kib;
            break;
        }
    }
    const rlimit limit{kib * 1024 + room, kib * 1024 + room};
    if (kib == 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fputs("cannot limit the address space\n", stderr);
        std::_Exit(3);
    }
#else
    std::fputs("cannot limit the address space on this system\n", stderr);
    std::_Exit(3);
#endif
}

bool threadStarts() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// A hash of the red, green and blue of every pixel of a frame, whose pixels are `bytes` apart
// with the channels at the given offsets.
std::uint64_t fingerprint(const std::uint8_t* pixels, int bytes, int red, int green, int blue) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (std::size_t p = 0; p < std::size_t{640} * 480; ++p) {
        for (const int channel : {red, green, blue}) {
            hash = (hash ^ pixels[p * bytes + channel]) * 1099511628211u;
        }
    }
    return hash;
}

class FrameDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto description = readWindowDescription(embeddedWindowDescription(), error);
        ASSERT_TRUE(description) << error;
        jpegs_ = description->frames;
    }

    // The stored frames with frame `i` replaced by `bytes`.
    FrameJpegs withFrame(std::size_t i, const std::vector<std::uint8_t>& bytes) const {
        FrameJpegs jpegs = jpegs_;
        jpegs[i] = bytes;
        return jpegs;
    }

    std::vector<std::uint8_t> stored(std::size_t i) const {
        return {jpegs_[i].begin(), jpegs_[i].end()};
    }

    FrameJpegs jpegs_{};
};

TEST_F(FrameDecodingTest, EveryLayoutHoldsTheDecodersColoursInItsOwnPlaces) {
    struct Case {
        PixelLayout layout;
        int red, green, blue;  // byte offsets within a pixel
    };
    const Case cases[] = {
        {PixelLayout::Bgrx, 2, 1, 0},
        {PixelLayout::Rgbx, 0, 1, 2},
        {PixelLayout::Xrgb, 1, 2, 3},
        {PixelLayout::Xbgr, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        FrameDecoding decoding(jpegs_, c.layout, 2);
        ASSERT_NO_THROW(decoding.waitForAll());
        for (const std::size_t frame : {std::size_t{0}, std::size_t{13}, std::size_t{27}}) {
            std::string error;
            const auto rgb = decodeJpeg(jpegs_[frame], error);
            ASSERT_TRUE(rgb) << error;
            const std::uint8_t* pixels = decoding.pixels(frame);
            std::size_t differing = 0;
            for (std::size_t p = 0; p < std::size_t{640} * 480; ++p) {
                const std::uint8_t* px = pixels + p * 4;
                const std::uint8_t* want = rgb->rgb.data() + p * 3;
                differing +=
                    px[c.red] != want[0] || px[c.green] != want[1] || px[c.blue] != want[2];
            }
            EXPECT_EQ(differing, 0u) << "frame " << frame;
        }
    }
}

TEST_F(FrameDecodingTest, AnyNumberOfWorkersDecodesEveryFrameAlike) {
    // The thread of frame 0 works on with the others; with one worker it does all the frames.
    FrameDecoding alone(jpegs_, PixelLayout::Bgrx, 1);
    ASSERT_NO_THROW(alone.waitForAll());
    for (const unsigned workers : {2u, 5u}) {
        FrameDecoding decoding(jpegs_, PixelLayout::Bgrx, workers);
        ASSERT_NO_THROW(decoding.waitForAll());
        for (std::size_t frame = 0; frame < jpegs_.size(); ++frame) {
            EXPECT_EQ(std::memcmp(decoding.pixels(frame), alone.pixels(frame), kFrameBytes), 0)
                << workers << " workers, frame " << frame;
        }
    }
}

TEST_F(FrameDecodingTest, AFrameOutsideTheSetIsAnErrorNotAReadPastTheTables) {
    FrameDecoding decoding(jpegs_, PixelLayout::Bgrx, 2);
    EXPECT_NO_THROW(decoding.pixels(jpegs_.size() - 1));
    for (const std::size_t i : {jpegs_.size(), jpegs_.size() + 1, static_cast<std::size_t>(-1)}) {
        EXPECT_THROW(decoding.pixels(i), std::out_of_range) << "frame " << i;
    }
    EXPECT_NO_THROW(decoding.waitForAll());
}

TEST_F(FrameDecodingTest, FramesStoredAsTheSameBytesAreDecodedOnceAndShareTheirPixels) {
    // Frame 5 given frame 3's bytes, from memory of its own: alike by content, not by place.
    const std::vector<std::uint8_t> copy = stored(3);
    const FrameJpegs jpegs = withFrame(5, copy);
    FrameDecoding decoding(jpegs, PixelLayout::Bgrx, 2);
    ASSERT_NO_THROW(decoding.waitForAll());
    EXPECT_EQ(decoding.pixels(5), decoding.pixels(3));
    FrameDecoding apart(jpegs_, PixelLayout::Bgrx, 2);
    ASSERT_NO_THROW(apart.waitForAll());
    for (std::size_t frame = 0; frame < jpegs.size(); ++frame) {
        const std::size_t want = frame == 5 ? 3 : frame;
        EXPECT_EQ(std::memcmp(decoding.pixels(frame), apart.pixels(want), kFrameBytes), 0)
            << "frame " << frame;
    }
    // The stored sequence ends on frame 17 again.
    EXPECT_EQ(apart.pixels(27), apart.pixels(17));

    // A repeat of a frame that cannot be decoded fails with it, under the first one's number.
    std::vector<std::uint8_t> cut = stored(4);
    cut.resize(cut.size() / 2);
    FrameJpegs broken = withFrame(4, cut);
    broken[6] = cut;
    FrameDecoding failing(broken, PixelLayout::Bgrx, 2);
    try {
        failing.pixels(6);
        ADD_FAILURE() << "frame 6 came out";
    } catch (const FrameDecodeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("frame 4: ", 0), 0u) << e.what();
    }
}

TEST_F(FrameDecodingTest, AFrameThatCannotBeDecodedIsNamedWithTheDecodersMessage) {
    std::vector<std::uint8_t> cut = stored(9);
    cut.resize(cut.size() / 2);
    std::vector<std::uint8_t> wide = stored(20);
    // The frame header's width, big-endian, at offset 7 of the SOF0 segment (FF C0).
    for (std::size_t i = 0; i + 8 < wide.size(); ++i) {
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
            wide[i + 7] = 0x02;
            wide[i + 8] = 0x81;  // 641
            break;
        }
    }
    struct Case {
        const char* name;
        std::size_t frame;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"cut short", 9, cut, "frame 9: "},
        {"another size", 20, wide, "frame 20: expected 640 x 480 pixels, found 641 x 480"},
        {"frame 0 empty", 0, {}, "frame 0: JPEG data are empty"},
        {"not a JPEG", 27, {0x00, 0x01, 0x02, 0x03}, "frame 27: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameJpegs jpegs = withFrame(c.frame, c.bytes);
        FrameDecoding decoding(jpegs, PixelLayout::Bgrx, 2);
        try {
            decoding.pixels(c.frame);
            ADD_FAILURE() << "frame " << c.frame << " came out";
        } catch (const FrameDecodeError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
        EXPECT_THROW(decoding.waitForAll(), FrameDecodeError);
    }
}

TEST_F(FrameDecodingTest, EndsCleanlyWhileTheWorkersAreStillDecoding) {
    // Destroyed at once, after frame 0 only (the workers not started), and after frame 1 (the
    // workers started, most frames still to come): whatever it handed out meanwhile is the
    // frame's picture, and it neither waits for the rest nor leaves a thread behind (the
    // sanitizer build would report one touching freed memory).
    std::array<std::uint64_t, 2> want{};
    for (std::size_t frame = 0; frame < want.size(); ++frame) {
        std::string error;
        const auto rgb = decodeJpeg(jpegs_[frame], error);
        ASSERT_TRUE(rgb) << error;
        want[frame] = fingerprint(rgb->rgb.data(), 3, 0, 1, 2);
    }
    for (int round = 0; round < 21; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // On the heap, as the window system holds it: a thread left behind would then touch
        // memory the sanitizer knows is freed, not a stack slot the next round reuses.
        auto decoding = std::make_unique<FrameDecoding>(jpegs_, PixelLayout::Bgrx, 3);
        const int asked = round % 3;  // frames asked for before the end: none, 0, or 1 and 0
        if (asked == 2) {
            EXPECT_EQ(fingerprint(decoding->pixels(1), 4, 2, 1, 0), want[1]);
        }
        if (asked >= 1) {
            EXPECT_EQ(fingerprint(decoding->pixels(0), 4, 2, 1, 0), want[0]);
        }
        decoding.reset();
    }
}

// The limits of the address space below cannot be set under AddressSanitizer or
// ThreadSanitizer, whose shadow memory takes terabytes of it, nor outside Linux.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__linux__)
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif

TEST_F(FrameDecodingTest, WithNoThreadToBeHadEachFrameIsDecodedOnTheThreadThatAsksForIt) {
    if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit under a sanitizer";
    // A fresh process, not a fork of this one: the stacks of threads that ended here are kept
    // for reuse, and a fork would start threads on them without mapping anything.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::uint64_t> want;
    for (const auto jpeg : jpegs_) {
        std::string error;
        const auto rgb = decodeJpeg(jpeg, error);
        ASSERT_TRUE(rgb) << error;
        want.push_back(fingerprint(rgb->rgb.data(), 3, 0, 1, 2));
    }
    // Room for the frames' memory (27 different frames on whole 2 MiB pages, one more page to
    // align them) and the decoder's buffers, but not for a thread's stack of 8 MiB.
    std::set<std::vector<std::uint8_t>> different;
    for (const auto jpeg : jpegs_) different.emplace(jpeg.begin(), jpeg.end());
    const std::size_t block =
        (different.size() * kFrameBytes + 2 * kMiB - 1) / (2 * kMiB) * 2 * kMiB;
    EXPECT_EXIT(
        {
            limitGrowthTo(block + 2 * kMiB + 3 * kMiB);
            FrameDecoding decoding(jpegs_, PixelLayout::Bgrx, 2);
            if (threadStarts()) {
                std::fputs("a thread could still be started\n", stderr);
                std::_Exit(2);
            }
            int differing = 0;
            for (std::size_t i = 27; i-- > 0;) {
                differing += fingerprint(decoding.pixels(i), 4, 2, 1, 0) != want[i];
            }
            differing += fingerprint(decoding.pixels(27), 4, 2, 1, 0) != want[27];
            std::fprintf(stderr, "frames differing from the threaded decode: %d\n", differing);
            std::_Exit(differing == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "frames differing from the threaded decode: 0");
}

TEST_F(FrameDecodingTest, RefusedMemoryIsReportedInAUsersWords) {
    if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit under a sanitizer";
    // 27 different frames of 640 x 480 x 4 bytes: 33.2 MB, where 8 MiB are left.
    EXPECT_EXIT(
        {
            limitGrowthTo(8 * kMiB);
            try {
                FrameDecoding decoding(jpegs_, PixelLayout::Bgrx, 2);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "[%s]\n", e.what());
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "\\[not enough memory for the 28 frames \\(33 MB\\)\\]");
}

}  // namespace
