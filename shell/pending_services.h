#pragma once
// The one list of services that no layer provides yet, and the check of the
// assembled program against it.
#include <string>
#include <vector>

namespace vistrel {

struct PendingService {
    const char* table;     // the service table's type name, "" for a lone service
    const char* name;      // the member
    const char* feature;   // what will provide it
};

const std::vector<PendingService>& PendingServices();

// What the check of the started program finds, each as "Table.member".
struct ServiceCheck {
    std::vector<std::string> unprovided;        // empty and not on the list
    std::vector<std::string> providedPending;   // on the list but installed
    std::vector<std::string> unknownPending;    // on the list, no such service
};
ServiceCheck CheckServices();
// The same against another list of pending services.
ServiceCheck CheckServices(const std::vector<PendingService>& pending);

} // namespace vistrel
