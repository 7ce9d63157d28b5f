/*
 * Declares the id-to-bytes tables that resources.cpp searches; the source generated by rescomp
 * defines them.
 */
#pragma once
// The compiled-in resource tables, sorted by id (written by rescomp).
#include <cstddef>

namespace vistrel::res {

struct ResourceEntry {
    unsigned id;
    // Leaves out the terminating zero that the string literal adds.
    size_t size;
    const unsigned char* bytes;
};

extern const ResourceEntry kStringTable[];
// 0 for an empty table, though its array still holds one filler entry.
extern const size_t kStringTableCount;
extern const ResourceEntry kRcdataTable[];
extern const size_t kRcdataTableCount;
extern const ResourceEntry kMenuTable[];
extern const size_t kMenuTableCount;
extern const ResourceEntry kAcceleratorTable[];
extern const size_t kAcceleratorTableCount;
extern const ResourceEntry kDialogTable[];
extern const size_t kDialogTableCount;
extern const ResourceEntry kPictureTable[];
extern const size_t kPictureTableCount;
extern const ResourceEntry kHelpTable[];
extern const size_t kHelpTableCount;

} // namespace vistrel::res
