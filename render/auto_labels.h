#pragma once
// Automatic labels. Every new point, straight object, circle, arc, interior
// and measurement is labelled from one of six label classes of its drawing:
// a fixed prefix, an alphabet and a running number (A, B, ... Z, AA for
// points; j, k, ... for straight objects; c1, c2 ... for circles). A number
// may be written as a subscript, and then the label keeps a plain text, c(1),
// and a markup text, c{l:1}. An image under a transformation takes its
// source's label with a prime.
//
// Label classes travel in drawing and script files; every routine here takes
// a class as it may come from a damaged file: an unknown alphabet is taken as
// digits, an empty alphabet writes digits, a negative number counts as 0, and
// an unterminated prefix is cut at its 32 bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/geo_object.h"
#include "model/label_class.h"
#include "model/object_label.h"
#include "model/text_style.h"
#include "platform/service.h"

namespace vistrel {

constexpr int kAlphabetMax = 50;
constexpr int kSubscriptBracketMax = 16;
constexpr int32_t kLabelClassTextBase = 3050;   // strings 3050..3066
constexpr int32_t kClassAlphabetStringBase = 3067;
constexpr int32_t kUpperAlphabetString = 3480;
constexpr int32_t kLowerAlphabetString = 3481;
constexpr int32_t kPrimeString = 2485;
constexpr int32_t kLabelOptionsCommandString = 3100;
constexpr int32_t kRelabelCommandString = 3101;
constexpr int32_t kRelabelSuffixString = 3102;
constexpr int32_t cmDisplayRelabel = 309;
// ParseLabelNumber stops once the value exceeds this.
constexpr int32_t kLabelNumberLimit = 99999;

extern LabelClassBlock DefaultLabelClasses;
extern uint8_t CustomAlphabets;
extern std::string UpperAlphabet;
extern std::string LowerAlphabet;
extern std::string SubscriptOpen;
extern std::string SubscriptClose;

// Fills the globals above from the string table (start-up); true.
bool InitLabelClasses();
void ResetLabelClasses(LabelClassBlock& classes);

// The class of an object kind, or -1 for kinds that keep their labels.
int LabelClassOfKind(uint8_t kind);
// The next label of the kind's class (advancing it); other kinds: unchanged.
void MakeDefaultLabel(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes);
void MakeClassLabel(ObjectLabel& label, LabelClass& labelClass, int classIndex);

// The alphabet a class's running number is written in; empty for digits.
std::string AlphabetOf(uint8_t alphabet, int classIndex);
std::string LabelNumberText(int32_t number, uint8_t alphabet, int classIndex);
// Bijective base N over the alphabet: 0 A, 25 Z, 26 AA. Empty alphabet: decimal.
std::string NumberToAlphabetText(std::string_view alphabet, int32_t number);

// Text to number; true when any character counted.
bool ParseLabelNumber(uint8_t alphabet, int classIndex, std::string_view text, int32_t& value);
// Chooses the alphabet from the text's last character (converting the case of
// the text to that alphabet's), then parses.
bool DetectLabelNumber(int classIndex, std::string& text, uint8_t& alphabet, int32_t& value);

// PendingLabel := the source's label with a prime.
void MakePrimedLabel(const GeoObject* source);
// Markup and subscript position of a typed plain label ("P(3)" -> P{l:3}).
void ParseLabelSubscript(ObjectLabel& label);
// A label from a main text and a subscript; false when it is empty or too
// long (length is the plain text's length in every case).
bool ComposeObjectLabel(const GeoObject* obj, std::string_view mainText, std::string_view subscriptText,
                        bool useSubscript, ObjectLabel& label, int16_t& length);
// Gives the object a new label and text style on the screen.
void ApplyObjectLabel(GeoObject* obj, const ObjectLabel& label, const TextStyle& style, int16_t styleMask);
// Copies the object's label into the script being recorded.
void UpdateScriptGivenLabel(GeoObject* obj, bool givensOnly);
// Text and state of the Relabel command.
void SetLabelCommandText(int32_t command, bool optionsForm, bool enabled, std::string_view typeName);
std::string LoadLabelClassTypeName(int classIndex);
void TrimLeadingBlanks(std::string& text);

// Cuts a GBK text to at most max bytes without splitting a character.
void CutGbkText(std::string& text, size_t max);

// Services of the scripts and the shell.
struct LabelServiceHooks {
    // Preferences.labelStyle := style. Least: nothing.
    Service<void(const TextStyle& style)> setPreferenceLabelStyle{"setPreferenceLabelStyle"};
    // SetMenuCommandText. Least: nothing.
    Service<void(int32_t command, const std::string& text, bool enabled)> setMenuCommandText{"setMenuCommandText"};
    // The recording script's copy of an object's label. Least: nothing.
    Service<void(GeoObject* obj, bool givensOnly)> updateScriptGivenLabel{"updateScriptGivenLabel"};
};
LabelServiceHooks& GetLabelServiceHooks();

// Installs MakeDefaultLabel and ResetLabelClasses as the model's services,
// and the renderer's SelectionMarksHidden as the flag the constructions set.
void InstallAutoLabelHooks();

} // namespace vistrel
