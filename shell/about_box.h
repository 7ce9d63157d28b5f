#pragma once
// What the About box shows besides its pictures: the line of free memory and
// the frames of its animation (RCDATA 1).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_types.h"

namespace vistrel {

// Kilobytes below 4096 as "2345K", else megabytes with one decimal "12.5M",
// followed by string 6004.
std::string FreeMemoryText(uint64_t bytes);

// One frame: a 12-cornered polygon (points 0..11), the light-grey
// quadrilateral (12..15) and two quadrilaterals (16..19, 20..23).
using AboutFrame = std::array<POINT, 24>;
constexpr int kAboutFrameCount = 41;
constexpr size_t kAboutFrameBytes = 96;
// The 41 frames of RCDATA 1; nothing when the table is missing or short.
std::optional<std::vector<AboutFrame>> LoadAboutFrames();

constexpr int32_t kStrCreditsFirst = 6000, kStrCreditsSecond = 6001;

} // namespace vistrel
