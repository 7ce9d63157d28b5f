/*
 * Makes measurement objects from chosen parents and composes their texts. MeasureSelection puts
 * the selection into the order a kind expects and hands it to CreateMeasurement, which links the
 * parents, sets kind and form, names the object, computes its value, adds it to the drawing and
 * then records the script step and the undo entry. Naming reads the linked parents, the kind and
 * the form, so it has to come after them. Two texts are kept: labelText is plain, nameText may
 * hold markup.
 */
#include "commands/measurements.h"

// Creation of measurements from the Measure commands, their names, and the
// script step that records them.
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "geometry/find_construction.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_label.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"
#include "render/draw_object.h"
#include "render/name_builders.h"
#include "render/text_styles.h"
#include "render/markup/expression_markup.h"
#include "render/markup/markup_syntax.h"
#include "commands/calculations.h"
#include "model/object_list.h"
#include "model/type_tree.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

std::string LabelOf(GeoObject* o) { return o ? std::string(o->label.text) : std::string(); }

// The name of a parent: composed from its own parents when it can be (a
// segment AB), its label otherwise.
std::string NameOf(GeoObject* o, uint8_t& automatic)
{
    std::string name;
    if (o && ComposeNameFromParents(o, false, name)) {
        automatic = 2;
        return name;
    }
    return LabelOf(o);
}

// Size is the whole buffer with its closing zero and must be at least 1. Longer text is cut at a
// byte, without regard to double-byte characters, so callers that may exceed the buffer use Cut
// first.
void CopyText(char* dest, size_t size, const std::string& text)
{
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

void Cut(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t i = 0;
    // The walk has to start at the beginning, because in GBK a second byte can look like a lead
    // byte. With limit 250 and a double-byte character starting at 249, the text ends at 249
    // rather than in half a character.
    while (i < limit) {
        size_t n = IsGbkLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
        if (i + n > limit)
            break;
        i += n;
    }
    text.resize(i);
}

// The kinds whose parents the command's selection order gives reversed.
void SwapForKind(PointerArray* parents, uint8_t kind)
{
    // Each exchange is its own inverse, so a second call with the same kind restores the array;
    // CreateMeasurement depends on this.
    auto swap = [&](int i, int j) {
        GeoObject** a = PointerArrayAt(i, parents);
        GeoObject** b = PointerArrayAt(j, parents);
        if (a && b)
            std::swap(*a, *b);
    };
    switch (kind) {
    case mkAngle: case mkArcAngle: case mkArcLength: case mkPointRatio: swap(0, 2); break;
    case mkSegmentRatio: swap(0, 1); break;
    case mkArcAngleOfPoints: case mkArcLengthOfPoints: swap(1, 3); break;
    default: break;
    }
}

std::vector<int16_t> TypeHints(uint8_t kind, const PointerArray* parents)
{
    auto own = [&](int i) {
        GeoObject* const* o = parents && i < parents->count ? &parents->items()[i] : nullptr;
        return o && *o ? (*o)->typeId : int16_t{tiGeometric};
    };
    // The hints follow the order of the array. They hold before and after SwapForKind, since the
    // places it exchanges expect the same type.
    switch (kind) {
    case mkDistance: return {tiPoint, tiPoint};
    case mkAngle: case mkPointRatio: return {tiPoint, tiPoint, tiPoint};
    case mkArcAngle: case mkArcLength: return {tiPoint, tiCircle, tiPoint};
    case mkPointLineDistance: return {tiStraight, tiPoint};
    case mkSegmentRatio: return {tiSegment, tiSegment};
    case mkArcAngleOfPoints: case mkArcLengthOfPoints: return {tiCircle, tiPoint, tiPoint, tiPoint};
    case mkLength: return {tiSegment};
    case mkSlope: return {tiStraight};
    case mkCoordinates: return {tiPoint};
    case mkLineEquation: return {tiStraight};
    case mkCircleEquation: return {tiCircle};
    case mkArcAngleOfArc: case mkArcLengthOfArc: return {tiArc};
    default: return {own(0)};
    }
}

} // namespace

