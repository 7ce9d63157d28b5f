#pragma once
// The test programs that include this use their own operator new, which asks
// the memory wrappers' sweep hook (FailAllocationsAfter) before every
// allocation: the standard containers then run out of memory at
// the same points as the program's own blocks, and a failure reaches the
// reserves through the new-handler as a real one would.
#include <cstdint>

namespace vistrel::test {

// True; calling it links the allocator into the test program.
bool FailingAllocatorInstalled();

// Runs op with its (k+1)-th allocation request failing, for k = 0, 1, 2, ...
// until op completes without reaching the failing point. prepare runs before
// each run; check(k, failed) after it, with the failures switched off
// (failed false only for the last, complete run). Returns the number of
// failing points tried.
template <class Prepare, class Op, class Check>
int64_t SweepAllocationFailures(Prepare prepare, Op op, Check check, int64_t limit = 1000000);

} // namespace vistrel::test

#include "model/memory.h"

namespace vistrel::test {

template <class Prepare, class Op, class Check>
int64_t SweepAllocationFailures(Prepare prepare, Op op, Check check, int64_t limit)
{
    int64_t k = 0;
    for (; k < limit; ++k) {
        prepare();
        FailAllocationsAfter(k);
        op();
        const bool reached = AllocationFailureInjected();
        FailNextAllocations(0);
        check(k, reached);
        if (!reached)
            break;
    }
    return k;
}

} // namespace vistrel::test
