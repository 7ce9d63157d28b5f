// Names composed from parents' labels and measurement template names.
#include "render/name_builders.h"

#include <algorithm>
#include <cstring>

#include "model/link_cells.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "render/auto_labels.h"
#include "render/draw_object.h"
#include "render/markup/markup_syntax.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(NameServiceHooks, GetNameServiceHooks)

namespace names {

// With no hook installed nothing is written: the label and automatic keep their values.
void BuildMeasurementName(GeoObject* measurement, uint8_t rebuildNames, uint8_t& automatic)
{
    if (auto& f = GetNameServiceHooks().buildMeasurementName)
        f(measurement, rebuildNames, automatic);
}

// The fallback strips trailing spaces, equals signs and colons but keeps at least one byte: "AB =
// " becomes "AB", while " = " ends as a single space.
void TrimNumberText(std::string& text)
{
    if (auto& f = GetNameServiceHooks().trimNumberText) {
        f(text);
        return;
    }
    while (text.size() > 1 && (text.back() == ' ' || text.back() == '=' || text.back() == ':'))
        text.pop_back();
}

void BracketCompoundText(int16_t size, std::string& text)
{
    if (auto& f = GetNameServiceHooks().bracketCompoundText)
        f(size, text);
}

// A link cell holds two parents, so n / 2 cells are skipped and the parity of n picks the slot: n
// = 3 skips one cell and takes the second of the next. A chain that is too short gives null, and
// so does an empty slot, so callers must test the result.
GeoObject* NthParent(const GeoObject* obj, int n)
{
    if (!obj || n < 0)
        return nullptr;
    LinkHandle h = obj->parentChain;
    for (int i = 0; i < n / 2 && h != 0; ++i) {
        LinkCell* c = LinkCellAt(h);
        if (!c)
            return nullptr;
        h = c->next;
    }
    LinkCell* c = h ? LinkCellAt(h) : nullptr;
    if (!c)
        return nullptr;
    return n % 2 == 0 ? c->first : c->second;
}

} // namespace names

namespace {

std::string PlainLabel(const GeoObject* obj)
{
    return std::string(obj->label.text, strnlen(obj->label.text, kLabelTextMax));
}

std::string MarkupLabel(const GeoObject* obj)
{
    return std::string(obj->label.markup, strnlen(obj->label.markup, kLabelMarkupMax));
}

// Brings plain text into a form that can stand inside markup. Text without braces passes
// unchanged; only the escaped form is subject to the kMaxEscapedMarkup limit.
std::string EscapedIfNeeded(std::string s)
{
    if (HasMarkupBraces(s))
        EscapeMarkupBraces(s);
    return s;
}

// The limit applies to the joined text, not to the piece, so repeated appends cannot build up
// beyond it.
void AppendCut(std::string& dest, const std::string& piece)
{
    std::string s = dest + piece;
    CutGbkText(s, kComposedNameMax);
    dest = s;
}

// The vertex names of an interior, cell by cell, each cell's B then A in
// front of what was gathered.
template <class Name>
std::string InteriorNames(const GeoObject* obj, Name name)
{
    std::string gathered;
    // The guard ends the walk after 64 cells, so a chain that loops back on itself cannot hang it.
    for (LinkHandle h = obj->parentChain, guard = 0; h != 0 && guard < 64; ++guard) {
        LinkCell* c = LinkCellAt(h);
        if (!c)
            break;
        std::string cell;
        if (c->second)
            cell += name(c->second);
        if (c->first)
            cell += name(c->first);
        // Putting the later cell in front reverses the parent order throughout: cells (A, B) and
        // (C, D) give "BA" and then "DCBA".
        gathered = cell + gathered;
        h = c->next;
    }
    return gathered;
}

} // namespace

// A label with a subscript is taken from its markup field as it stands, since escaping would turn
// its groups into visible braces. A null object adds nothing, which lets callers pass a missing
// parent.
std::string& AppendLabelMarkup(std::string& dest, const GeoObject* obj)
{
    if (!obj)
        return dest;
    if (obj->label.hasSubscript)
        AppendCut(dest, MarkupLabel(obj));
    else
        AppendCut(dest, EscapedIfNeeded(PlainLabel(obj)));
    return dest;
}

