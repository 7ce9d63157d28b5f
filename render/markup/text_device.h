#pragma once
// What all text drawing and measuring goes through: the current device
// context, the erase switch and the screen's fonts. They live in the lowest
// rendering folder because the markup layout and the object drawing above it
// both use them.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/device_context.h"

namespace vistrel {

// The context objects, labels and texts are drawn into (the window, the
// off-screen world, a printer or metafile); set by whoever draws.
extern DeviceContext* CurrentDC;

// While set, objects, labels and texts are drawn in the window colour.
extern uint8_t EraseMode;

// The fonts of the screen: every text is measured with them, whatever device
// it is drawn on. Until the shell installs the installed fonts this is the
// fixed-width engine, so layout does not depend on the machine.
FontEngine& ScreenFonts();
const std::shared_ptr<FontEngine>& ScreenFontsShared();
void InstallScreenFonts(std::shared_ptr<FontEngine> fonts);

// A memory context on the screen's fonts, for measuring where no drawing
// context is current.
std::unique_ptr<DeviceContext> CreateScreenMeasuringContext();

// Metrics of a font on the screen.
TextMetrics GetFontMetrics(const LogFont& font);

// Extent of the text in the font on the screen: width in the low 16 bits,
// height in the high 16 bits (each clamped to 0xFFFF).
uint32_t GetTextWidth(const LogFont& font, std::string_view text);

// The width half of GetTextWidth.
inline int TextWidthOf(const LogFont& font, std::string_view text)
{
    return static_cast<int>(GetTextWidth(font, text) & 0xFFFF);
}

} // namespace vistrel
