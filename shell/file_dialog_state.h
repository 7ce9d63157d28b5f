#pragma once
// The open and save dialog without its window: the folder it shows, the
// pattern and the name being edited, the file and folder lists, and what OK
// does with a typed text (enter a folder, take a pattern, or choose a file).
// Names are the file system's bytes (UTF-8 on Linux): long names and
// Chinese names are kept as they are, and no case is folded. Patterns
// ("*.qd*") match without regard to the case of Latin letters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// The pattern of the Open dialog; the file types and typed patterns change it.
extern std::string OpenFilePattern;
// The folder the next file dialog starts in; empty: the user's documents.
extern std::string FileDialogFolder;
// The folder is kept between runs in the preferences file: read at start-up
// (a folder that is gone is forgotten), written at exit when it changed.
void ReadFileDialogFolder();
void SaveFileDialogFolder();

// The user's documents folder ($XDG_DOCUMENTS_DIR, ~/Documents), else the
// home folder, else "/".
std::string DocumentsFolder();
// Where the next file dialog starts: FileDialogFolder while it is a folder,
// else the documents folder.
std::string FileDialogStartFolder();

bool HasWildcards(std::string_view text);
bool MatchesFilePattern(std::string_view name, std::string_view pattern);
// The typed text as an absolute path: relative to folder, "~" for home,
// "." and ".." resolved; a trailing "/" kept.
std::string ExpandFileName(const std::string& folder, const std::string& typed);
bool IsFolder(const std::string& path);

// A folder's entries as the lists show them: the files that match, and the
// folders as "[name]", with "[..]" first unless the folder is the root.
struct FolderListing {
    std::string folder;
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
std::optional<FolderListing> ListFolder(const std::string& folder, const std::string& pattern, bool withFiles);

enum class FileDialogKind { Open, Save, ChangeLink, ChooseFolder };

class FileDialogState {
public:
    // initial: the caller's name or pattern; altExtension: the extension the
    // check box switches to (Save As), empty when none.
    FileDialogState(FileDialogKind kind, std::string initial, std::string altExtension);

    FileDialogKind kind;
    std::string folder;          // shown in control 101
    std::string pathName;        // the text of the name edit
    std::string extension;       // the default extension, empty while it holds wildcards
    std::string savedExtension;
    std::string altExtension;
    std::string fileSpec;        // the name or pattern without its folder
    FolderListing listing;
    // A listing failed because the folder itself is gone: the text of the
    // message (the folder) and the folder the dialog fell back to.
    std::optional<std::string> lostFolder;

    // The folder dialog lists the folder's scripts too, greyed.
    bool HasFileList() const { return kind != FileDialogKind::Save; }

    // Fills the lists from a name or pattern with or without a folder part;
    // false when that folder cannot be listed (the lists stay as they were).
    bool UpdateListBoxes(const std::string& spec);
    // The first listing of the dialog: the caller's text, else "*.*" in the
    // start folder, else the documents folder, the home folder, the root.
    void Start();

    // A file type of the popup: its pattern becomes the name and the Open
    // dialog's pattern.
    void ChooseFileType(const std::string& pattern);
    // The check box of Save As: the typed name takes the other extension.
    void SwitchExtension(bool checked, std::string& editText);
    // A folder entry "[name]" chosen in the list: the name edit shows where it leads.
    void SelectFolderEntry(const std::string& entry, const std::string& editText);
    bool EnterFolderEntry(const std::string& entry);

    enum class OkOutcome { StayOpen, Refused, Chosen };
    // OK with the edit's text; folderListFocused: the folder list had the
    // focus. On Chosen, chosen holds the absolute path.
    OkOutcome Ok(const std::string& editText, bool folderListFocused, std::string& chosen);

    // What the folder entry stands for, as a path.
    std::string FolderOfEntry(const std::string& entry) const;
};

} // namespace vistrel
