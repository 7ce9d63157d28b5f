#pragma once
// A calculator key list as markup: a division as a fraction, a power as a
// superscript, the square root as a root sign, abs as vertical bars, a
// measurement by its own name, and a box where the next key will go.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/service.h"

namespace vistrel {

struct GeoObject;

// What the rendering needs of the layers above: key texts, measurement and
// object names, constants with their units. Least: empty texts.
struct ExpressionMarkupHooks {
    Service<std::string(int16_t key)> keyText{"keyText"};
    // The name of a measurement as it stands in an expression (trimmed and
    // bracketed when compound).
    Service<std::string(GeoObject* measurement)> measureName{"measureName"};
    // The name of the object a coordinates or equation measurement measures.
    Service<std::string(GeoObject* measurement)> componentObjectName{"componentObjectName"};
    // kcReal, kcAngleConstant, kcDistanceConstant with the halves of their real.
    Service<std::string(int16_t key, int16_t high, int16_t low)> valueWithUnit{"valueWithUnit"};
    Service<std::string(int32_t id)> resString{"resString"};
};
ExpressionMarkupHooks& GetExpressionMarkupHooks();

using ExpressionLookup = GeoObject* (*)(int16_t key, void* context);

// Renders the key list into dest, at most limit bytes; openKey is the key of
// the innermost bracket or function whose group holds the box (0 none).
void RenderExpressionMarkup(bool showBox, std::span<const int16_t> keys, int16_t limit, std::string& dest,
                            ExpressionLookup lookup, void* context, int16_t& openKey);
// Removes one outer "{(:" ... "}" group that spans the whole text.
void StripOuterParens(std::string& text);
void FormatBracketExitPrompt(int16_t key, std::string& dest);

} // namespace vistrel
