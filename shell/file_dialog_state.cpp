/*
 * Works out what a file dialog lists and what its OK button answers. Text that is typed or picked
 * gets split at its last slash into a folder and a name or pattern, and UpdateListBoxes reads that
 * folder and replaces listing, folder and pattern together, or leaves them alone on failure. The
 * constructor sets just the start folder and extension, so Start must follow to make the first
 * listing. Dialogs share the last folder through FileDialogFolder, which is read from the
 * preferences file before any save, since saving compares against the text read.
 */
#include "shell/file_dialog_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/ini_profile.h"
#include "shell/preferences.h"

namespace vistrel {

std::string OpenFilePattern = "*.QD*";
// Empty until a folder is read or chosen; FileDialogStartFolder then falls back to the documents
// folder.
std::string FileDialogFolder;

namespace {

constexpr const char* kFolderSection = "Miscellaneous";
constexpr const char* kFolderKey = "File dialog folder";
constexpr size_t kFolderLimit = 4095;
std::string folderRead;   // as the preferences file held it at start-up

// Changes ASCII letters alone, so the bytes of a UTF-8 name pass through and accented letters
// still differ by case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    const std::string home = Env("HOME");
    return !home.empty() && IsFolder(home) ? home : std::string("/");
}

// The folder part of a text (up to and including its last '/') and the rest.
std::pair<std::string, std::string> SplitSpec(const std::string& spec)
{
    // "/a/b.qds" gives "/a/" and "b.qds". Without a slash the first part is empty, which
    // UpdateListBoxes takes as the current folder.
    const size_t slash = spec.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), spec};
    return {spec.substr(0, slash + 1), spec.substr(slash + 1)};
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder name: "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

bool IsOpenPattern(const std::string& spec)
{
    std::string lower;
    for (char c : spec)
        lower += Lower(c);
    return lower == "*.qds" || lower == "*.qdv" || lower == "*.qd*";
}

} // namespace

void ReadFileDialogFolder()
{
    folderRead = GetPrivateProfileString(kFolderSection, kFolderKey, "", IniFilePath(), kFolderLimit);
    if (!folderRead.empty() && folderRead[0] == '/' && IsFolder(folderRead))
        FileDialogFolder = folderRead;
}

void SaveFileDialogFolder()
{
    // A name that would break its line of the file is not kept; quotes keep
    // blanks at its ends.
    const std::string& f = FileDialogFolder;
    // The two characters taken off the limit are the quotes added below, so the longest name
    // written has 4093.
    if (f.empty() || f == folderRead || f.size() > kFolderLimit - 2 || f.find_first_of("\r\n") != std::string::npos)
        return;
    // folderRead follows after a successful write, so a failed one is tried again at the next
    // save.
    if (WritePrivateProfileString(kFolderSection, kFolderKey, "\"" + f + "\"", IniFilePath()))
        folderRead = f;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DocumentsFolder()
{
    const std::string home = HomeFolder();
    // The folder the desktop names in user-dirs.dirs, then the usual one.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        if (line.rfind("XDG_DOCUMENTS_DIR=", 0) != 0)
            continue;
        // The prefix tested above is 18 characters long. A value of "$HOME/Docs" then has its
        // first five characters replaced by the home folder.
        std::string value = line.substr(18);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // A value that names no folder does not end the search; a later line may still give one.
        if (IsFolder(value))
            return value;
    }
    if (IsFolder(home + "/Documents"))
        return home + "/Documents";
    return home;
}

