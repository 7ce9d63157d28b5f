/*
 * Checks how allocations survive a full heap by giving up two reserve blocks of 16384 bytes, and
 * how the program recovers or ends afterwards. FailNextAllocations makes the next n attempts fail,
 * which drives the retry steps one at a time. Giving up the first block sets LowMemory, giving up
 * the second sets MemoryExhausted. Nothing is shown at that moment: IdleMemoryCheck later rebuilds
 * the first block, warns, or closes the main window. The tests read these global flags and blocks
 * directly, so InitMemoryReserve has to run before each scenario.
 */
#include "model/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "model/messages.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Stands in for the program around the memory module: the hooks count calls and report whatever
// heap sizes a test sets. The hooks are installed before InitMemoryReserve, because a failed start
// already calls one of them.
class MemoryReserve : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& hooks = GetMemoryHooks();
        hooks.stopSteppingScript = [this] { ++scriptStops; };
        hooks.freeHeap = [this] { return freeHeap; };
        hooks.largestFreeBlock = [this] { return largestFree; };
        hooks.closeMainWindow = [this] { ++mainWindowCloses; };
        hooks.startupFailed = [this] { ++startupFailures; };
        ASSERT_TRUE(InitMemoryReserve());
    }
    void TearDown() override
    {
        // Failures a test left unused would otherwise hit the next test. The hooks hold a pointer
        // to this fixture, so they have to be reset before it is destroyed.
        FailNextAllocations(0);
        DoneMemoryReserve();
        GetMemoryHooks() = MemoryHooks{};
        SetMessageParams();
    }

    test::RecordingMessageBox box;
    int scriptStops = 0;
    int mainWindowCloses = 0;
    int startupFailures = 0;
    // 1 MB, far above the limits tried below, so an idle step finds enough memory until a test
    // lowers the values.
    int64_t freeHeap = 1 << 20;
    int64_t largestFree = 1 << 20;
};

TEST_F(MemoryReserve, start_up_makes_both_reserves_and_clears_the_flags)
{
    EXPECT_NE(ReserveBlock1, nullptr);
    EXPECT_NE(ReserveBlock2, nullptr);
    EXPECT_EQ(GlobalBlockSize(ReserveBlock1), 16384);
    EXPECT_EQ(GlobalBlockSize(ReserveBlock2), 16384);
    EXPECT_EQ(LowMemory, 0);
    EXPECT_EQ(MemoryExhausted, 0);
}

TEST_F(MemoryReserve, start_up_fails_when_a_reserve_cannot_be_made)
{
    // The fixture has already made both reserves. They are released first so that the new start
    // has to allocate and meets the failure.
    DoneMemoryReserve();
    FailNextAllocations(1);
    EXPECT_FALSE(InitMemoryReserve());
    EXPECT_EQ(startupFailures, 1);
}

TEST_F(MemoryReserve, failing_heap_allocations_give_up_one_reserve_after_the_other)
{
    // A small request makes up to three attempts: the first, one after giving up reserve 1 and one
    // after reserve 2. With 2 failures the third attempt succeeds and both reserves are gone; with
    // 3 the call fails, and only then is the script stopped.
    const struct {
        int failures;
        uint16_t size;
        bool succeeds;
        bool reserve1Left, reserve2Left;
        uint8_t low, exhausted;
        int scriptStops;
    } cases[] = {
        {0, 100, true, true, true, 0, 0, 0},
        {1, 100, true, false, true, 1, 0, 0},
        {2, 100, true, false, false, 1, 1, 0},
        {3, 100, false, false, false, 1, 1, 1},
        // Larger than one reserve: the heap's hook gives up both before retrying.
        {1, 20000, true, false, false, 1, 1, 0},
        {2, 20000, false, false, false, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.failures << " failures, " << c.size << " bytes");
        // Makes the reserves given up by the previous row anew. The failures are armed after this
        // call, or its own allocations would use them up.
        ASSERT_TRUE(InitMemoryReserve());
        scriptStops = 0;
        FailNextAllocations(c.failures);
        // A non-null start value shows that a failed call itself sets the pointer to null.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(AllocMemory(p, c.size), c.succeeds);
        EXPECT_EQ(p != nullptr, c.succeeds);
        EXPECT_EQ(ReserveBlock1 != nullptr, c.reserve1Left);
        EXPECT_EQ(ReserveBlock2 != nullptr, c.reserve2Left);
        EXPECT_EQ(LowMemory, c.low);
        EXPECT_EQ(MemoryExhausted, c.exhausted);
        EXPECT_EQ(scriptStops, c.scriptStops);
        // No failure may be left over, which shows that the call really made as many attempts as
        // the row assumes.
        EXPECT_EQ(PendingAllocationFailures(), 0);
        if (p)
            std::memset(p, 0xAB, c.size);   // the block is usable
        FreeMemory(p);
    }
    EXPECT_TRUE(box.shown().empty());   // failures are reported by the callers
}

