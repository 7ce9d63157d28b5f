#pragma once
// Reading and writing of documents as the shell calls them: the drawing file
// reader and writer of the model, the script file reader of the scripts.
// Each hook left empty uses the real one (a script is read and checked, but
// until the script windows exist the user is told it cannot be shown);
// tests put stand-ins in their place.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/service.h"

namespace vistrel {

struct Dravel;

struct FileProbe {
    bool readable = false;
    bool isScript = false;
    int16_t width = 0, height = 0;   // window size stored in a drawing file
};

constexpr int16_t kReadError = -110;
constexpr int32_t kScriptNotShownTitle = 2297;
constexpr int32_t kScriptNotShownText = 2296;

// The window tests replace the model's reader and writer (probe, readDravel,
// writeDravel: empty is the model's own); the export and the script window
// are services of later layers.
struct DocumentFileHooks {
    // The file's kind by its content; a file without magic keeps the kind its
    // extension gives (isScriptByName).
    std::function<FileProbe(const std::string& path, bool isScriptByName)> probe;
    // Reads a drawing file into CurrentDravel (the new window's drawing);
    // true when it was read. result: 0, or -111..-113 when objects of another
    // version were dropped; the code of the failure otherwise (0 when the
    // stream has reported it already).
    std::function<bool(const std::string& path, bool includeWork, int16_t& result)> readDravel;
    // Writes CurrentDravel; true when the whole file was written.
    std::function<bool(const std::string& path)> writeDravel;
    Service<bool(const std::string& path)> writeMetafile{"writeMetafile"};
    // Opens a script file in a new script window.
    Service<bool(const std::string& path)> openScript{"openScript"};
};
DocumentFileHooks& GetDocumentFileHooks();

FileProbe ProbeDocumentFile(const std::string& path, bool isScriptByName);

// Whether a name names a file that Open can go on with. A file that is there
// but cannot be opened (no permission, a folder) is reported by its stream
// with its own reason (reported); only a missing file or folder is looked
// for under other extensions and called not found.
enum class NameCheck { opens, missing, reported };
NameCheck CheckDocumentName(const std::string& path);
// The same without a message: false only for a missing file or folder.
bool NameIsPresent(const std::string& path);
bool ReadDravelDocument(const std::string& path, bool includeWork, int16_t& result);
bool WriteDravelDocument(const std::string& path);
bool WriteDravelMetafile(const std::string& path);
bool OpenScriptDocument(const std::string& path);

} // namespace vistrel
