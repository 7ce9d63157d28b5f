#pragma once
// The two fonts of the script windows' listings, made at start-up and again
// after the preferences change: the screen's script style, or the large style
// while large presentation text is on, plain and bold.
#include <optional>

#include "platform/device_context.h"

namespace vistrel {

extern std::optional<LogFont> ScriptFont;
extern std::optional<LogFont> ScriptBoldFont;

void CreateScriptFonts();
void FreeScriptFonts();

} // namespace vistrel
