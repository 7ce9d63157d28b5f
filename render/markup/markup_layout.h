#pragma once
// Layout of markup text: measures it (height above and depth below the
// baseline, width) or draws it, with nested fonts for super- and subscripts
// and rules, arcs, roots, fractions, brackets and symbols drawn by lines.
// Rendering never refuses a text: malformed markup is laid out as far as it
// goes, and nothing is read past the end of the text.
#include <cstdint>
#include <string_view>

#include "platform/device_context.h"

namespace vistrel {

// Lays out without drawing, in the font selected in the context; above and
// below are distances from the baseline (both positive for ordinary text).
void MeasureMarkupText(DeviceContext& dc, std::string_view text, int16_t& above, int16_t& below, int16_t& width);
// The same on CurrentDC (all zero when there is none).
void MeasureMarkupText(std::string_view text, int16_t& above, int16_t& below, int16_t& width);

// Selects the stock black pen and draws the text with its baseline at
// origin.y from origin.x; origin ends where the text ends.
void DrawMarkupText(DeviceContext& dc, std::string_view text, DevPoint& origin);
void DrawMarkupText(std::string_view text, DevPoint& origin);

// Draws the text centred in rect.
void DrawMarkupCentred(DeviceContext& dc, std::string_view text, const DevRect& rect);
void DrawMarkupCentred(std::string_view text, const DevRect& rect);

// The common body: measures (drawing false) or draws from origin; top is the
// height above the baseline.
void RenderMarkup(DeviceContext& dc, DevPoint& origin, std::string_view text, bool drawing, int16_t& top,
                  int16_t& bottom, int16_t& width);

} // namespace vistrel
