#pragma once
// File types from the shared type database, read through the window
// library: the same database that the desktop's opener consults, so that a
// file called a document here is opened as one there. This header includes
// no Qt header.
#include <string>
#include <vector>

namespace vistrel {

// The file's type and all the types it is a kind of, by its name (the
// database's name patterns only) or by its first bytes; empty when the
// database does not know it.
std::vector<std::string> QtFileTypes(const std::string& path, bool byContent);

// The file opener's type services from these.
void InstallQtFileTypes();

} // namespace vistrel
