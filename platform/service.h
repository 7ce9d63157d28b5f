#pragma once
// A service that a lower layer asks of a higher one: a named std::function
// that the owner of the service installs at start-up. Every service of the
// program's service tables is known to one registry, so the assembled program
// can list what nobody provides (shell/service_check.h) instead of running on
// a quiet default that looks exactly like a working service.
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vistrel {

struct ServiceState {
    std::string table;   // the table's name, "" for a lone service
    std::string name;    // the member's name
    bool provided = false;
};

namespace service_registry {
using ProvidedTest = bool (*)(const void* service);
void AddService(const void* service, const char* name, ProvidedTest provided);
void RemoveService(const void* service);
// A table of services that lives as long as the program; only the services
// inside registered tables are listed (a copy a test keeps is not).
bool AddTable(const char* table, const void* begin, size_t size);
// Every service of the registered tables, in table and declaration order.
std::vector<ServiceState> List();
} // namespace service_registry

template <class Sig>
class Service : public std::function<Sig> {
    using Base = std::function<Sig>;

public:
    explicit Service(const char* name) : name_(name) { Register(); }
    Service(const Service& other) : Base(static_cast<const Base&>(other)), name_(other.name_) { Register(); }
    Service& operator=(const Service& other)
    {
        Base::operator=(static_cast<const Base&>(other));
        return *this;
    }
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Service>)
    Service& operator=(F&& f)
    {
        Base::operator=(std::forward<F>(f));
        return *this;
    }
    ~Service() { service_registry::RemoveService(this); }

    const char* Name() const { return name_; }

private:
    void Register()
    {
        service_registry::AddService(this, name_, [](const void* p) {
            return static_cast<bool>(*static_cast<const Service*>(p));
        });
    }

    const char* name_;
};

// The one instance of a table of services, registered under its name.
template <class Table>
Table& ServiceTable(const char* name)
{
    static Table table;
    static const bool registered = service_registry::AddTable(name, &table, sizeof table);
    (void)registered;
    return table;
}

// Defines the getter of a table of services. The table is made and registered
// when the program starts, so the check sees it even when nothing calls it.
#define VISTREL_SERVICE_TABLE(Table, Getter)                          \
    Table& Getter() { return ::vistrel::ServiceTable<Table>(#Table); } \
    namespace {                                                      \
    [[maybe_unused]] const bool Getter##Made = (Getter(), true);     \
    }

// A service that stands alone, registered as a table of one.
#define VISTREL_LONE_SERVICE(Sig, var, name)                                                     \
    static ::vistrel::Service<Sig> var{name};                                                   \
    static const bool var##Registered = ::vistrel::service_registry::AddTable("", &var, sizeof var); \
    (void)var##Registered

} // namespace vistrel
