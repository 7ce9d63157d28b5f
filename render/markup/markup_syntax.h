#pragma once
// Strict checking of markup typed by the user, and the escape that makes a
// plain text safe to use as markup. The scan steps over two-byte characters,
// so a trail byte equal to a brace is never taken for one.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace vistrel {

// Groups nested deeper than this are refused by the check and not laid out by
// the renderer; no text the program builds comes near it.
constexpr int kMaxMarkupDepth = 64;

// True when the text is well formed. errorPos is where the check stopped (on a
// failure, the byte at fault).
bool CheckMarkupSyntax(std::string_view text, int16_t& errorPos);

// Escaped texts hold at most this many bytes; a longer result is cut at a
// whole escape or character.
constexpr size_t kMaxEscapedMarkup = 255;

// Replaces each opening brace by "{!:[}" and each closing brace by "{!:]}".
void EscapeMarkupBraces(std::string& text);

// True when the text holds an opening or closing brace (not counting trail
// bytes of two-byte characters).
bool HasMarkupBraces(std::string_view text);

// Length in bytes of the text character at pos: 2 for a two-byte character
// with its trail byte present, else 1; the degree sign before a brace is one
// byte. Used by every markup scan.
size_t MarkupCharLength(std::string_view text, size_t pos);

} // namespace vistrel
