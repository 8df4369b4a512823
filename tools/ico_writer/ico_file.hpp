#pragma once

// The Windows icon file (.ico) of a program: one entry for each PNG picture, which Windows
// Vista and later take as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The icon file holding `pngs` (whole PNG files, square or not, 1 to 256 pixels a side) in their
// order; nullopt with a one-line `error` naming the picture when one is no PNG or too large.
std::optional<std::vector<std::uint8_t>> icoOf(const std::vector<std::vector<std::uint8_t>>& pngs,
                                               std::string& error);
