/*
 * Cuts one line into words, numbers and quoted texts by moving the shared position at along it.
 * Callers read the items in order, and a failed read does not move the position back. AtEnd tells
 * when nothing is left.
 */
#include "shell/resource_lexer.h"

#include <cstdlib>

#include "platform/text_encoding.h"

namespace vistrel {

void ResourceLexer::SkipBlanks()
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
}

// Word does not look for '#', so a comment is noticed here alone, and only where a word would
// begin.
bool ResourceLexer::AtEnd()
{
    SkipBlanks();
    return at >= line.size() || (hashComments && line[at] == '#');
}

std::string ResourceLexer::Word()
{
    SkipBlanks();
    size_t b = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return std::string(line.substr(b, at - b));
}

// The word is used up even on failure, while v stays unchanged. "12x" is refused because strtol
// stops at the x.
bool ResourceLexer::Int(int32_t& v, long lo, long hi)
{
    const std::string w = Word();
    char* end = nullptr;
    const long x = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || x < lo || x > hi)
        return false;
    v = static_cast<int32_t>(x);
    return true;
}

bool ResourceLexer::Int16(int16_t& v)
{
    int32_t x = 0;
    if (!Int(x, -32768, 32767))
        return false;
    v = static_cast<int16_t>(x);
    return true;
}

// Text is appended to out, which keeps the part already read when the result is false.
bool ResourceLexer::Quoted(std::string& out)
{
    SkipBlanks();
    if (at >= line.size() || line[at] != '"')
        return false;
    ++at;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (++at >= line.size())
                return false;
            switch (line[at++]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            default: return false;
            }
            continue;
        }
        const size_t n = GbkCharLength(line, at);
        out.append(line.substr(at, n));
        at += n;
    }
    return false;
}

} // namespace vistrel
