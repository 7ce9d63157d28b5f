/*
 * Turns script records and steps into readable listing lines by filling templates from the string
 * table. FormatStepLine takes the sentence number from the kind table, lets ApplyKindCase change
 * it and redirect placeholders, gathers the display attributes and then copies the template,
 * replacing ^0 to ^7 through the sentence's slots. Step words lead to object records, which are
 * numbered from 1; an absent word reads as 0 and so ends as an empty name. Lists go through
 * AppendListItem in a fixed order: start, items, last item, finish. EditScriptObjectLabel changes
 * a record, and does so only after its dialog succeeds.
 */
#include "scripts/step_texts.h"

#include <array>
#include <cmath>
#include <cstring>

#include "commands/measurements.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/markup/markup_syntax.h"
#include "render/number_format.h"
#include "scripts/script_listing.h"
#include "scripts/script_record.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(LabelDialogServices, GetLabelDialogServices)

namespace {

// A string of the table as the program's texts hold it: up to its first
// zero byte (an empty entry is written "\0").
std::string Text(int32_t id)
{
    std::string s = ResString(id);
    // Without this cut an entry holding one zero byte would have size 1, and the empty() tests on
    // table strings would fail.
    s.resize(std::strlen(s.c_str()));
    return s;
}

constexpr int32_t kSentenceBase = 2549;
constexpr int32_t kGivensHeading = 2680;
constexpr int32_t kStepsHeading = 2681;
constexpr int32_t kGivenTemplate = 2662;
constexpr int32_t kObjectListTemplate = 2670;
constexpr int32_t kAttributeListTemplate = 2690;
constexpr int32_t kBareNamesInLists = 2676;
constexpr int32_t kAttributeBase = 2699;
constexpr int32_t kAutomaticOpen = 2492;
constexpr int32_t kAutomaticClose = 2493;
constexpr int32_t kBracketOpen = 2497;
constexpr int32_t kBracketClose = 2498;
constexpr int32_t kParenClose = 2531;
constexpr int32_t kParenOpen = 2532;
// Counted in bytes of the list built so far, not in items. Past it AppendListItem drops middle
// items and puts the overflow piece in place of the last one.
constexpr size_t kListOverflowLength = 100;

// Slot values other than a word number.
constexpr int kSlotStepNumber = -1;
constexpr int kSlotAttributes = -2;
constexpr int kSlotTextA = -3;
constexpr int kSlotTextB = -4;

// Listing sentences of the measure kinds, by MeasureKind.
constexpr int32_t kMeasureSentences[kMeasureKindCount] = {
    2573, 2574, 2576, 2577, 2580, 2581, 2582, 2583, 2572, 2575, 2574,
    2578, 2584, 2579, 2585, 2586, 2588, 2589, 2590, 2594, 2595,
};

void Cut(std::string& text, size_t max = kStepTextMax) { CutGbkText(text, max); }

const ScriptObjectRecord* RecordOf(const Script& script, int16_t i)
{
    // Record 0 is refused as well, so a word that StepWord could not read becomes a null pointer
    // here. Callers must test for it.
    return i >= 1 && i <= script.objectCount && script.objects ? &script.objects[i] : nullptr;
}

int16_t StepWord(const ScriptStep& step, int k)
{
    // Seven bytes of the step's length come before its two-byte words: length 11 gives (11 - 7) /
    // 2 = 2 words. The test for more than 7 keeps a shorter step at no words.
    const int32_t stored = step.length > 7 ? (step.length - 7) / 2 : 0;
    return k >= 1 && k <= stored ? step.refs()[k - 1] : int16_t{0};
}

float StepReal(const ScriptStep& step, int k)
{
    // A real fills words k and k + 1, so two reals in a row start two words apart, as words 3 and
    // 5 do in kind 15.
    return SingleFromWords(static_cast<uint16_t>(StepWord(step, k)), static_cast<uint16_t>(StepWord(step, k + 1)));
}

std::string Number(double x) { return FormatReal(PreferenceUnits().calcPrecision, x); }

std::string Distance(double pixels)
{
    std::string text;
    // The value is converted from pixels to the preferred unit first; FormatMeasure receives it
    // already in that unit.
    FormatMeasure(DistanceToUnits(PreferenceUnits().distanceUnit, pixels), text, true, false);
    return text;
}

std::string Angle(double radians, bool isSigned)
{
    std::string text;
    FormatMeasure(AngleToUnits(PreferenceUnits().angleUnit, radians, isSigned), text, false, false);
    return text;
}

std::string ListItem(const Script& script, int16_t i)
{
    // String 2676 acts as a switch, not as text to show: when it is empty, list items carry the
    // type name as well as the object's name.
    return Text(kBareNamesInLists).empty() ? GivenDescription(script, i) : ScriptObjectName(script, i);
}

// The list of the objects of the step's words from..to, in that order
// (to below from: downwards); empty when the range holds no word.
std::string WordList(const Script& script, const ScriptStep& step, int from, int to)
{
    std::string text;
    std::string item;
    AppendListItem(kObjectListTemplate, 0, item, kStepTextMax + 1, text);
    const int direction = from <= to ? 1 : -1;
    // With from 3 and to 1 the words are taken as 3, 2, 1. The test k >= 1 stops a step whose
    // count is 0 before any item is added, and the finishing call then yields the template's
    // empty-list piece.
    for (int k = from; k >= 1 && (direction > 0 ? k <= to : k >= to); k += direction) {
        item = ListItem(script, StepWord(step, k));
        AppendListItem(kObjectListTemplate, k == to ? 2 : 1, item, kStepTextMax + 1, text);
    }
    AppendListItem(kObjectListTemplate, 3, item, kStepTextMax + 1, text);
    return text;
}

bool IsOneOf(int16_t t, std::initializer_list<int16_t> types)
{
    for (int16_t u : types)
        if (t == u)
            return true;
    return false;
}

// The display attributes of the object a step makes, as " (red, thick)".
std::string AttributeList(const ScriptObjectRecord& r)
{
    // Five places are enough: the interior, colour-or-style, line width, hidden and traced tests
    // below add at most one word each.
    std::array<int, 5> words{};
    size_t n = 0;
    const int16_t t = r.typeId;
    // The style byte carries two values. Style 9 gives 9 % 4 + 3 = 4, string 2703, for the
    // interior types listed here, and 9 / 4 + 7 = 9, string 2708, for objects that are not text. A
    // quotient of 0 adds no word.
    if (IsOneOf(t, {tiInterior, tiPolygon, tiCircleInterior, tiSector, tiArcSegment}))
        words[n++] = r.style % 4 + 3;
    if (r.style / 4 != 0 && !IsTypeOrSubtype(t, tiText))
        words[n++] = r.style / 4 + 7;
    if (IsOneOf(t, {tiLine, tiRay, tiSegment, tiTable, tiActionButton, tiCircle, tiArc, tiPointLocus, tiCurveLocus})) {
        if (r.thick)
            words[n++] = 14;
        else if (r.markB)
            words[n++] = 15;
    }
    if (r.hidden)
        words[n++] = 1;
    if (r.traced)
        words[n++] = 2;
    std::string text;
    std::string item;
    AppendListItem(kAttributeListTemplate, 0, item, kStepTextMax + 1, text);
    for (size_t i = 0; i < n; ++i) {
        item = Text(kAttributeBase + words[i]);
        AppendListItem(kAttributeListTemplate, i + 1 == n ? 2 : 1, item, kStepTextMax + 1, text);
    }
    // With no attributes the finish is skipped, because it would put the empty-list piece into the
    // sentence; the result stays an empty string.
    if (n > 0)
        AppendListItem(kAttributeListTemplate, 3, item, kStepTextMax + 1, text);
    return text;
}

// What a template's placeholders stand for: ^d is looked up in slots[d]. A positive slot is a word
// number of the step, so by default ^2 names the object in word 1 and ^7 the one in word 6; the
// negative slots give the step number, the attributes or the prepared texts a and b.
struct Sentence {
    int32_t number = -1;  // string kSentenceBase + number; -1 none
    std::array<int, 8> slots{kSlotStepNumber, kSlotAttributes, 1, 2, 3, 4, 5, 6};
    std::string a;
    std::string b;
};

// The special cases of the kinds whose sentence is not the table's alone.
void ApplyKindCase(const Script& script, const ScriptStep& step, Sentence& s)
{
    // Takes the full string number and stores it relative to kSentenceBase, as the kind table
    // does: 2551 becomes 2.
    auto use = [&](int32_t string) { s.number = string - kSentenceBase; };
    switch (step.kind) {
    case skStraight:
        use(2551);
        s.slots[5] = kSlotTextA;
        // Word 1 is the object the step makes, so its type name tells which straight object is
        // meant. If the record is absent the placeholder is filled with nothing.
        if (const ScriptObjectRecord* r = RecordOf(script, StepWord(step, 1)))
            s.a = LoadTypeName(r->typeId, false);
        break;
    case 4:  // fixed dilation: the ratio as a percentage
        use(2554);
        s.slots[5] = kSlotTextA;
        // The ratio is in words 4 and 5; a stored 0.5 is shown as 50.
        s.a = Number(100.0 * StepReal(step, 4));
        break;
    case skSelectObjects:
        use(2570);
        // This sentence has no made object to describe, so ^1 carries the list in place of the
        // attributes. The list runs from the last word back to the first.
        s.slots[1] = kSlotTextA;
        s.a = WordList(script, step, step.count, 1);
        break;
    case 15:
        use(2559);
        s.slots[4] = kSlotTextA;
        s.slots[5] = kSlotTextB;
        s.a = Distance(StepReal(step, 3));
        s.b = Distance(StepReal(step, 5));
        break;
    case 16:
        use(2560);
        s.slots[5] = kSlotTextA;
        s.a = Angle(StepReal(step, 4), false);
        break;
    case skPolygonInterior:
        use(2561);
        s.slots[3] = kSlotTextA;
        s.a = WordList(script, step, 2, step.count);
        break;
    case skMeasure: {
        const int16_t kind = StepWord(step, 2);
        // A measure kind outside the table sets -1, and FormatStepLine then returns an empty line
        // instead of reading past the array. Kind 0 gives 2573 - 2549 = 24.
        s.number = kind >= 0 && kind < kMeasureKindCount ? kMeasureSentences[kind] - kSentenceBase : -1;
        // Word 2 holds the measure kind and not an object, so ^3 to ^6 are moved on by one word:
        // ^3 names word 3 where it would by default name word 2.
        s.slots[3] = 3;
        s.slots[4] = 4;
        s.slots[5] = 5;
        s.slots[6] = 6;
        if (kind == mkCalculation) {
            // Must follow the slot settings above, since it replaces slot 3 with the calculation's
            // text.
            s.a = BuildCalculationText(script, step, false);
            s.slots[3] = kSlotTextA;
        }
        break;
    }
    case skTable:
        use(2569);
        s.slots[3] = kSlotTextA;
        s.a = WordList(script, step, 2, step.count);
        break;
    case skLoop:
        use(2571);
        s.slots[1] = kSlotTextA;
        s.a = WordList(script, step, step.count, 1);
        break;
    case 33: {
        const ScriptObjectRecord* r = RecordOf(script, StepWord(step, 2));
        // The type of the object in word 2 selects the sentence: sectors and arc segments have one
        // of their own, and an absent record falls to the general one.
        use(r && (r->typeId == tiSector || r->typeId == tiArcSegment) ? 2596 : 2558);
        break;
    }
    case 39:
        use(2612);
        s.slots[5] = kSlotTextA;
        s.a = Distance(StepReal(step, 4));
        break;
    case 40:
        use(2613);
        s.slots[7] = kSlotTextA;
        s.a = Distance(StepReal(step, 6));
        break;
    case 43:
        use(2616);
        s.slots[5] = kSlotTextA;
        s.a = Angle(StepReal(step, 4), false);
        break;
    case 44:
    case 45:
        use(step.kind == 44 ? 2617 : 2618);
        s.slots[5] = kSlotTextA;
        s.a = Distance(StepReal(step, 4));
        break;
    case 47: {
        use(2620);
        s.slots[5] = kSlotTextA;
        s.slots[4] = kSlotTextB;
        // The shift is stored as two reals. With dx 3 and dy 4 the sentence gets a distance of 5
        // pixels in preferred units, and the signed angle between (3, 4) and the direction (1, 0).
        // If no angle can be computed, ^4 is left empty.
        const float dx = StepReal(step, 3);
        const float dy = StepReal(step, 5);
        s.a = Distance(std::hypot(dx, dy));
        double angle = 0;
        if (AngleBetweenVectors(RealPoint{dx, dy}, RealPoint{0, 0}, RealPoint{1, 0}, angle))
            s.b = Angle(angle, true);
        break;
    }
    case 58:
    case 59:
        use(step.kind == 58 ? 2598 : 2599);
        s.slots[3] = kSlotTextA;
        s.slots[4] = kSlotTextB;
        s.a = Number(StepReal(step, 2));
        // Both kinds start with a plain number in words 2 and 3; the second value is a number for
        // kind 58 but an angle for kind 59.
        s.b = step.kind == 58 ? Number(StepReal(step, 4)) : Angle(StepReal(step, 4), false);
        break;
    default: break;
    }
}

} // namespace

