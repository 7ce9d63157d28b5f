/*
 * Replaces the global operator new and delete of the program it is linked into, so that library
 * allocations can be made to fail on demand. The forms of new end in Allocate or AllocateAligned,
 * which ask the injection hook before taking memory and go through the new-handler on failure; the
 * forms of delete all end in free.
 */
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

#include "model/memory.h"

namespace vistrel::test {
bool FailingAllocatorInstalled() { return true; }
} // namespace vistrel::test

namespace {

// An injected failure skips malloc even when memory is there. The hook is asked again on every
// turn, so a retry after the handler can fail too.
void* Allocate(std::size_t size)
{
    for (;;) {
        // A size of 0 becomes 1 because operator new must not return null, while malloc(0) may.
        if (!vistrel::TakeInjectedLibraryAllocationFailure())
            if (void* p = std::malloc(size ? size : 1))
                return p;
        // As the library's operator new: the handler frees something (a
        // reserve) and we try again, or there is none and it fails.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        // The handler has to free memory, remove itself or throw; if it merely returns, the loop
        // goes on.
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    // posix_memalign refuses alignments below the size of a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8.
    const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
    for (;;) {
        void* p = nullptr;
        if (!vistrel::TakeInjectedLibraryAllocationFailure() && posix_memalign(&p, a, size ? size : 1) == 0)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }

// The nothrow forms still run the new-handler. Whatever is thrown has to be caught here, since an
// exception leaving a noexcept function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}

// Memory from posix_memalign is also released by free, so the aligned forms need nothing of their
// own and the sizes are ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
// A nothrow new expression calls these when the constructor throws.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
