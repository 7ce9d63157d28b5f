/*
 * Carries out the shell's requests to probe, read and write documents, through a hook of
 * DocumentFileHooks when one is set and otherwise through the code of the model or the scripts.
 * Drawings pass through the global CurrentDravel: reading fills it and writing saves it, so the
 * right drawing must be current before either call. The metafile export has only its hook and
 * fails without one.
 */
#include "shell/document_files.h"

#include <new>

#include "model/drawing_file_format.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/dravel.h"
#include "model/file_stream.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/result_codes.h"
#include "scripts/script_file.h"
#include "shell/pane_hooks.h"
#include "scripts/script_record.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(DocumentFileHooks, GetDocumentFileHooks)

FileProbe ProbeDocumentFile(const std::string& path, bool isScriptByName)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.probe)
        return h.probe(path, isScriptByName);
    FileProbe p;
    auto stream = OpenFileStream(path.c_str(), smProbe, 512, 0);
    // A file that cannot be opened returns the defaults, so isScript is false here whatever its
    // name says.
    if (stream->status != stOk)
        return p;
    uint8_t noMagic = 0;
    int16_t extra[2] = {0, 0};
    const FileKind kind = DetectFileKind(*stream, noMagic, extra);
    p.readable = kind != fkUnreadable;
    // A file without magic keeps the kind its extension gives.
    p.isScript = noMagic ? isScriptByName : kind == fkScript;
    p.width = extra[0];
    p.height = extra[1];
    return p;
}

namespace {

// report is handed to the stream: 1 lets it tell the user about a failure, 0 keeps it quiet. With
// 0 the result "reported" means only that the open failed for some reason other than a missing
// file or folder.
NameCheck CheckName(const std::string& path, uint8_t report)
{
    auto stream = OpenFileStream(path.c_str(), smProbe, 1024, report);
    if (stream->status == stOk)
        return NameCheck::opens;
    if (stream->errorInfo == feFileNotFound || stream->errorInfo == fePathNotFound)
        return NameCheck::missing;
    return NameCheck::reported;
}

} // namespace

NameCheck CheckDocumentName(const std::string& path) { return CheckName(path, 1); }

bool NameIsPresent(const std::string& path) { return CheckName(path, 0) != NameCheck::missing; }

bool ReadDravelDocument(const std::string& path, bool includeWork, int16_t& result)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.readDravel)
        return h.readDravel(path, includeWork, result);
    result = 0;
    if (!CurrentDravel)
        return false;
    // Comparing the count before and after finds a memory failure even when the reader returns
    // false without throwing.
    const uint64_t failuresBefore = AllocationFailureCount();
    bool read = false;
    try {
        auto stream = OpenFileStream(path.c_str(), smOpenRead, kDrawingFileBuffer, 1);
        if (stream->status != stOk)
            return false;   // reported by the stream
        read = ReadDravelFile(*stream, *CurrentDravel, includeWork ? 1 : 0, 0, result);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    // Replaces whatever code the reader left; after a successful read the count is ignored.
    if (!read && AllocationFailureCount() != failuresBefore)
        result = rcOutOfMemory;
    // The view is where the drawing was saved: lines and rays reach across it.
    if (read)
        ExtendClipRect(*CurrentDravel);
    return read;
}

bool WriteDravelDocument(const std::string& path)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.writeDravel)
        return h.writeDravel(path);
    return CurrentDravel && SaveDravelFile(path.c_str());
}

bool WriteDravelMetafile(const std::string& path)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    return h.writeMetafile && h.writeMetafile(path);
}

bool OpenScriptDocument(const std::string& path)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.openScript)
        return h.openScript(path);
    // Read as the script tool reads it: a damaged file gets its message here.
    ScriptReadOutput out;
    if (OpenScriptFile(path, true, srmMemory, out) != rcOk || !out.script)
        return false;
    // There is no script window to show it in yet: the user is told so.
    const size_t slash = path.find_last_of("/\\");
    // The file name and the step count are set before MessageDialog runs, so that its text can use
    // them.
    SetMessageParams(slash == std::string::npos ? path : path.substr(slash + 1), IntToText(out.script->stepCount));
    MessageDialog(nullptr, kScriptNotShownTitle, kScriptNotShownText, mbOk | MessageIcon(1), 0, 0);
    // The script was read only for the check and the message, so it is released here; false tells
    // the caller that no window opened.
    FreeScript(out.script);
    return false;
}

} // namespace vistrel
