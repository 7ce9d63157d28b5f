// Feeds arbitrary bytes to Paste as the clipboard's private block. A block
// the check refuses is fine; one it accepts must be rebuilt without a crash,
// a hang, a leak or an out-of-bounds access, and what was rebuilt must write
// a block that the check accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "commands/transfer_block.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "shell/shell_services.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = InitApplicationGlobals();
    (void)started;
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(data, size);
    if (!info)
        return 0;
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    const std::vector<uint8_t> block(data, data + size);
    TransferReadResult result;
    ReadTransferBlock(block, *info, 10, 10, result);
    if (!result.built.empty()) {
        std::vector<GeoObject*> all;
        for (GeoObject* o = d.objects; o; o = o->next)
            all.push_back(o);
        const int16_t low = NextStamp(), root = NextStamp();
        GeoObject* chain = nullptr;
        for (GeoObject* o : all) {
            o->stamp = o->construction == ckFree ? root : low;
            o->scratchNext = chain;
            chain = o;
        }
        const std::vector<uint8_t> again = WriteTransferBlock(chain, low, root);
        if (!again.empty() && !CheckTransferBlock(again.data(), again.size())) {
            std::fprintf(stderr, "a rebuilt block was written that its check refuses\n");
            __builtin_trap();
        }
    }
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
    return 0;
}
