// Pasted text for Plot Points, any bytes: the pairs read from it must fit
// the entries, stay within the rows' limit, and every entry must parse and
// check without reading past its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/plot_points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    if (size == 0)
        return 0;
    const char separator = data[0] & 1 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto pairs = ReadNumberPairs(text, false, separator);
    if (static_cast<int32_t>(pairs.size()) > kMaxPointRows)
        __builtin_trap();
    PointRows rows;
    for (const auto& pair : pairs) {
        for (const std::string& entry : pair)
            if (entry.size() > kPointEntryLength || entry.empty())
                __builtin_trap();
        rows.SetText(rows.LastRow(), 0, pair[0]);
        rows.SetText(rows.LastRow(), 1, pair[1]);
        const PointRowCheck c = CheckPointRow(rows.Row(rows.LastRow()), data[0] & 2, separator);
        if (!c.valid && c.kind != 1 && c.kind != 2)
            __builtin_trap();
        if (!rows.Add())
            break;
    }
    if (ReadNumberPairs(text, true, separator).empty() != pairs.empty())
        __builtin_trap();
    // Typed entries are any text cut to an entry.
    rows.SetText(0, 1, text);
    if (rows.Row(0)[1].size() > kPointEntryLength)
        __builtin_trap();
    int stop = 0;
    (void)ParseEntryNumber(text.substr(0, 64), stop, separator);
    if (stop > 64)
        __builtin_trap();
    return 0;
}
