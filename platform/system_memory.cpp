/*
 * Takes the kernel's own estimate from /proc/meminfo, and counts free pages through sysconf only
 * when that line cannot be read.
 */
#include "platform/system_memory.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vistrel {

uint64_t AvailableMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0)
            continue;
        std::istringstream words(line.substr(13));
        uint64_t kilobytes = 0;
        // The file counts in units of 1024 bytes, so 2048 there returns 2097152.
        if (words >> kilobytes)
            return kilobytes * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

} // namespace vistrel
