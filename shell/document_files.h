#pragma once
// Reading and writing of documents as the shell calls them. The drawing file
// reader and writer and the script file reader live in lower layers (the
// model and the scripts); they install themselves here at start-up. Until
// then nothing can be read or written: a read fails with a read error and a
// write fails, so a document is never taken for saved.
#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

struct Dravel;

enum FileKind : uint8_t { fkDravel = 2, fkScript = 3, fkUnreadable = 9 };

struct FileProbe {
    bool readable = false;
    bool isScript = false;
    int16_t width = 0, height = 0;   // window size stored in a drawing file
};

constexpr int16_t kReadError = -110;

struct DocumentFileHooks {
    // The file's kind by its content; a file without magic keeps the kind its
    // extension gives (isScriptByName).
    std::function<FileProbe(const std::string& path, bool isScriptByName)> probe;
    // Reads a drawing file into CurrentDravel (the new window's drawing):
    // 0 when all was read, else the result code (-111..-113 when objects of
    // another version were dropped but the drawing was read).
    std::function<int16_t(const std::string& path, bool includeWork)> readDravel;
    // Writes CurrentDravel; true when the whole file was written.
    std::function<bool(const std::string& path)> writeDravel;
    std::function<bool(const std::string& path)> writeMetafile;
    // Opens a script file in a new script window.
    std::function<bool(const std::string& path)> openScript;
};
DocumentFileHooks& GetDocumentFileHooks();

FileProbe ProbeDocumentFile(const std::string& path, bool isScriptByName);

} // namespace vistrel