std::string ScriptObjectName(const Script& script, int16_t i)
{
    const ScriptObjectRecord* r = RecordOf(script, i);
    if (!r)
        return std::string();
    std::string name = r->label.text;
    if (!r->isGiven && !r->fixedLabel)
        name = Text(kAutomaticOpen) + name + Text(kAutomaticClose);
    // The cut follows the brackets, so the limit holds for the whole name, including them.
    Cut(name);
    return name;
}

std::string GivenDescription(const Script& script, int16_t i, size_t size)
{
    const ScriptObjectRecord* r = RecordOf(script, i);
    if (!r || size == 0)
        return std::string();
    std::string text;
    // The size counts a terminating byte. Limiting it to 256 also keeps the cast to int16_t in
    // range.
    FormatKindAndName(ScriptObjectName(script, i), r->typeId, text,
                      static_cast<int16_t>(std::min<size_t>(size, kStepTextMax + 1)));
    return text;
}

std::string StepsHeading(bool givens) { return Text(givens ? kGivensHeading : kStepsHeading); }

std::string FormatGivenLine(int32_t number, const Script& script, int16_t n)
{
    int16_t index = 0;
    for (int16_t i = 1, seen = 0; i <= script.objectCount && script.objects; ++i) {
        // Counts givens, not records: if records 1, 3 and 4 are givens, n = 2 finds record 3. The
        // number printed in the line is the separate argument number.
        if (script.objects[i].isGiven && ++seen == n) {
            index = i;
            break;
        }
    }
    if (index == 0 || n < 1)
        return std::string();
    const std::string t = Text(kGivenTemplate);
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        // Whole characters are stepped over because the second byte of a GBK character can have
        // the value of '^' and would otherwise be taken for a placeholder.
        const size_t len = GbkCharLength(t, i);
        if (len == 1 && t[i] == '^' && i + 1 < t.size() && t[i + 1] == '0') {
            out += IntToText(number);
            // In this template ^11 stands for type and name and ^1 for the label alone, so the
            // longer form has to be tested first.
            i += 2;
        } else if (len == 1 && t[i] == '^' && i + 2 < t.size() && t[i + 1] == '1' && t[i + 2] == '1') {
            out += GivenDescription(script, index);
            i += 3;
        } else if (len == 1 && t[i] == '^' && i + 1 < t.size() && t[i + 1] == '1') {
            out += script.objects[index].label.text;
            i += 2;
        } else {
            out.append(t, i, len);
            i += len;
        }
    }
    Cut(out);
    return out;
}

