#pragma once
// What the system can still give the program, for the About box's line.
#include <cstdint>

namespace vistrel {

// Bytes of memory available to new allocations; 0 when the system does not say.
uint64_t AvailableMemoryBytes();

} // namespace vistrel
