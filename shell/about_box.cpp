/*
 * Prepares two things for display: a byte count as short text with localised units, and polygon
 * frames decoded from a binary resource.
 */
#include "shell/about_box.h"

#include <cstdio>

#include "model/messages.h"
#include "resources/resources.h"

namespace vistrel {

namespace {

constexpr int32_t kStrKilo = 6002, kStrMega = 6003, kStrFreeMemory = 6004;
constexpr unsigned kAboutFramesTable = 1;

} // namespace

std::string FreeMemoryText(uint64_t bytes)
{
    const uint64_t kilobytes = bytes / 1024;
    std::string text;
    // Division drops any part of a kilobyte: 4194303 bytes is shown as 4095 kilobytes, one byte
    // more as 4.0 megabytes.
    if (kilobytes < 4096) {
        text = std::to_string(kilobytes) + ResString(kStrKilo);
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(kilobytes) / 1024.0);
        text = buf + ResString(kStrMega);
    }
    return text + ResString(kStrFreeMemory);
}

std::optional<std::vector<AboutFrame>> LoadAboutFrames()
{
    auto table = res::FindRcdata(kAboutFramesTable);
    // A longer table is accepted; only the first 41 frames are read.
    if (!table || table->size() < kAboutFrameBytes * kAboutFrameCount)
        return std::nullopt;
    std::vector<AboutFrame> frames(kAboutFrameCount);
    const uint8_t* b = table->data();
    for (int n = 0; n < kAboutFrameCount; ++n)
        for (int i = 0; i < 24; ++i) {
            // Each point takes four bytes, x then y, as signed 16-bit values with the low byte
            // first; 24 points make the 96 bytes.
            const uint8_t* p = b + kAboutFrameBytes * static_cast<size_t>(n) + 4 * static_cast<size_t>(i);
            frames[static_cast<size_t>(n)][static_cast<size_t>(i)] =
                POINT{static_cast<int16_t>(p[0] | (p[1] << 8)), static_cast<int16_t>(p[2] | (p[3] << 8))};
        }
    return frames;
}

} // namespace vistrel
