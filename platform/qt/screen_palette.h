#pragma once
// The screen's hardware palette as a palette-based display keeps it. The
// screens Qt drives are true colour, so nothing here changes a pixel; the
// program still reads the system colours from it and realises its own
// palette into it, as it must on an 8-bit display: the 20 static colours
// stay at positions 0..9 and 246..255, a realised palette fills the rest.
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

constexpr int kScreenPaletteSize = 256;

// count entries from position start (entries past the end read as black).
std::vector<PaletteEntry> ScreenPaletteEntries(int start, int count);
// The logical palette realised in the foreground with the static colours
// kept: its entries go to positions 10 upwards.
void RealizeOnScreen(const PaletteHandle& palette);
// The palette realised last, null while only the static colours stand.
PaletteHandle RealizedScreenPalette();
// Back to the static colours alone.
void ResetScreenPalette();

} // namespace vistrel
