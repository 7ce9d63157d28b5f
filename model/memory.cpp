/*
 * Supplies heap and global blocks through two layers: raw attempts that simply succeed or fail,
 * and public wrappers that give up reserve blocks and try again. Giving up a reserve sets
 * LowMemory or MemoryExhausted, and the idle step later acts on these flags by rebuilding reserve
 * 1 or closing the program. InitMemoryReserve must run before there is any reserve to give up, and
 * it also routes operator new failures here. Injected failures enter at the raw attempts, so they
 * take the same path as real ones.
 */
#include "model/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "model/messages.h"

namespace vistrel {

// size is the size asked for; data has at least one byte even when size is 0, so a null data
// pointer can stand for failure.
struct GlobalBlock {
    unsigned char* data = nullptr;
    int32_t size = 0;
};

GlobalHandle ReserveBlock1 = nullptr;
GlobalHandle ReserveBlock2 = nullptr;
uint8_t LowMemory = 0;
uint8_t MemoryExhausted = 0;
uint8_t LowMemoryWarned = 0;
uint8_t OutOfMemoryExiting = 0;

namespace {

int failuresPending = 0;
int failuresDelayed = 0;
int64_t successesBeforeFailing = -1;   // FailAllocationsAfter; -1: off
bool failingPointReached = false;
uint64_t failureCount = 0;

// An allocation failed for good. The failure FailAllocationsAfter injects
// ends here: what comes after it (taking the operation back, telling the
// user) finds memory again, as it would once the failed request is gone.
void NoteFinalFailure()
{
    ++failureCount;
    // Only an injected failure that has already struck is switched off; a countdown still running
    // goes on.
    if (failingPointReached)
        successesBeforeFailing = -1;
}
std::new_handler previousNewHandler = nullptr;
bool newHandlerInstalled = false;

constexpr int64_t kCompactCost = 69;    // bytes per object, compact records
constexpr int64_t kFullCost = 207;

int64_t AvailableMemory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // When the system gives no figure, memory counts as plentiful, so the low-memory tests built
    // on this number do not trip.
    if (pages <= 0 || pageSize <= 0)
        return INT64_MAX;
    return static_cast<int64_t>(pages) * pageSize;
}

bool InjectedFailure() { return TakeInjectedAllocationFailure(); }

void* RawHeapAttempt(size_t size)
{
    if (InjectedFailure())
        return nullptr;
    // malloc(0) may return null, which the callers would take for a failure, so one byte is
    // requested instead.
    return std::malloc(size == 0 ? 1 : size);
}

// The run-time heap: an attempt, and on failure its error hook decides
// whether to try again.
void* HeapGet(size_t size)
{
    // The loop ends because HeapErrorHandler answers 2 only after freeing a reserve: with both
    // present there are at most three attempts.
    for (;;) {
        if (void* p = RawHeapAttempt(size))
            return p;
        if (HeapErrorHandler(size) != 2)
            return nullptr;
    }
}

GlobalHandle RawGlobalAlloc(uint16_t flags, int32_t size)
{
    if (size < 0 || InjectedFailure())
        return nullptr;
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    const size_t bytes = size == 0 ? 1 : static_cast<size_t>(size);
    block->data = static_cast<unsigned char*>((flags & kGmemZeroInit) ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!block->data) {
        delete block;
        return nullptr;
    }
    block->size = size;
    return block;
}

bool RawGlobalRealloc(GlobalHandle handle, int32_t size, uint16_t flags)
{
    // On failure neither data nor size has been touched, so the handle still describes the old
    // block.
    if (size < 0 || InjectedFailure())
        return false;
    auto* data = static_cast<unsigned char*>(std::realloc(handle->data, size == 0 ? 1 : static_cast<size_t>(size)));
    if (!data)
        return false;
    // Needs the old handle->size, so it must come before the size is updated. Growing from 100 to
    // 160 bytes clears the 60 bytes from offset 100.
    if ((flags & kGmemZeroInit) && size > handle->size)
        std::memset(data + handle->size, 0, static_cast<size_t>(size - handle->size));
    handle->data = data;
    handle->size = size;
    return true;
}

void StopSteppingScript()
{
    if (auto& stop = GetMemoryHooks().stopSteppingScript)
        stop();
}

// Steps 3 and 4 of every wrapper: give up the next reserve. False when none is left.
bool GiveUpNextReserve()
{
    if (ReserveBlock1) {
        LowMemory = 1;
        FreeGlobal(ReserveBlock1);
        ReserveBlock1 = nullptr;
        return true;
    }
    if (ReserveBlock2) {
        MemoryExhausted = 1;
        FreeGlobal(ReserveBlock2);
        ReserveBlock2 = nullptr;
        return true;
    }
    return false;
}

int64_t FreeHeap()
{
    auto& probe = GetMemoryHooks().freeHeap;
    return probe ? probe() : AvailableMemory();
}

int64_t LargestFreeBlock()
{
    auto& probe = GetMemoryHooks().largestFreeBlock;
    return probe ? probe() : AvailableMemory();
}

// operator new failures come here: a reserve given up lets new try again;
// with none left the allocation fails as usual.
void ReserveNewHandler()
{
    // Size 0 makes any remaining reserve count as enough. Returning normally tells operator new to
    // try again; throwing ends its retries.
    if (HeapErrorHandler(0) == 2)
        return;
    NoteFinalFailure();
    throw std::bad_alloc();
}

} // namespace