// Composes a name only for an object that shows no label of its own and has one of the listed
// constructions. On false the content of dest is not a usable name, so callers must go by the
// result and fall back to another label.
bool ComposeNameFromParents(const GeoObject* obj, bool asMarkup, std::string& dest)
{
    if (!obj || obj->labelShown)
        return false;
    switch (obj->construction) {
    case ckJoin:
    case ckCircleByPoint:
    case ckPolygonInterior:
    case ckArcThroughPoints:
    case ckArcOnCircle:
        break;
    default:
        return false;
    }
    GeoObject* a1 = names::NthParent(obj, 0);
    GeoObject* b1 = names::NthParent(obj, 1);
    GeoObject* a2 = names::NthParent(obj, 2);
    if (asMarkup) {
        std::string s;
        switch (obj->kind) {
        case okCircle:
            s = "{!:C}";
            AppendLabelMarkup(s, a1);
            AppendLabelMarkup(s, b1);
            break;
        case okArc:
            s = "{A:";
            AppendLabelMarkup(s, a1);
            AppendLabelMarkup(s, b1);
            AppendLabelMarkup(s, a2);
            // The closing brace is added after the labels have been cut to length, so a long label
            // cannot push it out and leave the group open.
            s += "}";
            break;
        case okInterior:
            if (AsInterior(obj)->vertexCount > 4)
                return false;
            s = InteriorNames(obj, [](const GeoObject* v) {
                std::string one;
                AppendLabelMarkup(one, v);
                return one;
            });
            // The lambda limits one vertex name at a time, so the joined names need their own cut.
            CutGbkText(s, kComposedNameMax);
            break;
        default: {
            uint8_t k = AsStraight(obj)->straightKind;
            // The second parent is written first: a segment with parents A and B becomes "{S:BA}".
            // A kind that is neither segment nor ray is written as a line.
            s = k == strSegment ? "{S:" : k == strRay ? "{R:" : "{L:";
            AppendLabelMarkup(s, b1);
            AppendLabelMarkup(s, a1);
            s += "}";
            break;
        }
        }
        dest = s;
        return true;
    }
    dest = LoadTypeName(obj->typeId, false) + " ";
    auto text = [](const GeoObject* o) { return o ? PlainLabel(o) : std::string(); };
    switch (obj->kind) {
    case okInterior:
        if (AsInterior(obj)->vertexCount > 4)
            return false;
        dest += InteriorNames(obj, text);
        break;
    case okCircle:
        dest += text(a1) + text(b1);
        break;
    case okStraight:
    case okAxis:
        dest += text(b1) + text(a1);
        break;
    case okArc:
        dest += text(a1) + text(b1) + text(a2);
        break;
    default:
        break;
    }
    return true;
}

// Tries the sources in order: the object label if doubled is set, then a name composed from the
// parent's own parents, then the parent's stored label. A missing parent leaves dest empty.
void MeasureTemplateParameter(std::string& dest, const GeoObject* measurement, int n, bool doubled)
{
    const GeoObject* p = names::NthParent(measurement, n);
    dest.clear();
    if (!p)
        return;
    if (doubled) {
        dest = EscapedIfNeeded(GetObjectLabel(const_cast<GeoObject*>(p)));
        return;
    }
    std::string composed;
    if (ComposeNameFromParents(p, true, composed)) {
        const uint8_t kind = AsMeasurement(measurement)->measureKind;
        if (p->typeId == tiSegment && (kind == mkLength || kind == mkSegmentRatio))
            dest = ResString(kBlankString);
        dest += composed;
        return;
    }
    if (p->label.hasSubscript)
        dest = MarkupLabel(p);
    else
        dest = EscapedIfNeeded(PlainLabel(p));
}

void GetMeasureTemplateName(const GeoObject* measurement, std::string& dest)
{
    const std::string templ = ResString(kMeasureTemplateBase + AsMeasurement(measurement)->measureKind);
    // The measurement travels through the untyped first argument, so the cast in the callback must
    // match what is passed here. The digit counts parents from 0.
    ExpandPlaceholders(templ, dest, measurement, nullptr,
                       [](std::string& piece, const void* a, const void*, int digit, bool doubled) {
                           MeasureTemplateParameter(piece, static_cast<const GeoObject*>(a), digit, doubled);
                       });
    CutGbkText(dest, kTemplateNameMax);
}

void GetMeasureDefaultName(GeoObject* measurement, std::string& dest)
{
    Measurement* m = AsMeasurement(measurement);
    if (m->measureKind == mkCalculation) {
        dest = ResString(kCalculationNameString);
        return;
    }
    // BuildMeasurementName leaves its result in labelText, so the bytes are saved and put back,
    // and the flag goes in as a local copy. Asking for the default name thus leaves the
    // measurement's text as it was.
    char kept[sizeof m->labelText];
    std::memcpy(kept, m->labelText, sizeof kept);
    uint8_t automatic = m->nameIsAutomatic;
    names::BuildMeasurementName(measurement, 0, automatic);
    dest.assign(m->labelText, strnlen(m->labelText, kMeasureLabelMax));
    std::memcpy(m->labelText, kept, sizeof kept);
    names::TrimNumberText(dest);
}

