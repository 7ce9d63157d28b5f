#pragma once
// Private profile files (INI) read and written with the rules the program's
// preferences were written for: sections and keys compare without regard to
// case, the first matching section and key win, values lose the blanks around
// them and one pair of enclosing quotes, and a write changes the file in
// place: the matching line is replaced, a missing key is added at the end of
// its section, a missing section at the end of the file, and every other line
// (comments, unknown keys, blank lines) stays as it was.
//
// Texts are bytes (GBK); names compare ASCII-case-insensitively, so two-byte
// characters are never folded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class IniDocument {
public:
    // Lines as read; "\r\n" and "\n" both end a line.
    static IniDocument Parse(std::string_view text);
    std::string Serialise() const;  // lines joined with "\r\n"

    // The value of section/key, or nothing when either is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets section/key (creating what is missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes one key, or a whole section when key is empty.
    void Remove(std::string_view section, std::string_view key);

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// ASCII-only case-insensitive comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The profile functions over a file path. Reading a file that does not exist
// gives the defaults; a write creates the file (not its folder).
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path, size_t maxLength = 255);
// (A value longer than maxLength bytes is cut there, or one byte sooner so
// that no two-byte character is split.)
// The leading decimal digits (an optional minus sign first) of the value;
// the default when the key is missing or the value does not start with one.
int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& path);
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);

// While a batch is open on a path, the functions above read that file once and
// keep its changes in memory; Commit writes them in one replacement of the
// file. Reading or writing every preference key then costs one file, not one
// per key. A batch that is not committed drops its changes.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string path);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
    // Writes the changes, if there were any; false when the file could not be written.
    bool Commit();

private:
    friend struct ProfileAccess;
    std::string path_;
    IniDocument doc_;
    bool changed_ = false;
    ProfileBatch* outer_ = nullptr;
};

// Every file operation above; tests count or fail them.
struct ProfileFileHooks {
    bool failWrites = false;
    int writes = 0;
};
ProfileFileHooks& GetProfileFileHooks();

} // namespace vistrel