TEST_F(MemoryReserve, failing_global_allocations_stop_the_script_then_give_up_the_reserves)
{
    // Unlike the heap path, the script is stopped at the first failure, even if a retry then
    // succeeds. The size plays no part in what is given up: 100000 bytes exceed both reserves
    // together, yet one failure costs reserve 1 alone.
    const struct {
        int failures;
        bool succeeds;
        bool reserve1Left, reserve2Left;
        int scriptStops;
    } cases[] = {
        {0, true, true, true, 0},
        {1, true, false, true, 1},
        {2, true, false, false, 1},
        {3, false, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        ASSERT_TRUE(InitMemoryReserve());
        scriptStops = 0;
        FailNextAllocations(c.failures);
        GlobalHandle h = AllocGlobal(kGmemMoveable | kGmemZeroInit, 100000);
        EXPECT_EQ(h != nullptr, c.succeeds);
        EXPECT_EQ(ReserveBlock1 != nullptr, c.reserve1Left);
        EXPECT_EQ(ReserveBlock2 != nullptr, c.reserve2Left);
        EXPECT_EQ(LowMemory, c.reserve1Left ? 0 : 1);
        EXPECT_EQ(MemoryExhausted, c.reserve2Left ? 0 : 1);
        EXPECT_EQ(scriptStops, c.scriptStops);
        if (h) {
            EXPECT_EQ(GlobalBlockSize(h), 100000);
            const auto* bytes = static_cast<const unsigned char*>(GlobalPointer(h));
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[99999], 0);
        }
        FreeGlobal(h);
    }
}

TEST_F(MemoryReserve, realloc_keeps_the_old_block_when_it_fails_and_zero_fills_growth)
{
    GlobalHandle h = AllocGlobal(kGmemMoveable, 8);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalPointer(h), "ABCDEFGH", 8);

    // Three failures cover the first attempt and the retry after each reserve. The old handle
    // stays valid and remains the caller's to free.
    FailNextAllocations(3);
    EXPECT_EQ(ReallocGlobal(h, 64, kGmemZeroInit), nullptr);
    EXPECT_EQ(GlobalBlockSize(h), 8);
    EXPECT_EQ(std::memcmp(GlobalPointer(h), "ABCDEFGH", 8), 0);
    EXPECT_EQ(scriptStops, 1);
    EXPECT_EQ(MemoryExhausted, 1);

    // The failures are used up, so the same call succeeds although both reserves are gone. Only
    // bytes 8 to 63 are zeroed; the first 8 keep their contents.
    EXPECT_EQ(ReallocGlobal(h, 64, kGmemZeroInit), h);
    EXPECT_EQ(GlobalBlockSize(h), 64);
    const auto* bytes = static_cast<const unsigned char*>(GlobalPointer(h));
    EXPECT_EQ(std::memcmp(bytes, "ABCDEFGH", 8), 0);
    for (int i = 8; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    FreeGlobal(h);
}

