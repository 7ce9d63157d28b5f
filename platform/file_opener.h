#pragma once
// Files the program hands to other programs: a document opened in the
// user's default program for its type, the private folder where copies of
// embedded documents live while another program has them, and files read
// whole within a limit.
//
// A path given to the default program is only ever one argument of
// "xdg-open", started without a shell; a path that would start a program
// rather than show a document (an executable, a script, a desktop entry)
// is refused before anything runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/service.h"

namespace vistrel {

// What tells a file's change: device, inode, size and modification time.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> StampOf(const std::string& path);

enum class FileReadResult { ok, missing, notRegular, tooLarge, failed };
// The whole file when it is a regular file of at most limit bytes.
FileReadResult ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);

// What the shared type database (the one the default program's opener
// reads) says a file is: its type and every type it is a kind of, judged by
// its name or by its first bytes; empty when the database does not know.
// The window system's libraries read the database.
struct FileTypeServices {
  Service<std::vector<std::string>(const std::string& path, bool byContent)> fileTypes{"fileTypes"};
};
FileTypeServices& GetFileTypeServices();

// Whether a file of these types is a document (a picture, PDF, office
// document, plain text, sound or film) and nothing that runs: programs,
// scripts, desktop entries, installers and unknown types are not.
bool IsDocumentType(const std::vector<std::string>& types);
// Whether any of the types is one of a program, script, desktop entry or installer.
bool IsProgramType(const std::vector<std::string>& types);

// True when the path may go to the default program: absolute, free of
// control characters, and, with its links followed, a regular file that
// nobody may execute, whose name makes it a document and whose bytes do
// not begin as a program.
bool MayOpenInOtherProgram(const std::string& path);

// Starts the default program for the file (its links followed); false when
// it may not be opened or the program could not start.
bool OpenInDefaultProgram(const std::string& path);
// Stands in for starting programs (tests, so that none starts); an empty
// function puts the real one back.
using DefaultProgramOpener = std::function<bool(const std::string& path)>;
void SetDefaultProgramOpener(DefaultProgramOpener opener);
// Collects the exit of the openers started so far.
void ReapDefaultProgramOpeners();

// The program's private folder (mode 0700, in the user's runtime folder or
// the temporary folder), made on first use; nullopt when it cannot be made.
std::optional<std::string> PrivateFolder();
// A new folder inside it, for one document's copy.
std::optional<std::string> NewPrivateSubfolder();
// A new file (mode 0600) with the bytes; never through a link, never over a
// file that exists. False when it could not be written whole.
bool WritePrivateFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Removes a folder made by NewPrivateSubfolder with what it holds.
void RemovePrivateSubfolder(const std::string& folder);
// Removes the private folder with everything in it.
void RemovePrivateFolder();

// The last part of a file name, usable as a name in the private folder:
// separators, control characters and leading dots and dashes go; at most
// 200 bytes, the extension kept; "document" when nothing is left.
std::string SafeFileName(const std::string& name);
// The extension of a file name with its dot ("" when there is none).
std::string FileExtension(const std::string& name);
// The last part of a path (after the last '/' or '\').
std::string LastPathPart(const std::string& path);

} // namespace vistrel
