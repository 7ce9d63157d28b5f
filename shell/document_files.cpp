#include "shell/document_files.h"

#include <fstream>

namespace vistrel {

DocumentFileHooks& GetDocumentFileHooks()
{
    static DocumentFileHooks hooks;
    return hooks;
}

FileProbe ProbeDocumentFile(const std::string& path, bool isScriptByName)
{
    DocumentFileHooks& h = GetDocumentFileHooks();
    if (h.probe)
        return h.probe(path, isScriptByName);
    FileProbe p;
    std::ifstream in(path, std::ios::binary);
    p.readable = static_cast<bool>(in);
    p.isScript = isScriptByName;
    return p;
}

} // namespace vistrel