std::string FormatStepLine(const Script& script, int16_t s, bool withAttributes)
{
    if (s < 1 || s > script.stepCount || !script.steps || !script.steps[s])
        return std::string();
    const ScriptStep& step = *script.steps[s];
    Sentence sentence;
    // The table's sentence is set before the special cases, which replace it where needed; kinds
    // without a case keep it with the default slots.
    sentence.number = StepKindAt(step.kind).sentence;
    ApplyKindCase(script, step, sentence);
    std::string attributes;
    if (withAttributes && sentence.slots[1] == kSlotAttributes && step.kind != skSelectObjects &&
        step.kind != skLoop) {
        // A style of 0xFF marks attributes not yet captured, so none are listed for such a record.
        if (const ScriptObjectRecord* r = RecordOf(script, StepWord(step, 1)); r && r->style != 0xFF)
            attributes = AttributeList(*r);
    }
    if (sentence.number < 0)
        return std::string();
    const std::string text = Text(kSentenceBase + sentence.number);
    auto argument = [&](int d, bool doubled) -> std::string {
        const int v = sentence.slots[static_cast<size_t>(d)];
        switch (v) {
        case kSlotStepNumber: return IntToText(s);
        case kSlotAttributes: return attributes;
        case kSlotTextA: return sentence.a;
        case kSlotTextB: return sentence.b;
        default: break;
        }
        if (v <= 0)
            return std::string();
        const int16_t w = StepWord(step, v);
        // A repeated digit asks for more: ^33 gives the type name with the object's name, ^3 the
        // name alone. For slots that hold prepared text both forms give the same.
        return doubled ? GivenDescription(script, w) : ScriptObjectName(script, w);
    };
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = GbkCharLength(text, i);
        // Only the digits 0 to 7 are accepted, which matches the eight slots; any other ^ is
        // copied as it stands.
        if (len == 1 && text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            const int d = text[i + 1] - '0';
            const bool doubled = i + 2 < text.size() && text[i + 2] == text[i + 1];
            out += argument(d, doubled);
            i += doubled ? 3 : 2;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    Cut(out);
    return out;
}

// An empty text means that no item has been added yet, so the first item brings the opening piece
// with it, whether it comes as a middle or a last item. Start with position 0 and end with 3.
void AppendListItem(int32_t t, int position, std::string& item, size_t itemSize, std::string& text)
{
    auto piece = [t](int k) { return Text(t + k - 1); };
    switch (position) {
    case 0: text.clear(); break;
    case 1:
        if (text.empty())
            text = piece(1) + item;
        else if (text.size() <= kListOverflowLength)
            text += piece(3) + item;
        break;
    case 2:
        if (text.empty()) {
            text = piece(1) + item;
        } else {
            if (text.size() > kListOverflowLength) {
                // The caller's item is overwritten here. The overflow piece stands for this item
                // and for the middle items dropped before it.
                item = piece(6);
                if (itemSize > 0)
                    CutGbkText(item, itemSize - 1);
            }
            text += piece(4) + item;
        }
        break;
    case 3:
        if (!text.empty())
            text += piece(2);
        else
            text = piece(5);
        break;
    default: return;
    }
    Cut(text);
}

void SpaceBrackets(std::string& text, size_t size)
{
    // Also keeps size - 3 in the loop from reaching zero or wrapping round.
    if (size < 4)
        return;
    const std::string opens[2] = {Text(kParenOpen), Text(kBracketOpen)};
    const std::string closes[2] = {Text(kParenClose), Text(kBracketClose)};
    auto at = [&](const std::string& piece, size_t pos) {
        // An empty bracket string would match at every position, so it is ruled out first.
        return !piece.empty() && text.compare(pos, piece.size(), piece) == 0;
    };
    auto insertBlank = [&](size_t pos) {
        if (text.size() + 1 > size - 1)
            return false;
        text.insert(pos, 1, ' ');
        return true;
    };
    size_t pos = 0;
    bool afterInsert = false;
    while (pos < text.size() && pos < size - 3) {
        const std::string* open = at(opens[0], pos) ? &opens[0] : at(opens[1], pos) ? &opens[1] : nullptr;
        const std::string* close = at(closes[0], pos) ? &closes[0] : at(closes[1], pos) ? &closes[1] : nullptr;
        // With parentheses as the brackets, "a(b)c" becomes "a (b) c". The flag afterInsert keeps
        // a second opening bracket directly behind the first from being pushed away from it.
        if (!afterInsert && open && (pos == 0 || text[pos - 1] != ' ')) {
            if (insertBlank(pos))
                ++pos;
            pos += open->size();
            afterInsert = true;
        } else if (close) {
            const size_t after = pos + close->size();
            const char next = after < text.size() ? text[after] : '\0';
            // No blank is put before a blank, a full stop or another closing bracket, so "))"
            // stays together. At the end of the text a blank is added.
            if (next != ' ' && next != '.' && next != ']' && next != ')') {
                pos = after;
                if (insertBlank(pos))
                    ++pos;
                afterInsert = false;
            } else {
                pos += GbkCharLength(text, pos);
                afterInsert = false;
            }
        } else {
            pos += GbkCharLength(text, pos);
            afterInsert = false;
        }
    }
}

bool EditScriptObjectLabel(Script& script, int16_t i, bool fromGivenLine, bool useMathFormat)
{
    if (i < 1 || i > script.objectCount || !script.objects)
        return false;
    ScriptObjectRecord& r = script.objects[i];
    // The dialog works on a temporary object, so cancelling leaves the record as it was.
    GeoObject temporary;
    temporary.label = r.label;
    temporary.typeId = r.typeId;
    temporary.keepLabel = r.fixedLabel;
    LabelDialogServices& dialogs = GetLabelDialogServices();
    bool ok = false;
    if (useMathFormat) {
        // A label edited as math text becomes fixed whatever it was before.
        temporary.keepLabel = 1;
        ok = dialogs.mathText && dialogs.mathText(temporary);
    } else {
        ok = dialogs.relabel && dialogs.relabel(temporary, true, !fromGivenLine, r.fixedLabel != 0);
    }
    if (!ok)
        return false;
    r.label = temporary.label;
    r.fixedLabel = temporary.keepLabel;
    // Set before markup is generated below, so the flag reflects only markup that came from the
    // dialog.
    r.label.hasSubscript = r.label.markup[0] != 0 ? 1 : 0;
    if (IsTypeOrSubtype(r.typeId, tiAnyMeasurement) && r.label.markup[0] == 0) {
        std::string markup = r.label.text;
        EscapeMarkupBraces(markup);
        // Cut after the escaping, which can lengthen the text; the copy below takes the
        // terminating zero too and relies on this limit.
        CutGbkText(markup, kLabelMarkupMax);
        std::memcpy(r.label.markup, markup.c_str(), markup.size() + 1);
    }
    return true;
}

} // namespace vistrel