TEST_F(MemoryReserve, heap_error_handler_frees_what_the_request_needs)
{
    // A result of 2 means try again, 1 means give up. One reserve covers up to 16384 bytes and
    // both cover 32768. At 32769 both are released all the same, but the answer is 1.
    const struct {
        size_t size;
        int result;
        bool reserve1Left, reserve2Left;
    } cases[] = {
        {1, 2, false, true},
        {16384, 2, false, true},
        {16385, 2, false, false},
        {32768, 2, false, false},
        {32769, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(InitMemoryReserve());
        EXPECT_EQ(HeapErrorHandler(c.size), c.result);
        EXPECT_EQ(ReserveBlock1 != nullptr, c.reserve1Left);
        EXPECT_EQ(ReserveBlock2 != nullptr, c.reserve2Left);
        EXPECT_EQ(LowMemory, 1);
    }
    EXPECT_EQ(HeapErrorHandler(1), 1);   // nothing left to give
}

TEST_F(MemoryReserve, operator_new_failures_reach_the_reserves)
{
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    // A new-handler that returns makes operator new try again, so it has to free something or
    // throw. It is not told the size and therefore gives up one reserve per call; the third call
    // has none left and throws.
    handler();   // what operator new does when the heap is full
    EXPECT_EQ(ReserveBlock1, nullptr);
    EXPECT_NE(ReserveBlock2, nullptr);
    EXPECT_EQ(LowMemory, 1);
    handler();
    EXPECT_EQ(ReserveBlock2, nullptr);
    EXPECT_EQ(MemoryExhausted, 1);
    EXPECT_THROW(handler(), std::bad_alloc);

    DoneMemoryReserve();
    EXPECT_NE(std::get_new_handler(), handler);
    ASSERT_TRUE(InitMemoryReserve());
}

TEST_F(MemoryReserve, a_memory_hungry_command_is_refused_while_memory_is_low)
{
    EXPECT_TRUE(CheckMemoryReserve());
    EXPECT_TRUE(box.shown().empty());

    // One failure is the simplest way into the low state: the request still succeeds, at the cost
    // of reserve 1.
    FailNextAllocations(1);
    void* p = nullptr;
    ASSERT_TRUE(AllocMemory(p, 64));
    FreeMemory(p);
    EXPECT_EQ(LowMemory, 1);

    EXPECT_FALSE(CheckMemoryReserve());
    ASSERT_EQ(box.shown().size(), 1u);
    const auto& shown = box.last();
    EXPECT_TRUE(shown.hasTitle);
    EXPECT_EQ(shown.title, ResString(2452));
    EXPECT_EQ(shown.text, ResString(2453));
    // Three characters of 3 bytes and two spaces make 11 bytes. The literal also checks the
    // encoding, which a comparison with ResString alone would not show.
    EXPECT_EQ(shown.TextUtf8().substr(0, 11), "没 有 足");
    EXPECT_EQ(shown.buttons, mbOk);
    EXPECT_EQ(shown.icon, 1);
}

TEST_F(MemoryReserve, the_idle_step_rebuilds_reserve_1_when_memory_is_free_again)
{
    FailNextAllocations(1);
    void* p = nullptr;
    ASSERT_TRUE(AllocMemory(p, 64));
    FreeMemory(p);
    ASSERT_EQ(ReserveBlock1, nullptr);

    // The smallest value that allows a rebuild, one byte over 32768.
    largestFree = 32769;
    IdleMemoryCheck();
    EXPECT_NE(ReserveBlock1, nullptr);
    EXPECT_EQ(GlobalBlockSize(ReserveBlock1), 16384);
    EXPECT_EQ(LowMemory, 0);
    EXPECT_EQ(LowMemoryWarned, 0);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_TRUE(CheckMemoryReserve());
}

TEST_F(MemoryReserve, low_memory_is_reported_once_per_low_period)
{
    FailNextAllocations(1);
    void* p = nullptr;
    ASSERT_TRUE(AllocMemory(p, 64));
    FreeMemory(p);

    largestFree = 32768;   // not more than 32 KB: no rebuild
    IdleMemoryCheck();
    IdleMemoryCheck();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().title, ResString(2448));
    EXPECT_EQ(box.last().text, ResString(2449));
    EXPECT_EQ(LowMemory, 1);
    EXPECT_EQ(ReserveBlock1, nullptr);

    // The rebuild itself can fail: still low, no second warning.
    largestFree = 1 << 20;
    // This failure hits the rebuild itself, as there is now enough memory to try it.
    FailNextAllocations(1);
    IdleMemoryCheck();
    EXPECT_EQ(ReserveBlock1, nullptr);
    EXPECT_EQ(box.shown().size(), 1u);

    IdleMemoryCheck();   // recovered
    EXPECT_NE(ReserveBlock1, nullptr);
    EXPECT_EQ(LowMemory, 0);

    // A new low period warns again.
    freeHeap = 8191;
    largestFree = 0;
    IdleMemoryCheck();
    EXPECT_EQ(LowMemory, 1);
    EXPECT_EQ(box.shown().size(), 2u);
    // The reserve is there and the heap recovers: the state clears.
    freeHeap = 16385;
    // largestFree is still 0. With reserve 1 in place nothing has to be rebuilt, so the free heap
    // alone clears the state.
    IdleMemoryCheck();
    EXPECT_EQ(LowMemory, 0);
    EXPECT_EQ(LowMemoryWarned, 0);
}

