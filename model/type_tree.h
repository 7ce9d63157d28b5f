#pragma once
// The object types 1..40 form a tree: every type has a parent with a smaller
// id, and 41 stands for no parent. The table comes from RCDATA 147 (41 rows of
// six int16; row t-1 describes type t) and is loaded once at start-up.
// Command enabling, script matching and messages compare types through it.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vistrel {

// How a script tool obtains a given of a type.
enum GivenMode : int16_t {
    gmNotAllowed = 0,
    gmPickExisting = 1,
    gmPickOrClickPoint = 2,
    gmPickOrDrawFromTwoPoints = 3,
};

constexpr int16_t kTypeScriptable = static_cast<int16_t>(0x8000);  // flags bit 15

struct TypeTableRow {
    int16_t parent = 0;             // parent type, 41 = none
    int16_t givenMode = 0;          // GivenMode
    int16_t drawnType = 0;          // type of the object a script tool creates for such a given
    int16_t drawnKind = 0;          // its ObjectKind
    int16_t drawnConstruction = 0;  // its ConstructionKind
    int16_t flags = 0;              // kTypeScriptable
};

constexpr int kTypeCount = 40;
constexpr int kTypeTableRows = 41;
constexpr unsigned kTypeTableResource = 147;
constexpr int32_t kTypeTableLoadSize = 492;  // 41 rows of 12 bytes

using TypeTableRows = std::array<TypeTableRow, kTypeTableRows>;

// The loaded table; all zero until LoadTypeTable.
extern TypeTableRows TypeTable;

// Loads TypeTable from RCDATA 147; false (table unchanged) when the resource
// is missing or shorter than 492 bytes.
bool LoadTypeTable();
// Decodes rows from table bytes (little-endian); false when fewer than 492 bytes.
bool DecodeTypeTable(std::span<const uint8_t> bytes, TypeTableRows& rows);

// The row of type t (1..40); nullptr outside.
const TypeTableRow* TypeRow(int16_t t);
int16_t ParentType(int16_t t);  // 41 for the root and outside 1..40
bool IsScriptableType(int16_t t);

// Strings of the type names: singular 1358 + 2t, plural 1359 + 2t.
constexpr unsigned TypeNameStringId(int16_t t) { return 1358u + 2u * static_cast<unsigned>(t); }
constexpr unsigned TypePluralStringId(int16_t t) { return 1359u + 2u * static_cast<unsigned>(t); }
// The name of type t (GBK), empty when the table has none.
std::string TypeName(int16_t t, bool plural);

} // namespace vistrel