void BuildMeasurementName(GeoObject* obj, uint8_t withName, uint8_t& automatic)
{
    if (!obj || !IsMeasurementText(obj))
        return;
    Measurement* m = AsMeasurement(obj);
    // The default is 1; NameOf turns it into 2 below when a parent's name was composed.
    automatic = 1;
    std::string sep = ResString(m->form != 0 ? 2496 : 2494);
    if (withName) {
        std::string name;
        GetMeasureTemplateName(obj, name);
        name += sep;
        Cut(name, 250);
        CopyText(m->nameText, sizeof m->nameText, name);
    }
    // A calculation has no list of parents to show, so its labelText is left alone.
    if (m->measureKind == mkCalculation)
        return;
    // The parents are counted from 1, so p[0] is parent 1. A null entry comes out as empty text.
    GeoObject* p[4] = {GetNthParent(obj, 1), GetNthParent(obj, 2), GetNthParent(obj, 3), GetNthParent(obj, 4)};
    // The joining words, in the program's GBK.
    static const std::string to = Utf8ToGbk(" 到 "), from = Utf8ToGbk(" 从 ");
    std::string parts;
    switch (m->measureKind) {
    // SwapForKind leaves distances alone, so the reversal is done here: parents P and Q read as Q
    // to P.
    case mkDistance: parts = LabelOf(p[1]) + to + LabelOf(p[0]); break;
    case mkAngle: parts = LabelOf(p[0]) + LabelOf(p[1]) + LabelOf(p[2]); break;
    case mkArcAngle:
    // The parents are point, curve, point, and the curve is named first.
    case mkArcLength: parts = LabelOf(p[1]) + from + LabelOf(p[0]) + to + LabelOf(p[2]); break;
    case mkPointLineDistance: parts = LabelOf(p[1]) + to + NameOf(p[0], automatic); break;
    // Parents A, B and C give AC/AB.
    case mkPointRatio: parts = LabelOf(p[0]) + LabelOf(p[2]) + "/" + LabelOf(p[0]) + LabelOf(p[1]); break;
    case mkSegmentRatio: parts = NameOf(p[0], automatic) + "/" + NameOf(p[1], automatic); break;
    case mkArcAngleOfPoints:
    case mkArcLengthOfPoints:
        parts = LabelOf(p[0]) + ":" + LabelOf(p[1]) + "-" + LabelOf(p[2]) + "-" + LabelOf(p[3]);
        break;
    case mkArcAngleOfArc:
    case mkArcLengthOfArc: parts = LabelOf(p[0]); break;
    default: parts = NameOf(p[0], automatic); break;
    }
    // The measure kind is the offset into the string resources, so the strings from 1472 on must
    // keep the order of the kinds.
    std::string label = ResString(1472 + m->measureKind) + "(" + parts + ")" + sep;
    Cut(label, 250);
    CopyText(m->labelText, sizeof m->labelText, label);
}

bool RecordMeasureStep(GeoObject* measurement, const PointerArray* parents, const std::vector<int16_t>& hints)
{
    if (!CurrentDravel || !CurrentDravel->recordingScript || !measurement)
        return false;
    Measurement* m = AsMeasurement(measurement);
    int n = parents ? parents->count : 0;
    std::vector<int16_t> words;
    // The measurement is recorded before its parents and takes the first word. An index of 0 or
    // less from it or a parent ends the step before anything reaches the hook.
    int16_t self = construct::RecordScriptObject(measurement, 0, measurement->typeId);
    if (self <= 0)
        return false;
    words.push_back(self);
    words.push_back(m->measureKind);
    for (int i = 0; i < n; ++i) {
        // In the order the parents were given (before the kind's swaps), which
        // is the order a replay gives them back to CreateMeasurement in.
        GeoObject* p = parents->items()[i];
        // A parent without a hint, or with the general measurement hint, is recorded under its own
        // type.
        int16_t hint = i < static_cast<int>(hints.size()) ? hints[static_cast<size_t>(i)] : int16_t{tiAnyMeasurement};
        if (hint == tiAnyMeasurement && p)
            hint = p->typeId;
        int16_t index = construct::RecordScriptObject(p, 1, hint);
        if (index <= 0)
            return false;
        words.push_back(index);
    }
    if (m->measureKind == mkCalculation && IsCalculation(measurement)) {
        const Calculation* c = AsCalculation(measurement);
        // A calculation appends its key count and keys after the parents. With two parents and
        // three keys the list has 2 + 2 + 1 + 3 = 8 words, while the separate count passed to the
        // hook stays 3.
        words.push_back(c->keyCount);
        for (int i = 0; i < c->keyCount; ++i)
            words.push_back(CalculationKeys(c)[i]);
    }
    // The word count leaves out the measure kind: the parents end at count + 1.
    if (auto& f = GetCommandRecordingHooks().recordMeasureStep)
        f(words.data(), static_cast<int16_t>(words.size()), static_cast<int16_t>(n + 1));
    return true;
}