TEST_F(MemoryReserve, giving_up_reserve_2_ends_the_program_at_the_next_idle_step)
{
    FailNextAllocations(2);
    void* p = nullptr;
    ASSERT_TRUE(AllocMemory(p, 64));
    FreeMemory(p);
    ASSERT_EQ(MemoryExhausted, 1);
    EXPECT_TRUE(box.shown().empty());   // never at the point of failure

    IdleMemoryCheck();
    // LowMemory is set too, but exhaustion takes precedence: one message, and not the low memory
    // warning.
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().title, ResString(2450));
    EXPECT_EQ(box.last().text, ResString(2451));
    EXPECT_EQ(mainWindowCloses, 1);
    EXPECT_EQ(ReserveBlock2, nullptr);   // never rebuilt
}

TEST_F(MemoryReserve, is_memory_short_for_compares_with_the_cost_per_object)
{
    // The limits come to 69 bytes per compact object and 207 per full one: 100 objects need 6900
    // or 20700, and exactly that much is enough. Zero objects need nothing, even with an empty
    // heap.
    const struct {
        int64_t free;
        int32_t count;
        bool compact;
        bool shortOfMemory;
    } cases[] = {
        {6899, 100, true, true},    {6900, 100, true, false},  {20699, 100, false, true},
        {20700, 100, false, false}, {0, 0, true, false},
    };
    for (const auto& c : cases) {
        freeHeap = c.free;
        EXPECT_EQ(IsMemoryShortFor(c.count, c.compact, 0), c.shortOfMemory) << c.free;
    }
    EXPECT_TRUE(box.shown().empty());

    freeHeap = 100;
    // With 0 as the last argument the rows above stayed silent; a nonzero one also reports the
    // shortage.
    EXPECT_TRUE(IsMemoryShortFor(100, false, 16));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1165));
    EXPECT_FALSE(box.last().hasTitle);
}

TEST_F(MemoryReserve, grow_buffer_keeps_a_sufficient_block_and_copies_into_a_larger_one)
{
    void* block = nullptr;
    int32_t capacity = 0;
    // The capacity is count * size + extra, here 4 * 3 + 2 = 14. A null block with capacity 0 is a
    // valid start.
    ASSERT_TRUE(GrowBuffer(block, 4, 2, 3, capacity));
    EXPECT_EQ(capacity, 14);
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0);
    std::memcpy(block, "0123456789ABCD", 14);

    void* same = block;
    ASSERT_TRUE(GrowBuffer(block, 2, 0, 3, capacity));
    EXPECT_EQ(block, same);
    EXPECT_EQ(capacity, 14);
    EXPECT_EQ(std::memcmp(block, "0123456789ABCD", 14), 0);

    ASSERT_TRUE(GrowBuffer(block, 10, 0, 3, capacity));
    EXPECT_EQ(capacity, 30);
    EXPECT_EQ(std::memcmp(block, "0123456789ABCD", 14), 0);
    for (int i = 14; i < 30; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0);

    // 300 bytes are needed and all three attempts fail. Block and capacity must stay as they were,
    // since the caller goes on using the old buffer.
    FailNextAllocations(3);
    void* before = block;
    EXPECT_FALSE(GrowBuffer(block, 100, 0, 3, capacity));
    EXPECT_EQ(block, before);
    EXPECT_EQ(capacity, 30);

    EXPECT_FALSE(GrowBuffer(block, 0x7FFFFFFF, 0, 16, capacity));   // does not fit in 32 bits
    EXPECT_EQ(block, before);
    FreeMemory(block);
}

TEST(MoveBytes, copies_overlapping_ranges_correctly)
{
    // The source comes first, the reverse of memmove. Copying upwards byte by byte would reread
    // bytes already overwritten and give "abababah"; the second case has the same trap for a
    // downward copy.
    char forward[] = "abcdefgh";
    MoveBytes(forward, forward + 2, 5);
    EXPECT_STREQ(forward, "ababcdeh");
    char backward[] = "abcdefgh";
    MoveBytes(backward + 2, backward, 5);
    EXPECT_STREQ(backward, "cdefgfgh");
    MoveBytes(backward, backward + 1, 0);
    EXPECT_STREQ(backward, "cdefgfgh");
}

} // namespace
} // namespace vistrel
