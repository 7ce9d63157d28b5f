/*
 * Sorts the mismatches between the service registry and a list of pending services into three
 * groups: neither provided nor listed, provided although still listed, and listed but unknown to
 * the registry. A service that is listed and unprovided, or provided and unlisted, is as expected
 * and appears in none of them.
 */
#include <set>
#include <utility>

#include "platform/service.h"
#include "shell/pending_services.h"

namespace vistrel {

ServiceCheck CheckServices() { return CheckServices(PendingServices()); }

ServiceCheck CheckServices(const std::vector<PendingService>& list)
{
    std::set<std::pair<std::string, std::string>> pending;
    for (const PendingService& p : list)
        pending.emplace(p.table, p.name);
    ServiceCheck check;
    std::set<std::pair<std::string, std::string>> seen;
    for (const ServiceState& s : service_registry::List()) {
        const auto key = std::make_pair(s.table, s.name);
        seen.insert(key);
        const bool listed = pending.count(key) != 0;
        const std::string full = s.table + "." + s.name;
        if (!s.provided && !listed)
            check.unprovided.push_back(full);
        else if (s.provided && listed)
            check.providedPending.push_back(full);
    }
    // Needs the registry loop to be finished, because only then does seen hold each registered
    // key. The set also merges duplicate list entries, so an unknown one is reported once.
    for (const auto& [table, name] : pending)
        if (!seen.count({table, name}))
            check.unknownPending.push_back(table + "." + name);
    return check;
}

} // namespace vistrel
