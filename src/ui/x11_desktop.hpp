#pragma once

// The density that the text of an X screen's resource database (the root window's
// RESOURCE_MANAGER) names in Xft.dpi, to the nearest whole number: 96 when `resources` is null
// or has no Xft.dpi, or its value is no number from 1 to 2880 (thirty times the standard).
namespace x11 {
int xftDpi(const char* resources);
}
