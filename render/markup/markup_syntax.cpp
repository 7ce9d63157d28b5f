#include "render/markup/markup_syntax.h"

#include "platform/text_encoding.h"
#include "render/markup/markup_chars.h"

namespace vistrel {

size_t MarkupCharLength(std::string_view text, size_t pos)
{
    // The unit strings write the degree sign as the lone byte 0xB0, which is
    // also a GBK lead byte; before a brace it is the degree sign, so that
    // "{(:30\xB0}" closes its group (the two rare characters B07B and B07D
    // cannot stand in markup).
    if (pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == kDegreeSignByte &&
        (IsMarkupChar(text[pos + 1], mcOpen) || IsMarkupChar(text[pos + 1], mcClose)))
        return 1;
    return GbkCharLength(text, pos);
}

namespace {

struct SyntaxCheck {
    std::string_view text;
    size_t pos = 0;
    int depth = 0;

    bool At(size_t i, MarkupChar c) const { return i < text.size() && IsMarkupChar(text[i], c); }
    bool AtByte(size_t i, char c) const { return i < text.size() && text[i] == c; }

    bool IsPlainGroupCode(char c) const
    {
        static constexpr MarkupChar kCodes[] = {mcSuperscript, mcSubscript, mcSegment, mcRay,   mcLine,
                                                mcArc,         mcRoot,      mcParens,  mcAbsolute};
        for (MarkupChar code : kCodes)
            if (IsMarkupChar(c, code))
                return true;
        return false;
    }

    // Reads up to the end of the text or the closing brace of the group being
    // checked, which it consumes.
    bool Group()
    {
        for (;;) {
            if (pos >= text.size())
                return true;
            if (At(pos, mcOpen)) {
                ++depth;
                if (depth > kMaxMarkupDepth)
                    return false;
                ++pos;   // the code
                if (!AtByte(pos + 1, ':'))
                    return false;
                const char code = text[pos];
                if (IsMarkupChar(code, mcFraction)) {
                    pos += 2;
                    if (!Group())
                        return false;
                    if (!At(pos, mcOpen))
                        return false;
                    ++depth;
                    ++pos;
                    if (!Group())
                        return false;
                } else if (IsMarkupChar(code, mcSymbol)) {
                    pos += 2;   // the symbol byte, which may be any byte
                    if (!AtByte(pos + 1, '}'))
                        return false;
                    ++pos;
                    if (!Group())
                        return false;
                } else {
                    if (!IsPlainGroupCode(code))
                        return false;
                    pos += 2;
                    if (!Group())
                        return false;
                }
                continue;
            }
            if (At(pos, mcClose)) {
                --depth;
                if (depth < 0)
                    return false;
                ++pos;
                return true;
            }
            pos += MarkupCharLength(text, pos);
        }
    }
};

} // namespace

bool CheckMarkupSyntax(std::string_view text, int16_t& errorPos)
{
    SyntaxCheck check{text};
    const bool ok = check.Group() && check.depth == 0;
    errorPos = static_cast<int16_t>(check.pos > 32767 ? 32767 : check.pos);
    return ok;
}

void EscapeMarkupBraces(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        std::string_view piece;
        if (IsMarkupChar(text[i], mcOpen))
            piece = "{!:[}";
        else if (IsMarkupChar(text[i], mcClose))
            piece = "{!:]}";
        else
            piece = std::string_view(text).substr(i, MarkupCharLength(text, i));
        if (out.size() + piece.size() > kMaxEscapedMarkup)
            break;
        out += piece;
        i += MarkupCharLength(text, i);
    }
    text = std::move(out);
}

bool HasMarkupBraces(std::string_view text)
{
    for (size_t i = 0; i < text.size(); i += MarkupCharLength(text, i))
        if (IsMarkupChar(text[i], mcOpen) || IsMarkupChar(text[i], mcClose))
            return true;
    return false;
}

} // namespace vistrel
