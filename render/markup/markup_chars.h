#pragma once
// The characters of the markup language and its three parameters. Every test
// of the language compares against this table, so another string table can
// change the characters without code changes.
#include <array>
#include <cstdint>
#include <string_view>

namespace vistrel {

enum MarkupChar : int {
    mcOpen = 1,
    mcClose,
    mcSuperscript,
    mcSubscript,
    mcSegment,
    mcRay,
    mcLine,
    mcArc,
    mcRoot,
    mcFraction,
    mcParens,
    mcAbsolute,
    mcSpare13,
    mcSpare14,
    mcSymbol,
    mcSymOpenBrace,
    mcSymCloseBrace,
    mcSymDot,
    mcSymAngle,
    mcSymBox,
    mcGlyphOpenParen,
    mcGlyphCloseParen,
    mcGlyphRootWidth,
    mcGlyphAngleWidth,
    mcGlyphFractionMargin,
    mcGlyphBoxWidth,
    mcGlyphOpenBar,
    mcGlyphCloseBar,
    mcSymCircle,
    mcSymTheta,
    mcSymPi,
    mcSymTriangle,
};

constexpr int kMarkupCharCount = 32;

// Indexed 1..32 by MarkupChar; entry 0 is unused.
extern std::array<char, kMarkupCharCount + 1> MarkupChars;

extern int16_t MarkupMinShrinkHeight;   // string 3001
extern float MarkupShrinkFactor;        // string 3002
extern int16_t MarkupSpareParam;        // string 3003

inline char MarkupCharOf(MarkupChar c) { return MarkupChars[c]; }
inline bool IsMarkupChar(char byte, MarkupChar c) { return byte == MarkupChars[c]; }

// Loads the table and the parameters from strings 3000 to 3003; false, loading
// nothing, when string 3000 is not exactly 32 bytes long.
bool InitMarkupChars();

// The same from given texts (the table and the three parameters as written in
// the string table).
bool SetMarkupChars(std::string_view chars, std::string_view minShrinkHeight,
                    std::string_view shrinkFactor, std::string_view spareParam);

} // namespace vistrel
