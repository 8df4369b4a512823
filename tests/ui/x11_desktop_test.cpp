// The density an X desktop asks for, from its resource database.
#include <gtest/gtest.h>

#include "ui/x11_desktop.hpp"

namespace {

TEST(XftDpi, TheDesktopsResourceOr96) {
    const struct {
        const char* resources;
        int dpi;
    } cases[] = {
        {nullptr, 96},
        {"", 96},
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXcursor.size:\t48\n", 144},
        {"Xft.Dpi: 120\n", 120},  // by class
        {"*dpi: 168\n", 168},     // by a wildcard
        {"Xft.dpi: 96.6\n", 97},
        {"Xft.dpi:\t144  \n", 144},  // blanks after the value, which xrdb keeps
        {"Xft.dpi:\t144 x\n", 96},
        {"Xft.dpi: 2880\n", 2880},
        {"Xcursor.size: 48\n", 96},
        {"Xft.dpi: large\n", 96},
        {"Xft.dpi: 192x\n", 96},
        {"Xft.dpi: 0\n", 96},
        {"Xft.dpi: -192\n", 96},
        {"Xft.dpi: 2881\n", 96},
        {"Xft.dpi: nan\n", 96},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::xftDpi(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
    }
}

}  // namespace
