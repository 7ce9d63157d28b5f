/*
 * Looks up compiled-in resources by id: each lookup passes its table and count to Find, directly
 * or through FindText, and wraps the entry it gets as a view. Nothing is copied, so the views
 * point into the static tables and stay valid while the program runs.
 */
#include "resources/resources.h"

#include <algorithm>

#include "resources/resource_data.h"

namespace vistrel::res {
namespace {

// Needs ascending ids, which holds because rescomp writes a table from a std::map. With ids 10, 20
// and 30, a search for 25 stops at 30 and the id test turns that into null. A count of 0 gives
// null too, so the filler entry of an empty table is not found.
const ResourceEntry* Find(const ResourceEntry* table, size_t count, unsigned id)
{
    const ResourceEntry* end = table + count;
    const ResourceEntry* e = std::lower_bound(table, end, id,
        [](const ResourceEntry& r, unsigned key) { return r.id < key; });
    return e != end && e->id == id ? e : nullptr;
}

} // namespace

std::optional<std::string_view> FindString(unsigned id)
{
    const ResourceEntry* e = Find(kStringTable, kStringTableCount, id);
    if (!e)
        return std::nullopt;
    // An entry of size 0 gives an empty view, which differs from nullopt.
    return std::string_view(reinterpret_cast<const char*>(e->bytes), e->size);
}

std::optional<std::span<const uint8_t>> FindRcdata(unsigned id)
{
    const ResourceEntry* e = Find(kRcdataTable, kRcdataTableCount, id);
    if (!e)
        return std::nullopt;
    return std::span<const uint8_t>(e->bytes, e->size);
}

namespace {

std::optional<std::string_view> FindText(const ResourceEntry* table, size_t count, unsigned id)
{
    const ResourceEntry* e = Find(table, count, id);
    if (!e)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(e->bytes), e->size);
}

} // namespace

std::optional<std::string_view> FindMenuSource(unsigned id) { return FindText(kMenuTable, kMenuTableCount, id); }
std::optional<std::string_view> FindAcceleratorSource(unsigned id)
{
    return FindText(kAcceleratorTable, kAcceleratorTableCount, id);
}
std::optional<std::span<const uint8_t>> FindPicture(unsigned id)
{
    const ResourceEntry* e = Find(kPictureTable, kPictureTableCount, id);
    if (!e)
        return std::nullopt;
    return std::span<const uint8_t>(e->bytes, e->size);
}

std::optional<std::string_view> FindDialogSource(unsigned id) { return FindText(kDialogTable, kDialogTableCount, id); }

std::optional<std::string_view> FindHelpTopic(unsigned id) { return FindText(kHelpTable, kHelpTableCount, id); }

std::span<const ResourceEntry> HelpTopicEntries() { return {kHelpTable, kHelpTableCount}; }

} // namespace vistrel::res
