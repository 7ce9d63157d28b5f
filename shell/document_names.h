#pragma once
// Names of document windows: titles, untitled names, and the name that an
// Open resolves to when the user typed it without an extension.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

constexpr int32_t kDravelUntitledTemplate = 16;   // "绘图^.qdv"
constexpr int32_t kScriptUntitledTemplate = 17;   // "记录^.qds"
constexpr int32_t kDravelStringBase = 30;
constexpr int32_t kScriptStringBase = 31;

extern int16_t UntitledCounter;   // the next number of an untitled drawing

// First character upper case, the rest lower case, and every character after
// an underscore upper case (ASCII letters; two-byte characters stay).
std::string CapitaliseTitle(std::string_view text);
// The file-name part of a path.
std::string PathFileName(std::string_view path);
// CapitaliseTitle of the file-name part.
std::string WindowTitleOf(std::string_view path);

// Untitled names from the template: the counter in two places at least,
// advanced until titleFree accepts the name.
std::string MakeUntitledName(int16_t& counter, int32_t templateId,
                             const std::function<bool(const std::string& title)>& titleFree);

// How Open finds a file typed without an extension.
struct ResolvedOpenName {
    std::string name;      // the name to open, or the name reported missing
    bool found = false;    // go on to open it; false: report the name as not found
    bool isScript = false; // by extension; the file's content decides later
};
// exists tells whether a name opens; scriptFirst: the Open dialog last showed
// scripts. A missing name without "." ends in ".qd*" for the message.
ResolvedOpenName ResolveOpenName(std::string_view typed, bool scriptFirst,
                                 const std::function<bool(const std::string&)>& exists);

// A file-name part with a blank cannot be chosen when saving.
bool IsFileNameValid(std::string_view path);

} // namespace vistrel
