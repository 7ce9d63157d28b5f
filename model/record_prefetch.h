#pragma once

#include <cstddef>

namespace vistrel {

// Asks for the cache lines of a record's bytes [from, to): a walk over records
// scattered over the heap reads fields in several lines of each. A hint only:
// nothing is read, so bytes past a short record's end do no harm.
inline void PrefetchRecordBytes(const void* record, size_t from, size_t to)
{
    const char* p = static_cast<const char*>(record);
    for (size_t at = from; at < to; at += 64)
        __builtin_prefetch(p + at);
    __builtin_prefetch(p + to - 1);
}

} // namespace vistrel
