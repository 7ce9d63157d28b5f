#include "shell/script_fonts.h"

#include "render/text_styles.h"
#include "shell/preferences.h"

namespace vistrel {

std::optional<LogFont> ScriptFont;
std::optional<LogFont> ScriptBoldFont;

void CreateScriptFonts()
{
    TextStyle style = Prefs.largePresentationText ? Prefs.largeStyle : Prefs.scriptStyleScreen;
    // The listing sets bold itself, and never shows the outline and shadow bits.
    style.styleBits = static_cast<int16_t>(style.styleBits & ~(1 | 8 | 16));
    ScriptFont = StyleToLogFont(style);
    style.styleBits = static_cast<int16_t>(style.styleBits | 1);
    ScriptBoldFont = StyleToLogFont(style);
}

void FreeScriptFonts()
{
    ScriptFont.reset();
    ScriptBoldFont.reset();
}

} // namespace vistrel
