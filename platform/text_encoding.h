#pragma once
// The program's text is GBK bytes (the Simplified-Chinese Windows code page),
// as in its files and byte limits. It becomes Unicode only where it meets the
// window system, through these two conversions.
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// A GBK lead byte starts a two-byte character; code that scans text byte by
// byte must step over the trail byte, which can equal '{', '}' or '\\'.
constexpr bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length in bytes of the character starting at text[i] (1 or 2; 1 at the end
// of the text or when the trail byte is missing or not a valid trail byte).
size_t GbkCharLength(std::string_view text, size_t i);

// The degree sign as the program's texts hold it: the single Western byte
// 0xB0. True when text[i] is that sign rather than the lead byte of a hanzi.
constexpr unsigned char kDegreeSignByte = 0xB0;
bool IsDegreeSignAt(std::string_view text, size_t i);
// The text as other programs read GBK (a metafile's text records): each
// degree sign becomes GBK's own, the two bytes A1E3. byteOf, when given,
// receives for each output byte the index of the input byte it came from.
std::string GbkForOtherPrograms(std::string_view text, std::vector<size_t>* byteOf = nullptr);

// GBK to UTF-8 (a lone 0xB0 is the degree sign). A byte that is not valid GBK becomes U+FFFD on its own and
// never swallows the byte after it.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. A character GBK cannot hold becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// Names from the file system are UTF-8 bytes here; in the program's texts
// (titles, messages) they are GBK. A character GBK cannot hold shows as '?',
// so the text of a name never serves to reach the file: whoever opens or
// saves keeps the file system's bytes.
inline std::string FileNameText(std::string_view path) { return Utf8ToGbk(path); }
// A name the program made (an untitled drawing's) as the file system spells it.
inline std::string FileNameOfText(std::string_view gbk) { return GbkToUtf8(gbk); }

} // namespace vistrel
