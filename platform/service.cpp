/*
 * Records services and tables separately by address and joins them only in List, where a service
 * belongs to a table if its address lies within the table's bytes. Nothing here locks, so calls
 * must not overlap.
 */
#include "platform/service.h"

#include <algorithm>
#include <map>

namespace vistrel::service_registry {
namespace {

struct Entry {
    const char* name;
    ProvidedTest provided;
};

struct TableEntry {
    const char* name;
    const char* begin;
    size_t size;
};

struct Registry {
    std::map<const void*, Entry> services;   // ordered by address
    std::vector<TableEntry> tables;
};

Registry& Instance()
{
    // Never destroyed: services of static tables leave it during exit.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

void AddService(const void* service, const char* name, ProvidedTest provided)
{
    // Replaces any entry at this address; the name is kept as a pointer, so its text must outlive
    // the entry.
    Instance().services[service] = Entry{name, provided};
}

void RemoveService(const void* service)
{
    Instance().services.erase(service);
}

bool AddTable(const char* table, const void* begin, size_t size)
{
    Instance().tables.push_back(TableEntry{table, static_cast<const char*>(begin), size});
    // Constant, so that a static's initialiser can make the call.
    return true;
}

std::vector<ServiceState> List()
{
    Registry& r = Instance();
    std::vector<TableEntry> tables = r.tables;
    // Tables of equal name may come out in any order.
    std::sort(tables.begin(), tables.end(),
              [](const TableEntry& a, const TableEntry& b) { return std::string(a.name) < b.name; });
    std::vector<ServiceState> out;
    for (const TableEntry& t : tables) {
        // The end is exclusive: a 64-byte table at 1000 takes addresses 1000 to 1063.
        auto it = r.services.lower_bound(t.begin);
        for (; it != r.services.end() && static_cast<const char*>(it->first) < t.begin + t.size; ++it)
            out.push_back(ServiceState{t.name, it->second.name, it->second.provided(it->first)});
    }
    return out;
}

} // namespace vistrel::service_registry
