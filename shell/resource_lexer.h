#pragma once
// Reads one line of a compiled-in menu or dialog source: blank-separated
// words, decimal numbers and quoted texts with the string-table escapes. The
// texts are GBK, so quoted texts step over two-byte characters (a trail byte
// may equal '\\').
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct ResourceLexer {
    std::string_view line;
    size_t at = 0;
    bool hashComments = false;  // a word starting with '#' ends the line

    void SkipBlanks();
    bool AtEnd();
    std::string Word();
    bool Int(int32_t& v, long lo, long hi);
    bool Int16(int16_t& v);
    // A quoted text; false when malformed (unknown escape, no closing quote).
    bool Quoted(std::string& out);
};

} // namespace vistrel
