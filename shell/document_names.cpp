/*
 * Makes window titles and untitled names and settles which file a name typed in Open means.
 * MakeUntitledName passes each candidate through WindowTitleOf before asking titleFree, so names
 * are compared in the form that titles have. Whether a file exists is asked only through the
 * caller's callback.
 */
#include "shell/document_names.h"

#include <cstdio>

#include "model/messages.h"
#include "platform/text_encoding.h"
#include "shell/ini_profile.h"

namespace vistrel {

int16_t UntitledCounter = 1;

namespace {

bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace

// "MY_file.QDV" becomes "My_File.qdv".
std::string CapitaliseTitle(std::string_view text)
{
    std::string out(text);
    bool upper = true;
    for (size_t i = 0; i < out.size();) {
        const size_t n = GbkCharLength(out, i);
        if (n == 1) {
            char& c = out[i];
            if (upper && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!upper && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            // Set after each one-byte character, so a leading digit also uses up the capital:
            // "2ab" stays "2ab".
            upper = c == '_';
        } else {
            // A two-byte character is stepped over whole, since its second byte can have the value
            // of an ASCII letter.
            upper = false;
        }
        i += n;
    }
    return out;
}

std::string PathFileName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WindowTitleOf(std::string_view path) { return CapitaliseTitle(PathFileName(path)); }

// With counter 1 the caret of the template becomes "01", with 100 it becomes "100". The counter
// belongs to the caller and advances for refused names too, so the next call goes on from there.
std::string MakeUntitledName(int16_t& counter, int32_t templateId,
                             const std::function<bool(const std::string&)>& titleFree)
{
    const std::string templ = ResString(templateId);
    const size_t caret = templ.find('^');
    for (int guard = 0; guard < 100000; ++guard) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", static_cast<int>(counter));
        // The counter stops at 32767 instead of overflowing; from then on the same name comes up
        // again until guard ends the loop.
        if (counter < 32767)
            ++counter;
        const std::string name = caret == std::string::npos
                                     ? templ + number
                                     : templ.substr(0, caret) + number + templ.substr(caret + 1);
        if (!titleFree || titleFree(WindowTitleOf(name)))
            return name;
    }
    // Reached when no candidate was free: the raw template, with its caret if it has one.
    return templ;
}

ResolvedOpenName ResolveOpenName(std::string_view typed, bool scriptFirst,
                                 const std::function<bool(const std::string&)>& exists)
{
    ResolvedOpenName r;
    r.name = std::string(typed);
    r.isScript = EndsWithNoCase(r.name, ".qds");
    if (exists(r.name) || r.isScript || EndsWithNoCase(r.name, ".qdv")) {
        r.found = true;  // a named drawing or script goes on to its reader, which reports a missing file
        return r;
    }
    // A name with some other extension, such as "a.txt", is reported missing as typed; no
    // extension is tried on it.
    if (PathFileName(r.name).find('.') != std::string::npos)
        return r;
    r.name += scriptFirst ? ".qds" : ".qdv";
    if (exists(r.name)) {
        r.found = true;
        r.isScript = scriptFirst;
        return r;
    }
    // The two extensions differ only in their last letter. With scriptFirst false, "abc" is tried
    // as "abc.qdv", then as "abc.qds", and is reported as "abc.qd*".
    r.name.back() = scriptFirst ? 'v' : 's';
    if (exists(r.name)) {
        r.found = true;
        r.isScript = !scriptFirst;
        return r;
    }
    r.name.back() = '*';
    return r;
}

bool IsFileNameValid(std::string_view path) { return PathFileName(path).find(' ') == std::string::npos; }

} // namespace vistrel
