/*
 * Reads and writes INI files as a list of lines, so a change touches the lines concerned and the
 * others pass through. The free functions first look for an open batch on the same path; without
 * one, each call reads and parses the file anew, and a write also replaces it. ProfileBatch
 * objects form a stack through OpenBatch and outer_, and reads through a batch see its uncommitted
 * changes. Get, Set and Remove share the lookups of FindSection and FindKey.
 */
#include "shell/ini_profile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text_encoding.h"

namespace vistrel {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    size_t e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// "[name]" with blanks allowed around; nothing when the line is no header.
std::optional<std::string_view> SectionName(std::string_view line)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // Text after the bracket is ignored. An empty pair of brackets gives an empty name, which is
    // still a header and ends the section before it.
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line)
{
    std::string_view t = Trim(line);
    return !t.empty() && t.front() == ';';
}

// The key of "key = value", nothing for lines without "=".
std::optional<std::string_view> KeyOf(std::string_view line)
{
    if (IsComment(line))
        return std::nullopt;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

// Expects a line in which KeyOf found a key. Quotes guard outer blanks, which would otherwise be
// trimmed. A semicolon after the value belongs to it, so x=5 ; note gives "5 ; note".
std::string ValueOf(std::string_view line)
{
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Index range [first line after the header, end of section) of the first
// matching section; nothing when there is none.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<std::string>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i]);
        if (!name || !EqualsNoCase(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        // A later section of the same name is not searched, even when the key is missing from this
        // one.
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines, std::pair<size_t, size_t> range,
                              std::string_view key)
{
    for (size_t i = range.first; i < range.second; ++i) {
        auto k = KeyOf(lines[i]);
        if (k && EqualsNoCase(*k, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& path)
{
    // Only a plain file is read: a named pipe would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// A final newline adds no empty line: "a" gives one line with or without it. Serialise ends each
// line the same way, so a rewritten file gets "\r\n" throughout, its last line included.
IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        at = nl + 1;
    }
    return doc;
}

std::string IniDocument::Serialise() const
{
    std::string out;
    for (const std::string& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const
{
    auto range = FindSection(lines_, section);
    if (!range)
        return std::nullopt;
    auto at = FindKey(lines_, *range, key);
    if (!at)
        return std::nullopt;
    return ValueOf(lines_[*at]);
}

// A replaced line is built afresh: "Key = 1" set through "key" to 2 becomes "key=2", without its
// old spelling, blanks or quotes. The value is stored as given, so one whose outer blanks must
// survive reading needs its own quotes.
void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line = std::string(key) + "=" + std::string(value);
    auto range = FindSection(lines_, section);
    if (!range) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(line);
        return;
    }
    if (auto at = FindKey(lines_, *range, key)) {
        lines_[*at] = line;
        return;
    }
    // After the section's last non-blank line, so a blank line before the
    // next section stays where it was.
    size_t insert = range->second;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the range is 1 to 3
    // and the new line goes in at 2. In a section of blank lines it goes right below the header.
    while (insert > range->first && Trim(lines_[insert - 1]).empty())
        --insert;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), line);
}

void IniDocument::Remove(std::string_view section, std::string_view key)
{
    auto range = FindSection(lines_, section);
    if (!range)
        return;
    if (key.empty()) {
        // The range starts below the header, hence the 1 taken off. Comments and blank lines up to
        // the next header go too.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
        return;
    }
    if (auto at = FindKey(lines_, *range, key))
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
}

ProfileFileHooks& GetProfileFileHooks()
{
    static ProfileFileHooks hooks;
    return hooks;
}

namespace {
ProfileBatch* OpenBatch = nullptr;  // the innermost open batch
} // namespace

// Lets the functions here reach the private members of ProfileBatch, which names it as a friend.
// For walks from the innermost batch outwards and compares paths as plain text, so another
// spelling of the same path finds no batch.
struct ProfileAccess {
    static ProfileBatch* For(const std::string& path)
    {
        for (ProfileBatch* b = OpenBatch; b; b = b->outer_)
            if (b->path_ == path)
                return b;
        return nullptr;
    }
    static IniDocument& Doc(ProfileBatch& b) { return b.doc_; }
    static void Changed(ProfileBatch& b) { b.changed_ = true; }
};

namespace {

std::optional<std::string> ReadValue(std::string_view section, std::string_view key, const std::string& path)
{
    if (ProfileBatch* b = ProfileAccess::For(path))
        return ProfileAccess::Doc(*b).Get(section, key);
    if (auto text = ReadFile(path))
        return IniDocument::Parse(*text).Get(section, key);
    return std::nullopt;
}

bool WriteDocument(const IniDocument& doc, const std::string& path)
{
    ProfileFileHooks& hooks = GetProfileFileHooks();
    ++hooks.writes;
    if (hooks.failWrites)
        return false;
    // The text goes to a neighbouring file first, so a failure while writing leaves the old one
    // intact. The block closes the stream before the rename.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << doc.Serialise();
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

// The file is read before the batch joins the stack. path_ must stay declared before doc_, whose
// initialiser reads from it, since members are initialised in the order of declaration.
ProfileBatch::ProfileBatch(std::string path)
    : path_(std::move(path)), doc_(IniDocument::Parse(ReadFile(path_).value_or(std::string()))), outer_(OpenBatch)
{
    OpenBatch = this;
}

ProfileBatch::~ProfileBatch()
{
    // Batches close in the reverse order of their opening.
    OpenBatch = outer_;
}

bool ProfileBatch::Commit()
{
    if (!changed_)
        return true;
    changed_ = false;
    return WriteDocument(doc_, path_);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path, size_t maxLength)
{
    std::string value(defaultValue);
    // A key with an empty value gives the empty text, not the default.
    if (auto v = ReadValue(section, key, path))
        value = *v;
    if (value.size() > maxLength) {
        // Cut between characters: half a two-byte character would join
        // whatever text follows it.
        size_t cut = 0;
        // With three two-byte characters and a maxLength of 5, cut goes to 2 and then 4; the next
        // step would reach 6, so 4 bytes stay.
        while (cut < value.size()) {
            const size_t n = GbkCharLength(value, cut);
            if (cut + n > maxLength)
                break;
            cut += n;
        }
        value.resize(cut);
    }
    return value;
}

int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& path)
{
    auto v = ReadValue(section, key, path);
    if (!v)
        return defaultValue;
    // "12px" gives 12 and "-3" gives -3, while "+5", a lone minus and an empty value give the
    // default.
    size_t i = 0;
    bool negative = false;
    if (i < v->size() && (*v)[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= v->size() || (*v)[i] < '0' || (*v)[i] > '9')
        return defaultValue;
    int64_t n = 0;
    for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i) {
        n = n * 10 + ((*v)[i] - '0');
        if (n > 0x7FFFFFFF)
            n = 0x7FFFFFFF;  // a huge number saturates rather than wrapping
    }
    // Since n stops at 2147483647, the lowest result is -2147483647.
    return static_cast<int32_t>(negative ? -n : n);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path)
{
    // True here means that the change is held in memory; a failure to write it shows at Commit.
    if (ProfileBatch* b = ProfileAccess::For(path)) {
        ProfileAccess::Doc(*b).Set(section, key, value);
        ProfileAccess::Changed(*b);
        return true;
    }
    IniDocument doc = IniDocument::Parse(ReadFile(path).value_or(std::string()));
    doc.Set(section, key, value);
    return WriteDocument(doc, path);
}

} // namespace vistrel