VISTREL_SERVICE_TABLE(MemoryHooks, GetMemoryHooks)

void* GlobalPointer(GlobalHandle handle) { return handle ? handle->data : nullptr; }
int32_t GlobalBlockSize(GlobalHandle handle) { return handle ? handle->size : 0; }

void FreeGlobal(GlobalHandle handle)
{
    if (!handle)
        return;
    std::free(handle->data);
    delete handle;
}

bool InitMemoryReserve()
{
    // A repeated call replaces the reserves instead of leaking them. RawGlobalAlloc is used below
    // because AllocGlobal would give up one reserve to make the other.
    FreeGlobal(ReserveBlock1);
    FreeGlobal(ReserveBlock2);
    ReserveBlock1 = RawGlobalAlloc(kGmemMoveable, kReserveBlockSize);
    ReserveBlock2 = RawGlobalAlloc(kGmemMoveable, kReserveBlockSize);
    LowMemory = 0;
    MemoryExhausted = 0;
    LowMemoryWarned = 0;
    OutOfMemoryExiting = 0;
    // Installing twice would store ReserveNewHandler as its own predecessor, and DoneMemoryReserve
    // could then not restore the real one.
    if (!newHandlerInstalled) {
        previousNewHandler = std::set_new_handler(&ReserveNewHandler);
        newHandlerInstalled = true;
    }
    if (!ReserveBlock1 || !ReserveBlock2) {
        if (auto& failed = GetMemoryHooks().startupFailed)
            failed();
        return false;
    }
    return true;
}

void DoneMemoryReserve()
{
    FreeGlobal(ReserveBlock1);
    FreeGlobal(ReserveBlock2);
    ReserveBlock1 = nullptr;
    ReserveBlock2 = nullptr;
    if (newHandlerInstalled) {
        std::set_new_handler(previousNewHandler);
        previousNewHandler = nullptr;
        newHandlerInstalled = false;
    }
}

bool AllocMemorySized(void*& p, size_t size)
{
    p = HeapGet(size);
    if (!p)
        StopSteppingScript();
    while (!p && GiveUpNextReserve())
        p = HeapGet(size);
    if (!p)
        NoteFinalFailure();
    return p != nullptr;
}

bool AllocMemory(void*& p, uint16_t size) { return AllocMemorySized(p, size); }

void FreeMemory(void* p) { std::free(p); }

