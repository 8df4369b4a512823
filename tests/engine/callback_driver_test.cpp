// The driver of a host that calls back (a browser's frame callback): the same turns as the
// blocking driver, the pause turned into a deadline that callbacks before it leave alone.
#include "engine/callback_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/driver.hpp"
#include "session.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = CallbackDriver::Clock;

// What a run left behind, for comparing two drivers on the same script.
struct Outcome {
    std::vector<int> handed;
    std::vector<int> onScreen;
    int passes;
    bool ended;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "passes " << o.passes << (o.ended ? ", ended" : "") << ", on screen";
    for (const int f : o.onScreen) *out << " " << f;
}

Outcome outcomeOf(const Session& session) {
    return {session.indices(session.window.handed), session.indices(session.window.onScreen),
            session.window.passes, session.ended()};
}

// The script run by the blocking driver, waiting for the activation in its first pass.
Outcome blocking(const Script& script, int lastPass) {
    Session session(lastPass);
    for (const auto& [pass, events] : script) session.window.at(pass, events);
    session.driver.run();
    return outcomeOf(session);
}

// The same script run by callbacks every `period`, as a display's refreshes would come.
Outcome byCallbacks(const Script& script, int lastPass, Clock::duration period) {
    Session session(lastPass);
    for (const auto& [pass, events] : script) session.window.at(pass, events);
    CallbackDriver driver(*session.form, session.window);
    Clock::time_point now{};
    int callbacks = 0;
    while (driver.callback(now) && callbacks < 10'000'000) {
        now += period;
        ++callbacks;
    }
    EXPECT_LT(callbacks, 10'000'000) << "the run did not end";
    return outcomeOf(session);
}

TEST(CallbackDriver, RunsTheSameTurnsAsTheBlockingDriver) {
    // Pass 1 waits for the activation; the loading's and the loop's passes follow it.
    const auto pass = [](int p) { return 1 + p; };
    const struct {
        const char* name;
        Script script;
        int lastPass;
    } cases[] = {
        {"the ring at the start pace", {{1, {Activate{}}}}, pass(afterStep(4))},
        {"keys before and after the activation in its pass",
         {{1, {key(' '), Activate{}, key('-')}}},
         pass(afterStep(5))},
        {"a key in the loading and a stop in a pause",
         {{1, {Activate{}}}, {pass(loadingPass(9)), {key(' ')}}, {pass(afterStep(2)), {key('*')}}},
         pass(afterStep(6))},
        {"the quickest pace and a scrub",
         {{1, {Activate{}}},
          {pass(afterStep(1)), {MouseMove{0, 0}}},
          {pass(afterStep(3)), {Click{}, MouseMove{5, 9}}},
          {pass(afterStep(4)), {MouseMove{5, 3}}}},
         pass(afterStep(7))},
        {"ESC while loading", {{1, {Activate{}}}, {pass(loadingPass(5)), {kEsc}}}, 100},
        {"a double-click in a pause", {{1, {Activate{}}}, {pass(afterStep(2)), {DblClick{}}}}, 100},
        {"closed before the activation", {{1, {Event::closeRequest(), Activate{}}}}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected = blocking(c.script, c.lastPass);
        // Callbacks far apart and close together alike: one turn at most per callback.
        for (const auto period :
             {Clock::duration(16667us), Clock::duration(1ms), Clock::duration(3s)}) {
            EXPECT_EQ(byCallbacks(c.script, c.lastPass, period), expected)
                << "every " << std::chrono::duration<double>(period).count() << " s";
        }
    }
}

TEST(CallbackDriver, CallbacksWithinAPauseDoNothingAndTheFirstAfterItMakesThePass) {
    Session session(100);
    CallbackDriver driver(*session.form, session.window);
    const Clock::time_point start{};
    session.form->Form_Activate();
    // The 27 loading turns, each pass in the next callback, whenever it comes.
    for (int i = 0; i <= 27; ++i) ASSERT_TRUE(driver.callback(start));
    ASSERT_EQ(session.window.passes, 27);
    // The first step is handed over; its pause is the start pace's 1000001 idle steps.
    EXPECT_EQ(session.indices(session.window.handed).back(), 1);
    ASSERT_EQ(driver.passDue(), start + 1000001us);
    for (const auto at : {0us, 1us, 500000us, 1000000us}) {
        ASSERT_TRUE(driver.callback(start + at));
        EXPECT_EQ(session.window.passes, 27) << "a pass " << at.count() << " us into the pause";
    }
    EXPECT_EQ(session.indices(session.window.onScreen).back(), 0);
    ASSERT_TRUE(driver.callback(start + 1000001us));
    EXPECT_EQ(session.window.passes, 28);
    EXPECT_EQ(session.indices(session.window.onScreen).back(), 1);
    // The next pause counts from the callback that began it.
    EXPECT_EQ(driver.passDue(), start + 1000001us + 1000001us);
    // A late callback ends a pause no less: the next step's frame is on screen in its pass.
    ASSERT_TRUE(driver.callback(start + 10s));
    EXPECT_EQ(session.indices(session.window.onScreen).back(), 2);
    EXPECT_TRUE(session.window.pauses.empty()) << "the window system was asked to wait";
}

TEST(CallbackDriver, AfterTheEndCallbacksDoNothing) {
    Session session(100);
    session.window.at(3, {kEsc});
    CallbackDriver driver(*session.form, session.window);
    session.form->Form_Activate();
    int callbacks = 0;
    while (driver.callback(Clock::time_point{}) && callbacks < 100) ++callbacks;
    EXPECT_EQ(session.window.passes, 3);
    EXPECT_FALSE(driver.callback(Clock::time_point{} + 1h));
    EXPECT_EQ(session.window.passes, 3);
}

TEST(CallbackDriver, APauseBeyondTheClocksReachEndsAtItsLastMoment) {
    const Clock::time_point late = Clock::time_point::max() - 1s;
    EXPECT_EQ(afterIdleSteps(late, 999999), late + 999999us);
    for (const std::uint64_t steps : {std::uint64_t{1000001}, std::uint64_t{1} << 62,
                                      std::numeric_limits<std::uint64_t>::max()}) {
        EXPECT_EQ(afterIdleSteps(late, steps), Clock::time_point::max()) << steps;
    }
    EXPECT_EQ(afterIdleSteps(Clock::time_point{}, 0), Clock::time_point{});
}

}  // namespace
