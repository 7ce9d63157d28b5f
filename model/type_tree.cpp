#include "model/type_tree.h"

#include "model/geo_object.h"
#include "resources/resources.h"

namespace vistrel {

TypeTableRows TypeTable{};

namespace {

bool typeTableLoaded = false;

// Routines that compare types load the table on first use, so that code run
// before the start-up (tests, tools) sees the same tree.
void EnsureTypeTable()
{
    if (!typeTableLoaded)
        LoadTypeTable();
}

int16_t ReadInt16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

bool DecodeTypeTable(std::span<const uint8_t> bytes, TypeTableRows& rows)
{
    if (bytes.size() < static_cast<size_t>(kTypeTableLoadSize))
        return false;
    for (int r = 0; r < kTypeTableRows; ++r) {
        size_t at = static_cast<size_t>(r) * 12;
        rows[r] = TypeTableRow{ReadInt16(bytes, at),     ReadInt16(bytes, at + 2), ReadInt16(bytes, at + 4),
                               ReadInt16(bytes, at + 6), ReadInt16(bytes, at + 8), ReadInt16(bytes, at + 10)};
    }
    return true;
}

bool LoadTypeTable()
{
    auto data = res::FindRcdata(kTypeTableResource);
    if (!data || !DecodeTypeTable(*data, TypeTable))
        return false;
    typeTableLoaded = true;
    return true;
}

const TypeTableRow* TypeRow(int16_t t)
{
    if (t < 1 || t > kTypeCount)
        return nullptr;
    EnsureTypeTable();
    return &TypeTable[t - 1];
}

int16_t ParentType(int16_t t)
{
    const TypeTableRow* row = TypeRow(t);
    return row ? row->parent : int16_t(tiNone);
}

bool IsScriptableType(int16_t t)
{
    const TypeTableRow* row = TypeRow(t);
    return row && (row->flags & kTypeScriptable) != 0;
}

bool IsPointOnPathKind(uint8_t c)
{
    return c == ckPointOnStraight || c == ckPointOnCircle || c == ckPointOnArc || c == ckPointOnLocus ||
           c == ckPointOnPerimeter;
}

bool IsTypeOrSubtype(int16_t a, int16_t b)
{
    // Parents have smaller ids than their children, so climbing stops once a
    // is no longer above b. A parent that is not smaller ends the climb.
    while (a > b) {
        int16_t parent = ParentType(a);
        if (parent >= a)
            return false;
        a = parent;
    }
    return a == b;
}

std::string TypeName(int16_t t, bool plural)
{
    if (t < 1 || t > kTypeCount)
        return {};
    auto text = res::FindString(plural ? TypePluralStringId(t) : TypeNameStringId(t));
    return text ? std::string(*text) : std::string();
}

} // namespace vistrel