GlobalHandle AllocGlobal(uint16_t flags, int32_t size)
{
    GlobalHandle h = RawGlobalAlloc(flags, size);
    if (!h)
        StopSteppingScript();
    // Each pass frees one reserve and tries once more, whatever the size asked for, so a request
    // makes at most three attempts.
    while (!h && GiveUpNextReserve())
        h = RawGlobalAlloc(flags, size);
    if (!h)
        NoteFinalFailure();
    return h;
}

GlobalHandle ReallocGlobal(GlobalHandle handle, int32_t size, uint16_t flags)
{
    if (!handle)
        return nullptr;
    bool ok = RawGlobalRealloc(handle, size, flags);
    if (!ok)
        StopSteppingScript();
    while (!ok && GiveUpNextReserve())
        ok = RawGlobalRealloc(handle, size, flags);
    if (!ok)
        NoteFinalFailure();
    // Success returns the same handle, but its data may have moved, so pointers taken earlier from
    // GlobalPointer must be fetched again.
    return ok ? handle : nullptr;
}

// Gives up only as many reserves as the request seems to need. With both present, 10000 bytes cost
// reserve 1 alone; 20000 leave 3616 after reserve 1, so reserve 2 goes too and the answer is 2;
// 40000 exceed both together and the answer is 1.
int HeapErrorHandler(size_t size)
{
    size_t wanted = size;
    if (ReserveBlock1) {
        LowMemory = 1;
        const size_t freed = static_cast<size_t>(GlobalBlockSize(ReserveBlock1));
        FreeGlobal(ReserveBlock1);
        ReserveBlock1 = nullptr;
        if (freed >= wanted)
            return 2;
        wanted -= freed;
    }
    if (ReserveBlock2) {
        MemoryExhausted = 1;
        const size_t freed = static_cast<size_t>(GlobalBlockSize(ReserveBlock2));
        FreeGlobal(ReserveBlock2);
        ReserveBlock2 = nullptr;
        if (freed >= wanted)
            return 2;
    }
    return 1;
}

bool CheckMemoryReserve()
{
    if (!LowMemory)
        return true;
    ShowMemoryShort();
    return false;
}

void ShowMemoryShort() { MessageDialog(nullptr, 2452, 2453, mbOk | MessageIcon(1), 0, 0); }

void IdleMemoryCheck()
{
    if (FreeHeap() < kLowHeapThreshold)
        LowMemory = 1;
    // Exhaustion takes precedence over rebuilding reserve 1. OutOfMemoryExiting keeps later idle
    // steps from repeating the message if the window stays open.
    if (MemoryExhausted) {
        if (!OutOfMemoryExiting)
            OutOfMemoryExit();
    } else if (LowMemory)
        RestoreMemoryReserve();
}

void RestoreMemoryReserve()
{
    // The raw allocator is used so that a failed rebuild neither costs reserve 2 nor counts as a
    // final failure.
    if (!ReserveBlock1 && LargestFreeBlock() > kReserveRebuildFree) {
        ReserveBlock1 = RawGlobalAlloc(kGmemMoveable, kReserveBlockSize);
        if (ReserveBlock1) {
            LowMemory = 0;
            LowMemoryWarned = 0;
            return;
        }
    }
    // Here reserve 1 was never lost and LowMemory came from the free heap test. The flag is set
    // below 8192 bytes but cleared only above 16384, so it does not flicker: at 12000 it stays
    // set.
    if (ReserveBlock1 && FreeHeap() > kReserveBlockSize) {
        LowMemory = 0;
        LowMemoryWarned = 0;
        return;
    }
    if (!LowMemoryWarned) {
        // Set before the dialog, so an idle step running while it is open would not show another.
        // It is cleared when memory recovers, which allows a new warning next time.
        LowMemoryWarned = 1;
        MessageDialog(nullptr, 2448, 2449, mbOk | MessageIcon(1), 0, 0);
    }
}

