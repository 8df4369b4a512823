/*
 * Launches the programs in rotating order with the tracer preloaded, and turns each launch's log
 * into a list of marks holding running totals. printLaunchPhases keeps these lists by program and
 * prints nothing until all rounds are done. printProgram then compares only launches with an
 * identical sequence of steps, because each row is the difference between neighbouring marks at
 * the same index.
 */
#include "launch_phases_report.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "child_process.hpp"
#include "launch_detector.hpp"
#include "median.hpp"
#include "test_files.hpp"

namespace {

// Where one launch had got to at one step.
struct Mark {
    std::string step;
    double ms = 0;  // since the fork
    // This count and the two below are running totals up to the step; printProgram subtracts the
    // previous mark to get a phase's share.
    double requests = 0;
    double replies = 0;
    double eventWaits = 0;
};
using Marks = std::vector<Mark>;

// The tracer's notes of one launch, the fork first and the picture on screen last.
Marks readMarks(const std::string& log, Clock::time_point forked, double msToPicture) {
    // The notes carry CLOCK_MONOTONIC times, so Clock must count from the same epoch for the
    // subtraction below to mean anything.
    const auto forkNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(forked.time_since_epoch()).count();
    Marks marks{{"fork", 0, 0, 0, 0}};
    std::istringstream lines(log);
    std::string step;
    long long ns = 0;
    double requests = 0, replies = 0, waits = 0;
    // Reading ends at the first line that does not parse; an empty log leaves just the fork. The
    // subtraction is done in whole nanoseconds before the conversion: a fork at 5,000,000,000 and
    // a note at 5,012,500,000 give 12.5 ms.
    while (lines >> step >> ns >> requests >> replies >> waits) {
        marks.push_back({step, static_cast<double>(ns - forkNs) / 1e6, requests, replies, waits});
    }
    // The tracer reads the clock before it takes its lock, so two threads can append their notes
    // out of time order.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.ms < b.ms; });
    // What the server did after the last note is not counted: the counts stay.
    Mark onScreen = marks.back();
    onScreen.step = "on-screen";
    onScreen.ms = msToPicture;
    // Added after the sort, so it is the last row whatever times the notes carry.
    marks.push_back(onScreen);
    return marks;
}

// The key for grouping launches: step names hold no spaces, so equal keys mean the same steps in
// the same order.
std::string stepsOf(const Marks& marks) {
    std::string steps;
    for (const Mark& mark : marks) steps += mark.step + ' ';
    return steps;
}

// `launches` must hold at least one launch, or there is no order to pick.
void printProgram(const std::string& name, const std::vector<Marks>& launches) {
    // Launches may reach their steps in a different order (a thread's note before another's);
    // the order most of them share is the one shown.
    std::map<std::string, int> orders;
    for (const Marks& marks : launches) ++orders[stepsOf(marks)];
    // The largest group wins even without a majority: of 11 launches split 5, 4 and 2, the 5 are
    // shown. On a tie the key that sorts first wins.
    const auto common = std::max_element(orders.begin(), orders.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first;
    std::vector<const Marks*> alike;
    for (const Marks& marks : launches) {
        if (stepsOf(marks) == common) alike.push_back(&marks);
    }
    std::printf("  %s, %zu of %zu launches in this order of steps:\n", name.c_str(), alike.size(),
                launches.size());
    std::printf("    %-32s %9s %9s %9s %8s %8s\n", "step reached", "from fork", "phase ms",
                "requests", "replies", "ev.waits");
    const std::size_t steps = alike.front()->size();
    for (std::size_t s = 0; s < steps; ++s) {
        std::vector<double> at, phase, requests, replies, waits;
        for (const Marks* marks : alike) {
            const Mark& mark = (*marks)[s];
            // The first row is compared with itself, so its phase and counts are zero.
            const Mark& before = (*marks)[s == 0 ? 0 : s - 1];
            at.push_back(mark.ms);
            phase.push_back(mark.ms - before.ms);
            requests.push_back(mark.requests - before.requests);
            replies.push_back(mark.replies - before.replies);
            waits.push_back(mark.eventWaits - before.eventWaits);
        }
        // Each column has its own median, so phases need not add up to the time from the fork:
        // steps at 1, 2, 9 ms and then 10, 4, 10 ms have medians 2 and 10, but the phase between
        // them has median 2.
        std::printf("    %-32s %9.2f %9.2f %9.0f %8.0f %8.0f\n", (*alike.front())[s].step.c_str(),
                    median(at), median(phase), median(requests), median(replies), median(waits));
    }
}

}  // namespace

void printLaunchPhases(const std::string& display, const std::string& tracer,
                       const std::vector<TracedProgram>& programs, int rounds) {
    LaunchDetector detector(display);
    const TempPath folder(TempPath::Kind::Directory, "bench-phases");
    std::vector<std::vector<Marks>> launches(programs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            // With four programs, round 1 runs 1, 2, 3, 0, so no program keeps the same place in
            // every round.
            const std::size_t which = (static_cast<std::size_t>(round) + turn) % programs.size();
            const TracedProgram& program = programs[which];
            // The tracer appends, so each launch needs a log of its own.
            const auto log =
                folder.path() / ("launch-" + std::to_string(round) + "-" + std::to_string(which));
            SpawnOptions options;
            options.display = display;
            options.environment = {"LD_PRELOAD=" + tracer, "LAUNCH_PHASES_LOG=" + log.string()};
            detector.expectNewWindow(*program.picture);
            ChildProcess process(program.command, options);
            LaunchSighting sighting;
            try {
                sighting =
                    detector.watch(process, std::chrono::milliseconds(1), std::chrono::seconds(20));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(program.name + ", traced: " + e.what());
            }
            // The tracer writes each note straight to the file, so ending the process by a signal
            // loses no buffered notes.
            process.stop(SIGTERM, std::chrono::seconds(2));
            launches[which].push_back(
                readMarks(readFile(log), process.startedAt(), sighting.msToPicture));
        }
    }
    std::printf(
        "launch phases, no session bus, medians of %d launches each with a tracer preloaded "
        "(times with it, not those above); each row is the step a launch reached and the phase "
        "that ended there; requests as they left for the server:\n",
        rounds);
    for (std::size_t which = 0; which < programs.size(); ++which) {
        printProgram(programs[which].name, launches[which]);
    }
}
