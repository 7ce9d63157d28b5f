/*
 * Builds the sentence that explains how an object was made. Explain chooses a sentence number from
 * the construction code and fills a table saying what each placeholder digit stands for: a parent,
 * the object itself or a computed text. FormatObjectExplanation then loads the sentence and
 * expands it through that table, so the table must be complete before expansion starts.
 * Measurements and action buttons have their own helpers, and calculations are spelled out key by
 * key. Sentence number 0 means there is nothing to explain, and it is what unhandled codes leave
 * behind.
 */
#include "shell/object_explanation.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "render/auto_labels.h"
#include "render/name_builders.h"
#include "render/number_format.h"
#include "scripts/step_texts.h"

namespace vistrel {

namespace {

// Where a placeholder's text comes from: a parent number (1..), the object
// itself, one of the three computed texts, or nothing.
enum Source : int { kNone = 0, kObject = -1, kTextA = -2, kTextB = -3, kTextC = -4 };

constexpr int32_t kCalcExpressionLimit = 250;
constexpr int32_t kMoveListTemplate = 2727;
constexpr int32_t kAnimateListTemplate = 2720;
constexpr int32_t kShowListTemplate = 2752;

// The defaults map digit 1 to the object, digits 2 to 5 to parents 1 to 4, and digit 6 to nothing.
// A construction therefore sets only the slots that differ: ckJoin needs none, while ckMidpoint
// empties digit 3. Changing a default would alter each sentence that relies on it.
struct Explanation {
    int sentence = 0;                       // 0: none
    std::array<int, 7> slots{kNone, kObject, 1, 2, 3, 4, kNone};   // slots[1..6]
    std::string a, b, c;
};

void CutText(std::string& text) { CutGbkText(text, kExplanationMax); }

// Without a current drawing the default settings apply, so the formatting helpers work in that
// case too.
UnitSettings Units() { return CurrentDravel ? CurrentDravel->units : UnitSettings{}; }

std::string Distance(double pixels)
{
    std::string s;
    FormatMeasure(DistanceToUnits(Units().distanceUnit, pixels), s, true, true);
    return s;
}

std::string Angle(double radians)
{
    std::string s;
    FormatMeasure(AngleToUnits(Units().angleUnit, radians, true), s, false, true);
    return s;
}

std::string Number(double x) { return FormatReal(Units().calcPrecision, x); }

// Accepts null, and tests the kind before viewing the object as a text. Callers use it as the
// guard before reading an object as a Measurement.
bool IsMeasurementRecord(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }

// The directed angle of the vector (x, y) to the positive x axis; empty for
// the zero vector.
std::string VectorAngle(float x, float y, bool asAngle)
{
    double angle = 0;
    if ((x == 0 && y == 0) || !AngleBetweenVectors(RealPoint{x, y}, RealPoint{0, 0}, RealPoint{1, 0}, angle))
        return {};
    return asAngle ? Angle(angle) : Number(angle);
}

double VectorLength(float x, float y) { return std::hypot(static_cast<double>(x), static_cast<double>(y)); }

std::string NameOf(GeoObject* o, bool withType)
{
    // A missing parent becomes empty text, so its placeholder simply vanishes from the sentence.
    if (!o)
        return {};
    if (withType)
        return GetObjectLabel(o);
    // The length is bounded by the array, since a label that fills it would have no terminator to
    // stop at.
    return std::string(o->label.text, strnlen(o->label.text, sizeof o->label.text));
}

// A name in a list: with its type when the sentence names the list doubled.
std::string ListName(GeoObject* o, bool withType) { return NameOf(o, withType); }

// Passes AppendListItem a part code: 0 for the opening, 1 for an item with others after it, 2 for
// the last item and 3 for the closing. Three items give 0, 1, 1, 2, 3; a single item gives 0, 2,
// 3; an empty list gives just 0 and 3.
template <class F>
std::string JoinList(int32_t templateId, int count, F&& itemAt)
{
    std::string text, item;
    AppendListItem(templateId, 0, item, kExplanationMax + 1, text);
    for (int i = 0; i < count; ++i) {
        item = itemAt(i);
        AppendListItem(templateId, i + 1 == count ? 2 : 1, item, kExplanationMax + 1, text);
    }
    AppendListItem(templateId, 3, item, kExplanationMax + 1, text);
    return text;
}

std::vector<GeoObject*> ParentReferences(const GeoObject* o)
{
    std::vector<GeoObject*> refs;
    ForEachInChain(o->parentChain, [&](GeoObject* p) { refs.push_back(p); });
    return refs;
}

// Name of a measured parent inside an expression.
std::string ExpressionParentText(GeoObject* p)
{
    if (!p)
        return {};
    // Objects shown by their label are wrapped in strings 2532 and 2531. This test also keeps
    // objects that are not measurement records away from the AsMeasurement call below.
    if (p->construction == ckFree || IsCalculation(p) || !IsMeasurementRecord(p))
        return ResString(2532) + GetObjectLabel(p) + ResString(2531);
    std::string name;
    GetMeasureDefaultName(p, name);
    if (AsMeasurement(p)->form == 0)
        return name;
    return ResString(2497) + name + ResString(2498);
}

// An object that is not a measurement record, or has a kind not listed here, leaves the sentence
// at 0 and so gets no explanation.
void ExplainMeasurement(GeoObject* o, Explanation& e)
{
    if (!IsMeasurementRecord(o))
        return;
    auto& s = e.slots;
    const Measurement* m = AsMeasurement(o);
    switch (m->measureKind) {
    case mkLength: e.sentence = 31; s[3] = kNone; break;
    case mkDistance:
    // The parents trade places: digit 2 names the second parent and digit 3 the first.
    case mkPointLineDistance: e.sentence = 32; s[2] = 2; s[3] = 1; break;
    case mkPerimeter: e.sentence = 34; s[3] = kNone; break;
    case mkCircumference: e.sentence = 35; s[3] = kNone; break;
    case mkAngle: e.sentence = 38; break;
    case mkArea: e.sentence = 39; s[3] = kNone; break;
    case mkArcAngle: e.sentence = 40; s[2] = 2; s[3] = 1; break;
    case mkArcLength: e.sentence = 41; s[2] = 2; s[3] = 1; break;
    case mkSlope: e.sentence = 30; s[3] = kNone; break;
    case mkRadius: e.sentence = 33; s[3] = kNone; break;
    case mkPointRatio: e.sentence = 36; break;
    case mkCalculation:
        e.sentence = 42;
        s[2] = kTextA;
        s[3] = kNone;
        e.a = CalculationExpressionText(o);
        break;
    case mkSegmentRatio: e.sentence = 37; break;
    case mkArcAngleOfPoints: e.sentence = 46; break;
    case mkArcLengthOfPoints: e.sentence = 47; break;
    case mkCoordinates: e.sentence = m->form == efPolar ? 84 : 51; s[3] = kNone; break;
    case mkLineEquation:
    case mkCircleEquation: e.sentence = 52; s[3] = kNone; break;
    case mkArcAngleOfArc: e.sentence = 56; break;
    case mkArcLengthOfArc: e.sentence = 57; break;
    default: break;
    }
}

// Needs the sentence text as well as the object, because the way a digit is written there decides
// how the names in its list look. An empty sentence still yields the right sentence number, with
// plain names.
void ExplainButton(GeoObject* o, const std::string& sentence, Explanation& e)
{
    if (o->kind != okButton)
        return;
    auto& s = e.slots;
    const ActionButton* b = AsButton(o);
    // For digit 3 this looks for "^33" in the sentence; a doubled digit asks for names with their
    // type.
    auto doubled = [&](int digit) {
        const char twice[] = {'^', static_cast<char>('0' + digit), static_cast<char>('0' + digit), 0};
        return sentence.find(twice) != std::string::npos;
    };
    switch (b->buttonType) {
    case abMove: {
        e.sentence = 2;
        s[2] = kTextB;
        s[3] = kTextA;
        s[4] = kTextC;
        // Each cell pairs a destination (first) with the point that moves (second).
        std::vector<GeoObject*> to, moving;
        for (LinkHandle h = o->parentChain; h != 0;) {
            const LinkCell* cell = LinkCellAt(h);
            // An invalid cell ends the walk. Both lists grow together in each step, so one count
            // serves for indexing either.
            if (!cell)
                break;
            to.push_back(cell->first);
            moving.push_back(cell->second);
            h = cell->next;
        }
        const int n = static_cast<int>(to.size());
        // The digit asked about must be the one whose slot receives the list: e.a goes to digit 3
        // and e.b to digit 2.
        e.a = JoinList(kMoveListTemplate, n, [&](int i) { return ListName(to[i], doubled(3)); });
        e.b = JoinList(kMoveListTemplate, n, [&](int i) { return ListName(moving[i], doubled(2)); });
        e.c = LoadTypeName(tiPoint, n >= 2);
        break;
    }
    case abAnimate: {
        e.sentence = 3;
        s[2] = kTextA;
        s[3] = kTextB;
        s[4] = kTextC;
        // The stored count is forced into 0 to kMaxAnimationEntries before it is used to index the
        // entries.
        const int n = std::max<int>(0, std::min<int>(b->entryCount, kMaxAnimationEntries));
        const StoredAnimationEntry* entries = ButtonEntries(b);
        e.a = JoinList(kAnimateListTemplate, n, [&](int i) { return ListName(entries[i].point, doubled(2)); });
        e.b = JoinList(kAnimateListTemplate, n, [&](int i) { return ListName(entries[i].path, doubled(3)); });
        e.c = LoadTypeName(tiPoint, n >= 2);
        break;
    }
    case abShow:
    case abHide: {
        e.sentence = b->buttonType == abShow ? 4 : 5;
        s[2] = kTextA;
        s[3] = kTextB;
        s[4] = kTextC;
        const std::vector<GeoObject*> refs = ParentReferences(o);
        const int n = static_cast<int>(refs.size());
        e.c = JoinList(kShowListTemplate, n, [&](int i) { return ListName(refs[i], doubled(4)); });
        // Merged over all the references below, so the type name loaded afterwards describes the
        // group as a whole; two or more objects ask for its plural.
        int16_t common = kNoCommonType;
        uint8_t plural = 0;
        for (GeoObject* r : refs)
            MergeCommonType(r, common, plural);
        e.b = LoadTypeName(common, n >= 2);
        e.a = IntToText(n);
        break;
    }
    case abSeries:
        e.sentence = 6;
        s[2] = kTextA;
        s[3] = kNone;
        e.a = IntToText(b->count);
        break;
    default: break;
    }
}

void Explain(GeoObject* o, Explanation& e)
{
    auto& s = e.slots;
    // The meaning depends on the construction: a ratio for ckDilateFixed, radians for
    // ckRotateFixed, pixels for the fixed translations. Only cases that store such numbers may use
    // them.
    const float p1 = o->param1.real, p2 = o->param2.real;
    switch (o->construction) {
    case ckFree:
        e.sentence = o->kind == okText && !AsText(o)->isMeasurement ? 43 : 1;
        s[2] = s[3] = kNone;
        break;
    case ckMidpoint: e.sentence = 9; s[3] = kNone; break;
    case ckJoin: e.sentence = 10; break;
    case ckReflect: e.sentence = 11; break;
    case ckIntersectLines:
    case ckIntersectLineCircle1:
    case ckIntersectLineCircle2:
    case ckIntersectCircles1:
    case ckIntersectCircles2: e.sentence = 12; break;
    // The ratio is shown as a percentage: 0.5 becomes 50. Digits 2 and 3 keep parents 1 and 2.
    case ckDilateFixed: e.sentence = 17; s[4] = kTextA; e.a = Number(100.0 * p1); break;
    case ckPerpendicular: e.sentence = 13; break;
    case ckParallel: e.sentence = 14; break;
    case ckCircleByPoint: e.sentence = 15; break;
    case ckPointOnStraight:
    case ckPointOnCircle:
    case ckPointOnArc:
    case ckPointOnLocus: e.sentence = 16; s[3] = kNone; break;
    case ckTranslateFixed:
        e.sentence = 20;
        s[3] = kTextA;
        s[4] = kTextB;
        e.a = Distance(p1);
        e.b = Distance(p2);
        break;
    case ckRotateFixed: e.sentence = 21; s[4] = kTextA; e.a = Angle(p1); break;
    case ckPolygonInterior:
        e.sentence = 23;
        s[2] = kTextA;
        s[3] = kNone;
        // An interior carries its own vertex count; for another kind of object the parents are
        // counted instead.
        e.a = IntToText(o->kind == okInterior ? AsInterior(o)->vertexCount : ParentCount(o));
        break;
    case ckCircleByRadius: e.sentence = 26; break;
    case ckAngleBisector: e.sentence = 28; break;
    case ckCircleInterior: e.sentence = 27; s[3] = kNone; break;
    case ckMeasurement: ExplainMeasurement(o, e); break;
    case ckTranslateByVector: e.sentence = 29; break;
    // The defaults reach only parent 4, so the fifth parent is put on digit 6 explicitly.
    case ckRotateByMarkedAngle: e.sentence = 22; s[6] = 5; break;
    case ckDilateByPointRatio: e.sentence = 19; s[6] = 5; break;
    case ckTable:
        e.sentence = 24;
        s[2] = kTextA;
        s[3] = kNone;
        e.a = IntToText(static_cast<int32_t>(ParentReferences(o).size()));
        break;
    case ckActionButton: {
        // The list names take their type when the sentence doubles them.
        Explanation probe;
        // The sentence number and the sentence text depend on each other, so the helper runs
        // twice. This first run, with no text, only finds the number; the second gets the loaded
        // sentence and can tell which lists need type names. Other button types leave the number
        // at 0, and e stays untouched.
        ExplainButton(o, std::string(), probe);
        if (probe.sentence)
            ExplainButton(o, ResString(kExplanationSentenceBase + probe.sentence), e);
        break;
    }
    case ckDilateBySegmentRatio: e.sentence = 18; break;
    case ckAttached: e.sentence = 49; break;
    case ckPlacedBetween: e.sentence = 48; break;
    case ckArcThroughPoints: e.sentence = 50; break;
    case ckArcOnCircle: e.sentence = 53; break;
    case ckSector: e.sentence = 54; break;
    case ckArcSegment: e.sentence = 55; break;
    case ckRotateByMeasure: e.sentence = 58; break;
    case ckDilateByMeasure: e.sentence = 59; break;
    case ckTranslateMeasuredAngle: e.sentence = 60; s[4] = kTextA; e.a = Distance(p1); break;
    case ckTranslateMarkedAngle: e.sentence = 61; s[6] = kTextA; e.a = Distance(p1); break;
    case ckTranslateMeasuredPolar: e.sentence = 62; break;
    case ckTranslateMarkedAngleMeasuredDistance: e.sentence = 63; s[6] = 5; break;
    case ckTranslateMeasuredDistance: e.sentence = 64; s[4] = kTextA; e.a = Angle(p1); break;
    case ckTranslateMeasuredDx: e.sentence = 65; s[4] = kTextA; e.a = Distance(p1); break;
    case ckTranslateMeasuredDy: e.sentence = 66; s[4] = kTextA; e.a = Distance(p1); break;
    case ckTranslateMeasuredBoth: e.sentence = 67; break;
    case ckTranslateFixedPolar:
        e.sentence = 68;
        s[3] = kTextA;
        s[4] = kTextB;
        // The parameters hold the x and y parts of the vector, while the sentence wants length and
        // direction: (3, 4) has length 5. A zero vector gives an empty direction.
        e.a = Distance(VectorLength(p1, p2));
        e.b = VectorAngle(p1, p2, true);
        break;
    case ckTranslateMeasuredDxDy: e.sentence = 69; break;
    case ckCoordSysByUnitPoint: e.sentence = 70; break;
    case ckCoordSysByCircle: e.sentence = 71; break;
    case ckAxisX: e.sentence = 72; break;
    case ckAxisY: e.sentence = 73; break;
    case ckUnitPoint: e.sentence = 74; break;
    case ckCoordSysByMeasure:
    case ckCoordSysBySegment: e.sentence = 75; break;
    case ckPlotX:
    case ckPlotY: {
        e.sentence = o->construction == ckPlotX ? 76 : 77;
        s[3] = kTextA;
        // Without a current drawing there is no axis to ask for, and NameOf turns the null into an
        // empty name.
        GeoObject* axis = CurrentDravel ? geometry::GetAxis(CurrentDravel->coordSystem, o->construction == ckPlotX)
                                        : nullptr;
        e.a = NameOf(axis, false);
        break;
    }
    case ckPlotPoint: e.sentence = 78; break;
    case ckPlotPolarPoint: e.sentence = 79; break;
    case ckPlotRadius: e.sentence = 80; break;
    case ckPlotDirection: e.sentence = 81; break;
    // The parents are rotated here: digits 2, 3 and 4 name parents 2, 3 and 1.
    case ckLocus: e.sentence = 82; s[2] = 2; s[3] = 3; s[4] = 1; break;
    case ckPointOnPerimeter: e.sentence = 83; s[3] = kNone; break;
    // Shares sentence 78 with ckPlotPoint. The first number goes to digit 4 and the second to
    // digit 2, where ckPlotPoint names parents 3 and 1.
    case ckPlotFixedPoint:
        e.sentence = 78;
        s[4] = kTextA;
        s[2] = kTextB;
        e.a = Number(p1);
        e.b = Number(p2);
        break;
    case ckPlotFixedPolarPoint:
        e.sentence = 79;
        s[4] = kTextA;
        s[2] = kTextB;
        e.a = Number(VectorLength(p1, p2));
        e.b = VectorAngle(p1, p2, true);
        break;
    default: break;   // reserved codes explain nothing
    }
}

} // namespace

// Spells out the stored key list as text. Each key yields one piece, which is held back until the
// next pass so that the length can be tested before it is appended. An object that is not a
// calculation gives empty text.
std::string CalculationExpressionText(GeoObject* calculation)
{
    std::string text;
    if (!IsCalculation(calculation))
        return text;
    const std::span<const int16_t> keys = CalculationKeyList(calculation);
    std::string piece;
    size_t i = 0;
    // With 240 bytes collected and a piece of 12 in hand, the sum 252 stops the loop before the
    // piece is added. If keys remain, string 2486 replaces that piece; if none do, the piece is
    // appended and the final cut limits the length.
    while (i < keys.size() && text.size() + piece.size() < kCalcExpressionLimit) {
        text += piece;
        piece.clear();
        const int16_t key = keys[i++];
        if (key <= kcFunction) {
            FunctionKeyName(key, piece, true);
        } else if (key <= kcMeasure - 1) {
            // Measure keys count downwards: kcMeasure - 1 stands for parent 1 and kcMeasure - 2
            // for parent 2. The order of these range tests matters, as function keys lie below the
            // measure keys.
            piece = ExpressionParentText(GetNthParent(calculation, kcMeasure - key));
        } else if (key == kcReal || key == kcAngleConstant || key == kcDistanceConstant) {
            // A constant takes the two cells after its key. If the list ends early nothing is
            // read, yet both cells are still skipped, which ends the loop.
            if (i + 1 < keys.size())
                FormatValueWithUnit(key, keys[i], keys[i + 1], Units(), piece);
            i += 2;
        } else if (key == kcConstantWithUnit) {
            if (i + 1 < keys.size()) {
                CalcKeyName(keys[i], piece, 1);
                // Unit codes fall into two ranges of strings: code 2 selects 1064, and code 130
                // selects 1080.
                const int16_t v = keys[i + 1];
                piece += v < 128 ? ResString(1062 + v) : ResString(1078 + (v - 128));
            }
            i += 2;
        } else {
            CalcKeyName(key, piece, 1);
        }
    }
    if (i < keys.size())
        piece = ResString(2486);
    text += piece;
    // Brackets go before the cut, so that characters about to be removed do not use up the allowed
    // length.
    RemoveRedundantBrackets(text, false);
    CutText(text);
    return text;
}

// Both results are cleared first, so a null object leaves them empty. An object without an
// explanation still gets its name, with the text left empty.
void FormatObjectExplanation(GeoObject* object, std::string& text, std::string& name)
{
    text.clear();
    name.clear();
    if (!object)
        return;
    name = GetObjectLabel(object);
    CutText(name);
    Explanation e;
    Explain(object, e);
    if (e.sentence <= 0)
        return;
    std::string sentence = ResString(kExplanationSentenceBase + e.sentence);
    CutText(sentence);
    // The parts are cut one by one before expansion, and the assembled text is cut again
    // afterwards, since several parts together can still exceed the limit.
    CutText(e.a);
    CutText(e.b);
    CutText(e.c);
    ExpandPlaceholders(sentence, text, nullptr, nullptr,
                       [&](std::string& piece, const void*, const void*, int digit, bool doubled) {
                           if (digit < 1 || digit > 6) {
                               // A digit without a slot is written back as it stood, so "^7" and
                               // "^77" come out unchanged. The check also keeps the index within
                               // the slots array.
                               piece = std::string("^") + char('0' + digit);
                               if (doubled)
                                   piece += char('0' + digit);
                               return;
                           }
                           const int source = e.slots[static_cast<size_t>(digit)];
                           switch (source) {
                           case kNone: piece.clear(); break;
                           case kObject: piece = NameOf(object, doubled); break;
                           case kTextA: piece = e.a; break;
                           case kTextB: piece = e.b; break;
                           case kTextC: piece = e.c; break;
                           // The remaining values are positive parent numbers. A doubled digit
                           // asks for the name with its type.
                           default: piece = NameOf(GetNthParent(object, source), doubled); break;
                           }
                       });
    CutText(text);
    SpaceBrackets(text, kExplanationMax + 1);
}

} // namespace vistrel