void OutOfMemoryExit()
{
    OutOfMemoryExiting = 1;
    MessageDialog(nullptr, 2450, 2451, mbOk | MessageIcon(1), 0, 0);
    if (auto& close = GetMemoryHooks().closeMainWindow)
        close();
}

bool IsMemoryShortFor(int32_t count, bool compact, int16_t messageNumber)
{
    // The product is formed in 64 bits so that a large count cannot overflow. 1000 objects need
    // 69000 bytes compact and 207000 full.
    const int64_t needed = static_cast<int64_t>(count) * (compact ? kCompactCost : kFullCost);
    if (FreeHeap() >= needed)
        return false;
    if (messageNumber != 0)
        ShowErrorMessage(messageNumber);
    return true;
}

bool GrowBuffer(void*& block, int32_t count, int32_t extra, int32_t elemSize, int32_t& capacity)
{
    const int64_t needed64 = static_cast<int64_t>(count) * elemSize + extra;
    // The old program formed this in 32 bits; a size that does not fit is refused.
    if (needed64 < 0 || needed64 > INT32_MAX)
        return false;
    const int32_t needed = static_cast<int32_t>(needed64);
    // capacity is in bytes, not elements, and is ignored while block is null. A buffer already
    // large enough is left as it is, without clearing. For example, 100 elements of 12 bytes with
    // 8 extra need 1208.
    if (block && capacity >= needed)
        return true;
    void* fresh = nullptr;
    if (!AllocMemorySized(fresh, static_cast<size_t>(needed)))
        return false;
    // AllocMemorySized leaves the contents unset; clearing first means the part beyond the copied
    // bytes reads as zero.
    std::memset(fresh, 0, static_cast<size_t>(needed));
    if (block) {
        const int32_t keep = capacity < needed ? capacity : needed;
        if (keep > 0)
            std::memcpy(fresh, block, static_cast<size_t>(keep));
        FreeMemory(block);
    }
    // block and capacity change together and only after success, so a failed call leaves the
    // caller's pair valid.
    capacity = needed;
    block = fresh;
    return true;
}

// The source comes first, the reverse of memmove; a zero or negative count does nothing.
void MoveBytes(const void* source, void* destination, int32_t count)
{
    if (count > 0)
        std::memmove(destination, source, static_cast<size_t>(count));
}

uint64_t AllocationFailureCount() { return failureCount; }

void FailNextAllocations(int n, int after)
{
    failuresPending = n > 0 ? n : 0;
    failuresDelayed = failuresPending > 0 && after > 0 ? after : 0;
    if (n <= 0) {
        successesBeforeFailing = -1;
        failingPointReached = false;
    }
}

int PendingAllocationFailures() { return failuresPending; }

void FailAllocationsAfter(int64_t k)
{
    successesBeforeFailing = k < 0 ? 0 : k;
    failingPointReached = false;
}

bool AllocationFailureInjected() { return failingPointReached; }

bool TakeInjectedAllocationFailure()
{
    // With n = 2 and after = 3, three attempts pass, the next two fail, and later ones go on to
    // the FailAllocationsAfter countdown, which stands still until then.
    if (failuresPending > 0 && failuresDelayed > 0) {
        --failuresDelayed;
        return false;
    }
    if (failuresPending > 0) {
        --failuresPending;
        return true;
    }
    return TakeInjectedLibraryAllocationFailure();
}

bool TakeInjectedLibraryAllocationFailure()
{
    // With k = 2, two calls pass while the count falls to 0, then every call fails until
    // NoteFinalFailure sets it to -1. failingPointReached stays true afterwards so that a test can
    // still ask.
    if (successesBeforeFailing < 0)
        return false;
    if (successesBeforeFailing == 0) {
        failingPointReached = true;   // fails until the request gives up (NoteFinalFailure)
        return true;
    }
    --successesBeforeFailing;
    return false;
}

} // namespace vistrel
