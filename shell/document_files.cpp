#include "shell/document_files.h"

#include <new>

#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/dravel.h"
#include "model/file_stream.h"
#include "model/memory.h"
#include "model/result_codes.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(DocumentFileHooks, GetDocumentFileHooks)

FileProbe ProbeDocumentFile(const std::string& path, bool isScriptByName)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.probe)
        return h.probe(path, isScriptByName);
    FileProbe p;
    auto stream = OpenFileStream(path.c_str(), smProbe, 512, 0);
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

bool ReadDravelDocument(const std::string& path, bool includeWork, int16_t& result)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.readDravel)
        return h.readDravel(path, includeWork, result);
    result = 0;
    if (!CurrentDravel)
        return false;
    const uint64_t failuresBefore = AllocationFailureCount();
    bool read = false;
    try {
        auto stream = OpenFileStream(path.c_str(), smOpenRead, 1024, 1);
        if (stream->status != stOk)
            return false;   // reported by the stream
        read = ReadDravelFile(*stream, *CurrentDravel, includeWork ? 1 : 0, 0, result);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    if (!read && AllocationFailureCount() != failuresBefore)
        result = rcOutOfMemory;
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
    return h.openScript && h.openScript(path);
}

} // namespace vistrel