namespace {

// Whether type t is `ancestor` or below it in the type tree.
bool IsOfType(int16_t t, int16_t ancestor)
{
    // The guard ends the walk even if the parent links form a circle; a type outside 1 to
    // kTypeCount ends it as not found.
    for (int guard = 0; guard <= kTypeCount && t >= 1 && t <= kTypeCount; ++guard) {
        if (t == ancestor)
            return true;
        t = ParentType(t);
    }
    return false;
}

// Moves the first object of the type to the front; the others keep their order.
void MoveFirstOfTypeToFront(PointerArray* a, int16_t type)
{
    for (int i = 0; i < a->count; ++i) {
        if (a->items()[i] && IsOfType(a->items()[i]->typeId, type)) {
            GeoObject* o = a->items()[i];
            for (int j = i; j > 0; --j)
                a->items()[j] = a->items()[j - 1];
            a->items()[0] = o;
            return;
        }
    }
}

} // namespace

bool MeasureSelection(uint8_t kind)
{
    if (!CurrentDravel)
        return false;
    OwnedPointerArray owned(PointerArrayFromList(SelectionAsChain(false)));
    PointerArray* a = owned.get();
    if (!a)
        return false;
    // Curve first, then point, gives point, curve, point: P1, P2, C becomes C, P1, P2 and then P1,
    // C, P2. The opposite order of calls would leave the curve in front.
    if (kind == mkArcAngle || kind == mkArcLength) {
        MoveFirstOfTypeToFront(a, tiCurve);
        MoveFirstOfTypeToFront(a, tiPoint);
    } else if (kind == mkPointLineDistance) {
        MoveFirstOfTypeToFront(a, tiStraight);
    } else if (kind == mkArcAngleOfPoints || kind == mkArcLengthOfPoints) {
        MoveFirstOfTypeToFront(a, tiCurve);
    }
    return CreateMeasurement(a, kind);
}

void RebuildMeasurementName(GeoObject* obj)
{
    if (!obj || !IsMeasurementText(obj))
        return;
    Measurement* m = AsMeasurement(obj);
    std::string name;
    // Without a construction there is nothing to derive a name from, so the plain label is reused.
    // Its braces are escaped because nameText is read as markup, and strnlen bounds the read if no
    // closing zero is found.
    if (obj->construction == 0) {
        name.assign(m->labelText, strnlen(m->labelText, kMeasureLabelMax));
        EscapeMarkupBraces(name);
    } else if (m->measureKind == mkCalculation && IsCalculation(obj)) {
        // The parents' names are shown as markup while the expression is rendered.
        std::vector<std::pair<GeoObject*, uint8_t>> saved;
        ForEachInChain(obj->parentChain, [&](GeoObject* p) {
            if (p) {
                saved.emplace_back(p, p->label.hasSubscript);
                p->label.hasSubscript = 1;
            }
        });
        int16_t open = 0;
        const Calculation* c = AsCalculation(obj);
        // Reference keys count down from kcMeasure: kcMeasure - 1 is parent 1, kcMeasure - 2 is
        // parent 2. A negative key count is treated as an empty list.
        RenderExpressionMarkup(false, std::span<const int16_t>(CalculationKeys(c), static_cast<size_t>(c->keyCount > 0 ? c->keyCount : 0)), 251,
                               name, [](int16_t key, void* calc) { return GetNthParent(static_cast<GeoObject*>(calc), kcMeasure - key); },
                               obj, open);
        for (auto& [p, flag] : saved)
            p->label.hasSubscript = 0;
        RemoveRedundantBrackets(name, true);
        name += ResString(2494);
    } else {
        GetMeasureTemplateName(obj, name);
        Cut(name, 255);
        name += ResString(2494);
    }
    CopyText(m->nameText, sizeof m->nameText, name);
}

POINT FindFreeTextSlot(uint8_t kind)
{
    // CurrentDravel must be set. The view is inset by 15 on each side; if it is 30 or less wide or
    // high, no point counts as inside and the corner is returned.
    const Dravel& d = *CurrentDravel;
    const RECT& v = d.visibleRect;
    const RECT area{static_cast<int16_t>(v.left + 15), static_cast<int16_t>(v.top + 15),
                    static_cast<int16_t>(v.right - 15), static_cast<int16_t>(v.bottom - 15)};
    auto inside = [&](POINT p) {
        return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
    };
    const POINT corner{area.left, area.top};
    auto counts = [kind](const GeoObject* o) {
        return o->kind == kind && (kind != okText || AsText(o)->isMeasurement);
    };
    POINT p = corner;
    // The search begins under the newest visible object of the kind, so new measurements form a
    // column. For texts only measurements count.
    for (const GeoObject* o = d.objects; o; o = o->next) {   // newest first
        if (counts(o) && o->defined && !o->hidden) {
            p = POINT{o->bounds.left, static_cast<int16_t>(o->bounds.bottom + 1)};
            break;
        }
    }
    if (!inside(p))
        p = corner;
    // Each pass moves the point below what covers it; the point only goes
    // down, so the walk ends at the view's bottom at the latest.
    for (bool moved = true; moved;) {
        moved = false;
        for (const GeoObject* o = d.objects; o; o = o->next) {
            if (!o->defined || (o->kind != okText && o->kind != okButton))
                continue;
            const RECT& b = o->bounds;
            if (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom) {
                p.y = static_cast<int16_t>(b.bottom + 1);
                moved = true;
            }
        }
        if (!inside(p))
            return corner;
    }
    return p;
}

