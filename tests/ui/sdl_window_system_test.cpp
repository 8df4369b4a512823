// The SDL window system on SDL's dummy video driver, which needs no display: the frame handles
// it gives out are the only ones it draws, and it gives out none beyond the 28 frames.

#include <stdlib.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "ui/sdl_window_system.hpp"

namespace {

TEST(SdlWindowSystemHandles, OnlyItsOwnFramesAreDrawnAndNoneBeyondTheLast) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    const auto description = readWindowDescription(embeddedWindowDescription(), error);
    ASSERT_TRUE(description) << error;
    const auto window = SdlWindowSystem::create(*description, error);
    ASSERT_TRUE(window) << error;
    window->show();

    const Frame* last = window->frame(27);
    ASSERT_NE(last, nullptr);
    EXPECT_NO_THROW(window->setFrame(last));
    EXPECT_NO_THROW(window->pumpEvents());
    for (const std::size_t beyond :
         {std::size_t{28}, std::size_t{29}, static_cast<std::size_t>(-1)}) {
        EXPECT_THROW(window->frame(beyond), std::out_of_range) << "frame " << beyond;
    }

    const Frame foreign{3};  // names a frame, but was never given out
    EXPECT_THROW(window->setFrame(&foreign), std::invalid_argument);
    EXPECT_THROW(window->setFrame(last + 1), std::invalid_argument);  // just past the table
    EXPECT_NO_THROW(window->pumpEvents());                            // still draws what it had
    EXPECT_NO_THROW(window->setFrame(window->frame(5)));
    EXPECT_NO_THROW(window->pumpEvents());
}

}  // namespace