namespace {

bool HasAutomaticName(const GeoObject* d)
{
    // The kind is tested before the casts, so AsText and AsMeasurement are reached only for a text
    // object.
    return d->construction == ckMeasurement && d->kind == okText && AsText(d)->isMeasurement &&
           AsMeasurement(d)->nameIsAutomatic;
}

// A measurement can be reached both directly and through a segment; listing it once avoids
// rebuilding and redrawing it twice.
void Add(std::vector<GeoObject*>& list, GeoObject* obj)
{
    if (std::find(list.begin(), list.end(), obj) == list.end())
        list.push_back(obj);
}

// Looks two levels down at most. For a point A with a segment AB, the first pass finds the segment
// among the children and the second finds the automatic length below it, whose name contains A.
// Clearing firstPass stops the search there.
void NoteMeasurements(GeoObject* obj, bool firstPass, std::vector<GeoObject*>& found)
{
    ForEachInChain(obj->childChain, [&](GeoObject* d) {
        if (HasAutomaticName(d)) {
            Add(found, d);
            return;
        }
        if (!firstPass)
            return;
        switch (d->construction) {
        case ckJoin:
        case ckCircleByPoint:
        case ckPolygonInterior:
        case ckArcThroughPoints:
            NoteMeasurements(d, false, found);
            break;
        default:
            break;
        }
    });
}

// The calculations and tables below a measurement whose name is about to
// change; a calculation whose own names will change passes it on.
void NoteMadeNames(GeoObject* source, DependentNames& names)
{
    auto& made = GetNameServiceHooks().madeNames;
    if (!made)
        return;
    ForEachInChain(source->childChain, [&](GeoObject* d) {
        if (d->kind != okTable && !IsCalculation(d))
            return;
        for (const DependentNames::Made& m : names.made)
            if (m.object == d)
                return;
        const uint32_t parts = made(d);
        if (parts == 0)
            return;
        // Noted before going deeper, so the duplicate test above also ends the recursion when a
        // calculation is reached again.
        names.made.push_back({d, parts});
        if (IsCalculation(d))
            NoteMadeNames(d, names);
    });
}

// Takes obj off the screen and repairs what it covered, changes it, and
// draws it again.
template <typename Change>
void RedrawChanged(GeoObject* obj, Change change)
{
    // Read once before the change, so erasing and drawing again go together; a hidden or undefined
    // object is changed without touching the screen.
    const bool visible = obj->defined && !obj->hidden;
    if (visible) {
        // The area must be taken before the change, while the object still has its old extent.
        RECT before = kEmptyArea;
        GrowAreaByObject(before, obj);
        const uint8_t erase = EraseMode;
        EraseMode = 1;
        DrawObject(obj);
        EraseMode = erase;
        // Marked undefined during the repair so that the old text is not drawn back with its
        // neighbours, and defined again before the change runs.
        obj->defined = 0;
        RedrawObjectsInRect(before, false);
        obj->defined = 1;
    }
    change();
    if (visible)
        DrawObject(obj);
}

} // namespace

// Call this before the name changes and hand the result to RebuildDependentNames afterwards. The
// lists hold plain pointers, so the objects must stay alive in between. A null object gives empty
// lists.
DependentNames NoteDependentNames(GeoObject* obj)
{
    DependentNames names;
    if (!obj)
        return names;
    NoteMeasurements(obj, true, names.measurements);
    if (IsMeasurementText(obj))
        NoteMadeNames(obj, names);
    for (GeoObject* m : names.measurements)
        NoteMadeNames(m, names);
    return names;
}

void RebuildDependentNames(const DependentNames& names)
{
    // Measurements come first because the calculations and tables noted below them depend on their
    // names.
    for (GeoObject* d : names.measurements)
        RedrawChanged(d, [d] {
            uint8_t automatic = AsMeasurement(d)->nameIsAutomatic;
            names::BuildMeasurementName(d, 1, automatic);
            // Here the flag is written back, unlike in GetMeasureDefaultName, because this rebuild
            // is meant to last. The caption is then measured before RedrawChanged draws the new
            // text.
            AsMeasurement(d)->nameIsAutomatic = automatic;
            MeasureCaption(d, true);
        });
    auto& remake = GetNameServiceHooks().remakeNames;
    if (!remake)
        return;
    // The parts value that the madeNames hook returned is passed back unchanged, so the two hooks
    // must agree on its meaning.
    for (const DependentNames::Made& m : names.made)
        RedrawChanged(m.object, [&] { remake(m.object, m.parts); });
}

} // namespace vistrel