void PlaceNewMeasurement(Measurement* m)
{
    const POINT at = FindFreeTextSlot(okText);
    // The empty rectangle carries only the position.
    m->bounds = RECT{at.x, at.y, at.x, at.y};
    const NewObjectPreferences prefs = services::GetNewObjectPreferences();
    m->textStyle = prefs.measureStyle;
    m->label.hasSubscript = prefs.mathematicalFormat;
}

bool CreateMeasurement(PointerArray* parents, uint8_t kind)
{
    if (!CurrentDravel || !parents || kind >= kMeasureKindCount || kind == mkCalculation)
        return false;
    // Taken before the record is made, whose set-up would use it up.
    bool pending = PendingLabel.text[0] != 0;
    ObjectLabel label = PendingLabel;
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    if (!m)
        return false;
    // The pending label serves one measurement, and it is used up even if linking the parents
    // fails below.
    PendingLabel = ObjectLabel{};
    PlaceNewMeasurement(m);
    SwapForKind(parents, kind);
    bool linked = SetParentsFromArray(parents, m);
    // The caller's array goes back to its given order before the result is tested, so it is
    // restored on failure too and the script step below records that order.
    SwapForKind(parents, kind);
    if (!linked) {
        DisposeObject(m, false);
        return false;
    }
    m->measureKind = kind;
    m->form = 0;
    m->dragSavedPos = 0;
    m->dragMoved = 0;
    // The range test needs the coordinate and equation kinds to stay next to each other in the
    // enumeration.
    if (kind >= mkCoordinates && kind <= mkCircleEquation) {
        GeoObject* system = CurrentDravel->coordSystem;
        LinkCell* cell = m->parentChain ? LinkCellAt(m->parentChain) : nullptr;
        if (!system || !cell) {
            DisposeObject(m, false);
            return false;  // the coordinate system is made by the caller first
        }
        // The coordinate system is not in the parents array, so SetParentsFromArray could not link
        // it; both directions of the link are made by hand here. The recorded step does not list
        // it either.
        cell->second = system;
        AddDependent(system, m);
        // Type and form must be set before the name is built and the step recorded: the form
        // selects the separator, and the type goes into the script.
        m->typeId = kind == mkCoordinates ? tiCoordinates : kind == mkLineEquation ? tiLineEquation : tiCircleEquation;
        m->form = kind == mkCoordinates    ? CurrentDravel->coordinatesForm
                          : kind == mkLineEquation ? CurrentDravel->lineEquationForm
                                                   : CurrentDravel->circleEquationForm;
    }
    m->suffixText[0] = 0;
    if (pending) {
        std::string plain = label.text;
        std::string markup = label.markup[0] ? std::string(label.markup) : plain;
        std::string sep = ResString(2494);
        // The separator is added only if it fits and the given text has no equals sign of its own.
        if (plain.size() + sep.size() <= 250 && plain.find('=') == std::string::npos)
            plain += sep;
        if (markup.size() + sep.size() <= 255 && markup.find('=') == std::string::npos)
            markup += sep;
        CopyText(m->labelText, sizeof m->labelText, plain);
        CopyText(m->nameText, sizeof m->nameText, markup);
        // This replaces the whole label, including the subscript flag PlaceNewMeasurement took
        // from the preferences.
        m->label = label;
        m->nameIsAutomatic = 0;
    } else {
        uint8_t automatic = 1;
        BuildMeasurementName(m, 1, automatic);
        m->nameIsAutomatic = automatic;
    }
    UpdateMeasurementValue(m, 1, 1);
    MeasureCaption(m, true);
    AddObject(m);
    if (!m->hidden && m->defined)
        DrawObject(m);
    // The result is ignored: a step that cannot be recorded does not undo the measurement.
    RecordMeasureStep(m, parents, TypeHints(kind, parents));
    if (UndoRecording)
        PushObjectUndo(m, uaWrite);
    return true;
}

} // namespace vistrel