std::string FileDialogStartFolder()
{
    return !FileDialogFolder.empty() && IsFolder(FileDialogFolder) ? FileDialogFolder : DocumentsFolder();
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchesFilePattern(std::string_view name, std::string_view pattern)
{
    // Iterative '*' and '?' matching with the last star remembered.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    // On a mismatch the last star takes one more character and matching resumes after it. For
    // "ab.qdv" against "*.qd*", the first star grows over "a" and "b", ".qd" matches, and the last
    // star takes "v".
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match nothing. "readme" against "*.*" ends with ".*" unread, which the
    // return below accepts.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // "*.*" also takes names without a dot, as it always did.
    return p == pattern.size() || pattern.substr(p) == ".*";
}

// Works on the text without asking whether the path exists: "../c/" typed in "/a/b" gives "/a/c/".
// A ".." at the root is dropped, and the result is never empty.
std::string ExpandFileName(const std::string& folder, const std::string& typed)
{
    std::string path = typed;
    if (path == "~" || path.rfind("~/", 0) == 0)
        path = HomeFolder() + path.substr(1);
    else if (path.empty() || path[0] != '/')
        path = (folder.empty() ? std::string("/") : folder) + "/" + path;
    // Splitting loses the final slash, so it is noted first; Ok needs it to tell a folder from a
    // file name.
    const bool trailing = !path.empty() && path.back() == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    if (out.empty())
        return "/";
    if (trailing)
        out += "/";
    return out;
}

// No value means the folder could not be opened, while an empty folder gives a listing. A read
// error midway keeps the entries found so far.
std::optional<FolderListing> ListFolder(const std::string& folder, const std::string& pattern, bool withFiles)
{
    if (!IsFolder(folder))
        return std::nullopt;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    if (error)
        return std::nullopt;
    FolderListing l;
    l.folder = folder;
    for (; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (it->is_directory(e)) {
            // The pattern is not applied to folders. The brackets are what FolderOfEntry later
            // recognises and strips.
            if (name != "." && name != "..")
                l.folders.push_back("[" + name + "]");
        } else if (withFiles && MatchesFilePattern(name, pattern)) {
            l.files.push_back(name);
        }
    }
    std::sort(l.files.begin(), l.files.end());
    std::sort(l.folders.begin(), l.folders.end());
    // Added after sorting so that it stays on top; the root has no parent to offer.
    if (folder != "/")
        l.folders.insert(l.folders.begin(), "[..]");
    return l;
}

FileDialogState::FileDialogState(FileDialogKind k, std::string initial, std::string alt)
    : kind(k), pathName(std::move(initial)), altExtension(std::move(alt))
{
    folder = FileDialogStartFolder();
    // Keeps the dot and at most three characters. A pattern such as "*.QD*" would leave ".QD*",
    // which must not be appended to a name and is cleared below.
    extension = Extension(pathName).substr(0, 4);
    if (HasWildcards(extension))
        extension.clear();
    savedExtension = extension;
}

bool FileDialogState::UpdateListBoxes(const std::string& spec)
{
    auto [dirPart, name] = SplitSpec(spec);
    const std::string target = dirPart.empty() ? folder : ExpandFileName(folder, dirPart);
    const std::string pattern = !HasFileList() || name.empty() ? "*.*" : name;
    std::string at = target;
    // SplitSpec leaves a slash at the end; folder is kept without one, except for the root.
    if (at.size() > 1 && at.back() == '/')
        at.pop_back();
    auto l = ListFolder(at, pattern, HasFileList());
    if (!l)
        return false;
    listing = *l;
    folder = at;
    fileSpec = name;
    pathName = fileSpec;
    return true;
}

void FileDialogState::Start()
{
    if (!pathName.empty() && pathName[0] == '/' && !IsFolder(SplitSpec(pathName).first)) {
        // A path whose folder is gone keeps only its name.
        pathName = SplitSpec(pathName).second;
    }
    if (UpdateListBoxes(pathName))
        return;
    if (UpdateListBoxes("*.*"))
        return;
    // The start folder is gone: say so, and go where there is one.
    lostFolder = folder;
    const std::string name = pathName;
    for (const std::string& fallback : {DocumentsFolder(), HomeFolder(), std::string("/")}) {
        // Set before each try, because a name without a folder part is looked up in the current
        // folder.
        folder = fallback;
        if (UpdateListBoxes(name) || UpdateListBoxes("*.*"))
            return;
    }
}

void FileDialogState::ChooseFileType(const std::string& pattern)
{
    pathName = pattern;
    OpenFilePattern = pattern;
    UpdateListBoxes(pattern);
}

void FileDialogState::SwitchExtension(bool checked, std::string& editText)
{
    if (altExtension.empty())
        return;
    if (!fileSpec.empty() && fileSpec.back() != '/') {
        // The extension goes from the first dot of the name.
        const size_t dot = fileSpec.find('.');
        // With ".txt" as the new extension, "a.b.qds" becomes "a.txt". Ok also appends the
        // extension stored here to names typed without a dot.
        if (dot != std::string::npos)
            fileSpec.resize(dot);
        extension = checked ? altExtension : savedExtension;
        fileSpec += extension;
    }
    pathName = fileSpec;
    editText = pathName;
}

std::string FileDialogState::FolderOfEntry(const std::string& entry) const
{
    if (entry.size() < 2 || entry.front() != '[' || entry.back() != ']')
        return folder;
    return ExpandFileName(folder, entry.substr(1, entry.size() - 2));
}

void FileDialogState::SelectFolderEntry(const std::string& entry, const std::string& editText)
{
    if (!HasFileList()) {
        // The name typed so far goes with the folder.
        const std::string typed = SplitSpec(editText).second;
        if (!typed.empty())
            fileSpec = typed;
    }
    std::string dir = entry.size() >= 2 ? entry.substr(1, entry.size() - 2) : std::string();
    pathName = dir + "/" + fileSpec;
}

bool FileDialogState::EnterFolderEntry(const std::string& entry)
{
    // Without a file list the text ends in a slash, so the name part comes out empty. A doubled
    // slash at the root is folded by ExpandFileName.
    const std::string spec = FolderOfEntry(entry) + "/" + (HasFileList() ? fileSpec : std::string());
    return UpdateListBoxes(spec);
}

FileDialogState::OkOutcome FileDialogState::Ok(const std::string& editText, bool folderListFocused, std::string& chosen)
{
    OkOutcome outcome = OkOutcome::Chosen;
    std::string text;
    if (kind == FileDialogKind::ChooseFolder) {
        text = folder;
    } else {
        text = ExpandFileName(folder, editText);
        if (text.back() == '/' || HasWildcards(text) || folderListFocused) {
            if (text.back() == '/')
                text += fileSpec;
            outcome = UpdateListBoxes(text) ? OkOutcome::StayOpen : OkOutcome::Refused;
        } else if (IsFolder(text)) {
            // The user went into a folder.
            outcome = UpdateListBoxes(text + "/" + fileSpec) ? OkOutcome::StayOpen : OkOutcome::Refused;
        } else if (SplitSpec(text).second.find('.') == std::string::npos) {
            // "plan" becomes "plan.qds" when the extension is ".qds"; a name with any dot in it
            // stays as typed.
            text += extension;
        }
    }
    if (outcome == OkOutcome::Chosen) {
        chosen = text;
        FileDialogFolder = kind == FileDialogKind::ChooseFolder ? text : SplitSpec(text).first;
        if (FileDialogFolder.size() > 1 && FileDialogFolder.back() == '/')
            FileDialogFolder.pop_back();
        return outcome;
    }
    // A typed drawing pattern becomes the shared one in lower case. Clearing the extension keeps a
    // bare name typed next from getting the old ending.
    if (outcome == OkOutcome::StayOpen && IsOpenPattern(fileSpec)) {
        std::string lower;
        for (char c : fileSpec)
            lower += Lower(c);
        OpenFilePattern = lower;
        pathName = lower;
        extension.clear();
    }
    return outcome;
}

} // namespace vistrel
