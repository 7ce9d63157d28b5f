#pragma once
// The compiled-in resource tables, sorted by id (written by rescomp).
#include <cstddef>

namespace vistrel::res {

struct ResourceEntry {
    unsigned id;
    size_t size;
    const unsigned char* bytes;
};

extern const ResourceEntry kStringTable[];
extern const size_t kStringTableCount;
extern const ResourceEntry kRcdataTable[];
extern const size_t kRcdataTableCount;

} // namespace vistrel::res
