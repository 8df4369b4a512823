// frame_renderer <out_dir>: draws the player's 28 frames as out_dir/frame00.ppm .. frame27.ppm.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image.hpp"
#include "scene.hpp"
#include "schematic.hpp"
#include "sequence/frame_sequence.hpp"

namespace {

constexpr int kBandRows = 8;
constexpr int kLastFrame = kFrameCount - 1;

struct Job {
    int frame;
    int rowBegin;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_renderer <out_dir>\n");
        return 2;
    }
    const std::string outDir = argv[1];
    // Checked before the long render, so a typo costs no time.
    std::error_code ec;
    // With `ec` passed, a failed lookup returns false instead of throwing, so a missing path ends
    // here too.
    if (!std::filesystem::is_directory(outDir, ec)) {
        std::fprintf(stderr, "frame_renderer: %s is not a directory\n", outDir.c_str());
        return 1;
    }

    // An entry stays empty for frames outside the 3-D scene, and the workers choose the renderer
    // by that.
    std::vector<std::optional<LifterShot>> shots(kFrameCount);
    std::vector<Picture> frames(kFrameCount);
    std::vector<Job> jobs;
    for (int f = 0; f < kFrameCount; ++f) {
        // The last frame gets no picture and no jobs; it is copied from another once the workers
        // have finished.
        if (f == kLastFrame) {
            continue;
        }
        frames[static_cast<std::size_t>(f)] = makeBlackPicture(kFramePixelsWide, kFramePixelsHigh);
        if (isSceneFrame(f)) {
            shots[static_cast<std::size_t>(f)].emplace(f);
        }
        for (int row = 0; row < kFramePixelsHigh; row += kBandRows) {
            jobs.push_back({f, row});
        }
    }

    // Every pixel depends only on its frame and position, so the split over threads cannot
    // change a single byte.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one thread only, so bands never overlap; a
        // thread stops at its first index past the end. `jobs`, `shots` and `frames` are complete
        // before any thread starts and are not resized while they run.
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            const Job& job = jobs[j];
            const auto f = static_cast<std::size_t>(job.frame);
            const int rowEnd = std::min(kFramePixelsHigh, job.rowBegin + kBandRows);
            if (shots[f]) {
                shots[f]->drawRows(job.rowBegin, rowEnd, frames[f]);
            } else {
                drawSchematicRows(job.frame, job.rowBegin, rowEnd, frames[f]);
            }
        }
    };
    // hardware_concurrency() may return 0 when the count is unknown.
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    // Starts at 1 because the main thread takes jobs as well: a count of 8 launches 7 threads.
    for (unsigned i = 1; i < threadCount; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads) {
        t.join();
    }
    // Must follow the joins, or the source picture could still be partly drawn.
    frames[kLastFrame] = frames[kRepeatedFrame];

    for (int f = 0; f < kFrameCount; ++f) {
        std::string error;
        // The first failed write ends the run, leaving the files already written in place.
        if (!writePpm(outDir + "/" + framePpmName(f), frames[static_cast<std::size_t>(f)], error)) {
            std::fprintf(stderr, "frame_renderer: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
