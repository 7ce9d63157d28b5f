#pragma once
// The little language typed into a drawing window: words are object labels,
// a punctuation key chooses what to build from the points they name, Enter
// carries the command out, and Ctrl+\ looks the typed text up among the menu
// items. This is the parser: it keeps the line, tells the status panel how
// the line will be understood, and hands the keyboard constructions a result
// to act on. All of it works on CurrentDravel.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

struct GeoObject;

enum TypedCommandState : int16_t {
    tsMenuLookup = -1,
    tsWords = 2,            // no construction key yet
    tsPoint = 3,            // the others are the TypeId of what is built
    tsLine = 8,
    tsRay = 9,
    tsSegment = 10,
    tsPolygonInterior = 11,
    tsCircle = 24,
    tsArc = 26,
};

enum TypedCommandResultCode : uint8_t {
    tcClearSelection = 1,
    tcNothing = 2,
    tcTab = 3,
    tcSelectObject = 4,
    tcConstruct = 5,
    tcMenuCommand = 6,
};

constexpr size_t kTypedTextMax = 255;     // characters of the command line
constexpr int kTypedWordsMax = 31;
constexpr size_t kTypedWordLength = 32;
constexpr uint32_t kDoubleBackspaceTicks = 500;
constexpr int32_t kTypedCommandKeysString = 4050;
constexpr int32_t kTypedCommandWordsBase = 4051;   // 4051..4060

struct TypedCommandResult {
    std::string statusText;
    uint8_t ready = 0;         // a complete command waits for Enter (the status highlight)
    uint8_t beep = 0;          // the key was refused or the command is faulty
    uint8_t code = tcNothing;  // TypedCommandResultCode
    int16_t menuCommand = 0;
    GeoObject* namedObject = nullptr;
    // Words 1..31 are entries 0..30.
    std::array<std::string, kTypedWordsMax> words{};
    std::array<GeoObject*, kTypedWordsMax> wordObjects{};
    uint8_t beepInstead = 0;
    int16_t constructState = tsWords;
    int16_t wordCount = 0;
};

struct TypedCommandRecord {
    std::string text;
    int16_t state = tsWords;
    TypedCommandResult result;
};

extern TypedCommandRecord* TypedCommandCurrent;
extern TypedCommandRecord* TypedCommandPrevious;
extern uint32_t LastTypedKeyTick;

// Start-up: both records, and the 17 key characters of string 4050; false
// when either fails. Done frees the records.
bool InitTypedCommands();
void DoneTypedCommands();
void ResetTypedCommand();

// One typed character; the result of the line after it.
TypedCommandResult TypeCommandKey(int character);

// The best object of the type (or below) whose label is the word, ignoring
// case: a shown one before a hidden one, the same case before another, then
// the one nearest the middle of the view.
GeoObject* FindNamedObject(int16_t typeId, bool hiddenAllowed, std::string_view word);

// The first menu item whose cleaned text begins with the typed text, in the
// order Graph, Measure, Transform, Construct, Display, action buttons, line
// style, font, text format, Edit, File, Work; the hidden menu's items only
// by their whole text.
struct TypedMenuMatch {
    int32_t id = 0;
    std::string text;   // cleaned: no mnemonic marks, cut at the Tab and the first "."
};
std::optional<TypedMenuMatch> FindTypedMenuCommand(std::string_view typed);
std::string CleanTypedMenuText(std::string_view text);

} // namespace vistrel
