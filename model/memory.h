#pragma once
// Every heap and global-memory allocation goes through these wrappers. They
// keep two 16 KB reserve blocks: when an allocation fails they stop the script
// being played step by step, then give up reserve 1 (low memory: commands that
// need memory refuse to start) and retry, then reserve 2 (exhausted: the next
// idle step ends the program after letting the user save) and retry. The idle
// step rebuilds reserve 1 once memory is free again; reserve 2 never comes back.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/service.h"

namespace vistrel {

constexpr int32_t kReserveBlockSize = 16384;
constexpr int32_t kLowHeapThreshold = 8192;      // idle step: below this, low memory
constexpr int32_t kReserveRebuildFree = 32768;   // largest free block needed to rebuild

// Global-memory flags honoured here; the others only matter to segmented memory.
constexpr uint16_t kGmemMoveable = 0x0002;
constexpr uint16_t kGmemZeroInit = 0x0040;

// A movable global block. The handle stays the same across ReallocGlobal;
// the data pointer may move.
struct GlobalBlock;
using GlobalHandle = GlobalBlock*;

void* GlobalPointer(GlobalHandle handle);      // nullptr for a null handle
int32_t GlobalBlockSize(GlobalHandle handle);  // 0 for a null handle
void FreeGlobal(GlobalHandle handle);          // null is fine

// Reserve state ---------------------------------------------------------------
extern GlobalHandle ReserveBlock1;
extern GlobalHandle ReserveBlock2;
extern uint8_t LowMemory;
extern uint8_t MemoryExhausted;
extern uint8_t LowMemoryWarned;
// The program is ending for want of memory: the message was shown and the
// main window asked to close. It is not asked again when the user keeps it.
extern uint8_t OutOfMemoryExiting;

// Hooks to the layers above, with the least behaviour as default --------------
struct MemoryHooks {
    // Stops the script played step by step in the current drawing and removes
    // it from the running players (scripts); default: nothing.
    Service<void()> stopSteppingScript{"stopSteppingScript"};
    // Free heap bytes and largest free block after compaction; default: the
    // platform's available memory.
    // Seams for the tests, not services: empty is the platform's own count.
    std::function<int64_t()> freeHeap;
    std::function<int64_t()> largestFreeBlock;
    // Asks the main window to close, letting the user save (shell); default: nothing.
    Service<void()> closeMainWindow{"closeMainWindow"};
    // Three beeps and a quit message when the reserves cannot be made at start-up.
    Service<void()> startupFailed{"startupFailed"};
};
MemoryHooks& GetMemoryHooks();

// Start-up and clean-up -------------------------------------------------------
// Allocates both reserves, clears the flags and routes operator new failures
// to HeapErrorHandler. False (after startupFailed) when a reserve cannot be made.
bool InitMemoryReserve();
// Frees the reserves that remain and restores the previous new-handler.
void DoneMemoryReserve();

// Allocation wrappers --------------------------------------------------------
// Heap block of size bytes (contents not set); false and nullptr on failure.
bool AllocMemory(void*& p, uint16_t size);
// Same rules for a block of any size (native width where the limit was only
// the old memory model).
bool AllocMemorySized(void*& p, size_t size);
void FreeMemory(void* p);

GlobalHandle AllocGlobal(uint16_t flags, int32_t size);
// Resizes; on failure returns nullptr and the old block stays valid.
GlobalHandle ReallocGlobal(GlobalHandle handle, int32_t size, uint16_t flags);

// The heap's failure hook: 2 asks to retry, 1 lets the allocation give nil.
int HeapErrorHandler(size_t size);

// Low memory and the idle step --------------------------------------------------
// False, after telling the user, while LowMemory is set.
bool CheckMemoryReserve();
// Tells the user that there was not enough memory for what was asked
// (title 2452, text 2453): the refusal of CheckMemoryReserve, also shown when
// an operation ran out of memory half way and was taken back.
void ShowMemoryShort();
// The memory rules run first by every idle step.
void IdleMemoryCheck();
void RestoreMemoryReserve();
void OutOfMemoryExit();
// True when the free heap is below count * 69 (compact) or count * 207 bytes;
// shows error messageNumber first when it is not 0.
bool IsMemoryShortFor(int32_t count, bool compact, int16_t messageNumber);

// Makes block a zero-filled buffer of count * elemSize + extra bytes,
// keeping the old contents; false (old block kept) when memory is short.
bool GrowBuffer(void*& block, int32_t count, int32_t extra, int32_t elemSize, int32_t& capacity);
// Copies count bytes, correct also when the ranges overlap.
void MoveBytes(const void* source, void* destination, int32_t count);

// Allocations that failed for good (no reserve could save them), counted
// from start-up: heap and global blocks that came back empty and operator
// new failures that reached std::bad_alloc. An operation compares the count
// before and after to know that it ran short.
uint64_t AllocationFailureCount();

// Test hooks: the next n allocation attempts (heap, global and reserve
// rebuilds) fail as if memory were exhausted, once `after` more attempts
// have succeeded. 0 ends it, and ends FailAllocationsAfter too.
void FailNextAllocations(int n, int after = 0);
int PendingAllocationFailures();
// After k more attempts that succeed, the next allocation request fails for
// good: its attempts fail, the reserves it gives up included, until it
// returns empty or throws std::bad_alloc; later requests succeed again.
// AllocationFailureInjected tells whether the failing point was reached.
void FailAllocationsAfter(int64_t k);
bool AllocationFailureInjected();
// One attempt of the program's own allocators passes here first: true when
// the test hooks make it fail.
bool TakeInjectedAllocationFailure();
// The same for a test's own operator new, which only FailAllocationsAfter
// reaches: containers then fail where the program's own blocks would in a
// sweep, while FailNextAllocations keeps aiming at the program's own blocks.
bool TakeInjectedLibraryAllocationFailure();

} // namespace vistrel
