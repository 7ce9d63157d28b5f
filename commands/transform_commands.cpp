/*
 * Builds images of the selected objects under a translation, rotation, dilation or reflection, or
 * moves the selection itself. TransformSelection obtains the image kind and then calls
 * BuildTransformedImages or, with Shift, MoveSelectionByTransform. CheckParameters derives the
 * shared centre, angle and ratio from the marks where the kind asks for it, so it has to run
 * before ShapeOf, which turns those values and the marks into parents and a duplicate key. A
 * matching construction is reused, a fixed point of the transformation is its own image, and
 * otherwise MakeImage adds a new record. Moves and nudges borrow the drag engine and restore its
 * mode afterwards.
 */
#include "commands/transform_commands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/marks.h"
#include "geometry/drag_engine.h"
#include "geometry/find_construction.h"
#include "geometry/moving_redraw.h"
#include "geometry/points_on_objects.h"
#include "geometry/screen_geometry_hooks.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_label.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "render/auto_labels.h"
#include "render/draw_object.h"

namespace vistrel {

float TranslateFirstValue = 0;
float TranslateSecondValue = 1;
float LastRotationAngle = static_cast<float>(std::numbers::pi / 4);
float DilateNumerator = 2;
float DilateDenominator = 1;

VISTREL_SERVICE_TABLE(TransformCommandHooks, GetTransformCommandHooks)

namespace {

// Confirmation questions of a transformation whose parameter is undefined now.
constexpr int32_t kRatioPointsUndefined = 999;
constexpr int32_t kAnglePointsUndefined = 1000;
constexpr int32_t kRotationMeasureUndefined = 1001;
constexpr int32_t kRatioMeasureUndefined = 1002;
constexpr int32_t kRatioZero = 1003;
constexpr int32_t kTranslationAngleUndefined = 1004;
constexpr int32_t kTranslationDistanceUndefined = 1005;
constexpr int32_t kVectorPartUndefined = 1008;

// The undo record is opened under the tagged action, which keeps an outcome beside the image; the
// plain action is handed to CompactConstructionUndo once all images are known.
struct ActionsOfType {
    uint8_t plain;
    uint8_t tagged;
};
// Indexed by TransformType, so the rows must keep the order of that enum. BuildTransformedImages
// turns away types above ttReflect before it reads this table.
constexpr ActionsOfType kActions[4] = {
    {uaConstructTranslated, uaConstructTranslatedSet},
    {uaConstructRotated, uaConstructRotatedSet},
    {uaConstructDilated, uaConstructDilatedSet},
    {uaDrawReflected, uaConstructReflectedSet},
};

GeoObject* Mark(MarkSlot slot) { return CurrentDravel->marks[slot]; }

// The value itself is dropped: what counts is whether it can be computed now. An empty mark slot
// counts as undefined.
bool MeasureDefined(const GeoObject* o)
{
    double v = 0;
    return o && o->defined && geohooks::MeasuredValue(*o, v);
}

// On failure p is left as it was. The callers that fill TransformCentre ignore the result and rely
// on this: with no point marked, the previous centre stays.
bool PointPosition(const GeoObject* o, RealPoint& p)
{
    if (!o || o->kind != okPoint)
        return false;
    p = AsPoint(o)->position;
    return true;
}

// The float's bits read as an integer, so that a fixed parameter fits a key slot and is compared
// bit for bit. For example 2.0f gives 0x40000000; two values that merely print alike do not match.
int32_t PatternOf(float value)
{
    ObjectParam p{};
    p.real = value;
    return p.number;
}

bool IsTransformable(const GeoObject* o)
{
    switch (o->kind) {
    case okPoint:
    case okStraight:
    case okAxis:
    case okCircle:
    case okInterior:
    case okArc:
    case okArcInterior:
        return true;
    default:
        return false;
    }
}

// The parameter checks of a type; the question to ask, 0 when none.
int32_t CheckParameters(uint8_t type, uint8_t kind)
{
    // The checks also have side effects: they store the ratio, angle and centre that the later
    // steps read. These stay stored even if the user then declines the question.
    int32_t question = 0;
    switch (type) {
    case ttDilate: {
        bool ok = true;
        if (kind == ckDilateByPointRatio) {
            RealPoint p1, p2, p3;
            if (PointPosition(Mark(msRatio1), p1) && PointPosition(Mark(msRatio2), p2) &&
                PointPosition(Mark(msRatio3), p3))
                DragDilationRatio = GetSignedPointRatio(p1, p2, p3, ok);
            else
                ok = false;
        } else if (kind == ckDilateBySegmentRatio) {
            // The ratio is taken as msRatio2 over msRatio1 in argument order, the same order in
            // which ShapeOf ties the two segments to the image.
            GeoObject* a = Mark(msRatio2);
            GeoObject* b = Mark(msRatio1);
            if (a && b && a->kind == okStraight && b->kind == okStraight)
                DragDilationRatio = GetLengthRatio(*AsStraight(a), *AsStraight(b), ok);
            else
                ok = false;
        } else if (kind == ckDilateByMeasure) {
            double v = 0;
            GeoObject* m = Mark(msRatio1);
            if (m && m->defined && geohooks::MeasuredValue(*m, v)) {
                DragDilationRatio = static_cast<float>(v);
            } else {
                DragDilationRatio = 0;
                question = kRatioMeasureUndefined;
            }
        }
        // An undefined measure has already set the ratio to 0 and chosen its question, so the
        // tests here must not replace it with the one about a zero ratio. Undefined points
        // likewise come before a zero ratio.
        if (question == 0) {
            if (!ok)
                question = kRatioPointsUndefined;
            else if (DragDilationRatio == 0)
                question = kRatioZero;
        }
        PointPosition(Mark(msCentre), TransformCentre);
        break;
    }
    case ttTranslate:
        // The first failing test wins, so one question is asked even when both angle and distance
        // are undefined. The range test in the second branch depends on the numeric order of the
        // kinds from ckTranslateMeasuredPolar to ckTranslateMeasuredBoth.
        if ((kind == ckTranslateMeasuredAngle || kind == ckTranslateMeasuredPolar) && !MeasureDefined(Mark(msAngle1)))
            question = kTranslationAngleUndefined;
        else if (kind >= ckTranslateMeasuredPolar && kind <= ckTranslateMeasuredBoth &&
                 !MeasureDefined(Mark(msDistance)))
            question = kTranslationDistanceUndefined;
        else if ((kind == ckTranslateMeasuredDxDy || kind == kTranslateMeasuredVectorPolar) &&
                 (!MeasureDefined(Mark(msVector1)) || !MeasureDefined(Mark(msVector2))))
            question = kVectorPartUndefined;
        break;
    case ttRotate:
        // TransformAngle is written on success alone; when a point is missing or the angle cannot
        // be formed, it keeps its previous value and the question is raised.
        if (kind == ckRotateByMarkedAngle) {
            RealPoint a, v, c;
            double angle = 0;
            if (PointPosition(Mark(msAngle1), a) && PointPosition(Mark(msAngle2), v) &&
                PointPosition(Mark(msAngle3), c) && AngleBetweenVectors(a, v, c, angle))
                TransformAngle = static_cast<float>(angle);
            else
                question = kAnglePointsUndefined;
        } else if (kind == ckRotateByMeasure && !MeasureDefined(Mark(msAngle1))) {
            question = kRotationMeasureUndefined;
        }
        PointPosition(Mark(msCentre), TransformCentre);
        break;
    default:
        break;
    }
    return question;
}

// The image's parents in cell order (the source first) and its duplicate key.
struct ImageShape {
    uint8_t construction = 0;
    std::vector<GeoObject*> parents;
    DuplicateKey key;
};

// The parent order is part of the stored construction, and the key slots below are filled by
// position from the same list. Changing an order here changes both what an image is tied to and
// which existing images it matches. A missing mark enters the list as nullptr, which the caller
// tests for.
ImageShape ShapeOf(GeoObject* source, uint8_t kind)
{
    ImageShape s;
    // Request 49 differs from ckTranslateMeasuredPolar just in the mark slots its parents come
    // from, so the stored kind is the same and the two find each other's images.
    s.construction = kind == kTranslateMeasuredVectorPolar ? uint8_t(ckTranslateMeasuredPolar) : kind;
    GeoObject* centre = Mark(msCentre);
    switch (kind) {
    case ckReflect: s.parents = {source, Mark(msMirror)}; break;
    case ckDilateFixed:
    case ckRotateFixed: s.parents = {source, centre}; break;
    case ckTranslateFixed:
    case ckTranslateFixedPolar: s.parents = {source}; break;
    case ckTranslateByVector:
    case ckTranslateMeasuredDxDy:
    case kTranslateMeasuredVectorPolar: s.parents = {source, Mark(msVector1), Mark(msVector2)}; break;
    case ckRotateByMarkedAngle:
        s.parents = {source, centre, Mark(msAngle1), Mark(msAngle2), Mark(msAngle3)};
        break;
    case ckDilateByPointRatio:
        s.parents = {source, centre, Mark(msRatio1), Mark(msRatio2), Mark(msRatio3)};
        break;
    case ckDilateBySegmentRatio: s.parents = {source, centre, Mark(msRatio2), Mark(msRatio1)}; break;
    case ckRotateByMeasure: s.parents = {source, centre, Mark(msAngle1)}; break;
    case ckDilateByMeasure: s.parents = {source, centre, Mark(msRatio1)}; break;
    case ckTranslateMeasuredAngle: s.parents = {source, Mark(msAngle1)}; break;
    case ckTranslateMarkedAngle: s.parents = {source, Mark(msAngle1), Mark(msAngle2), Mark(msAngle3)}; break;
    case ckTranslateMeasuredPolar: s.parents = {source, Mark(msAngle1), Mark(msDistance)}; break;
    case ckTranslateMarkedAngleMeasuredDistance:
        s.parents = {source, Mark(msDistance), Mark(msAngle1), Mark(msAngle2), Mark(msAngle3)};
        break;
    default: s.parents = {source, Mark(msDistance)}; break;   // 43..46
    }
    DuplicateKey& k = s.key;
    k.anchor = source;
    k.code = s.construction;
    k.parent1 = source;
    k.parent2 = s.parents.size() > 1 ? s.parents[1] : nullptr;
    switch (kind) {
    case ckDilateFixed:
        k.matchType = mtParameter;
        k.parent3.pattern = PatternOf(DragDilationRatio);
        break;
    case ckRotateFixed:
        k.matchType = mtParameter;
        k.parent3.pattern = PatternOf(TransformAngle);
        break;
    case ckTranslateFixed:
    case ckTranslateFixedPolar:
        // A fixed translation has the source as its sole parent. The anchor already names it, and
        // the two remaining value slots carry both parameters.
        k.parent1 = nullptr;
        k.matchType = mtBothParameters;
        k.parent3.pattern = PatternOf(DuplicateParameter);
        k.parent4.pattern = PatternOf(DuplicateParameter2);
        break;
    case ckTranslateMeasuredAngle:
    case ckTranslateMeasuredDistance:
    case ckTranslateMeasuredDx:
    case ckTranslateMeasuredDy:
    case ckTranslateMeasuredBoth:
        // Here the second slot is the measurement and the third the fixed value. A measured dx
        // with DuplicateParameter 1.0 gives the key (source, measurement, 0x3F800000).
        k.matchType = mtParameter;
        k.parent3.pattern = PatternOf(DuplicateParameter);
        break;
    case ckTranslateMarkedAngle:
        // The angle's points fill slots two to four, which leaves the fixed parameter outside the
        // key's pattern slots; hence a match type of its own.
        k.matchType = mtGlobalParameter;
        k.SetParent3(s.parents[2]);
        k.SetParent4(s.parents[3]);
        break;
    // These kinds are determined by their parents alone. A rotation by a marked angle has five, so
    // slot two is the centre and slots three to five are the angle's points.
    default:
        if (s.parents.size() > 2)
            k.SetParent3(s.parents[2]);
        if (s.parents.size() > 3)
            k.SetParent4(s.parents[3]);
        if (s.parents.size() > 4)
            k.parent5 = s.parents[4];
        break;
    }
    return s;
}

// Stores on the image the fixed values its construction needs besides its parents. It must read
// the same globals as the key in ShapeOf, or a later search would not recognise the image.
void WriteParameters(GeoObject* image, uint8_t kind)
{
    switch (kind) {
    case ckDilateFixed: image->param1.real = DragDilationRatio; break;
    case ckRotateFixed: image->param1.real = TransformAngle; break;
    case ckTranslateFixed:
    case ckTranslateFixedPolar:
        image->param1.real = DuplicateParameter;
        image->param2.real = DuplicateParameter2;
        break;
    case ckTranslateMeasuredAngle:
    case ckTranslateMarkedAngle:
    case ckTranslateMeasuredDistance:
    case ckTranslateMeasuredDx:
    case ckTranslateMeasuredDy:
    case ckTranslateMeasuredBoth: image->param1.real = DuplicateParameter; break;
    default: break;
    }
}

// The kinds that have the centre as second parent in ShapeOf. Their centre maps onto itself, so
// the caller uses it as its own image; a new kind about a centre has to be added in both places.
bool KeepsCentre(uint8_t kind)
{
    switch (kind) {
    case ckDilateFixed:
    case ckRotateFixed:
    case ckRotateByMarkedAngle:
    case ckDilateByPointRatio:
    case ckDilateBySegmentRatio:
    case ckRotateByMeasure:
    case ckDilateByMeasure: return true;
    default: return false;
    }
}

// The record of an image by its source's kind, added to the object list.
GeoObject* NewImageRecord(GeoObject* source, uint8_t construction)
{
    const RealPoint placeholder{30000, 30000};
    GeoObject* image = nullptr;
    switch (source->kind) {
    case okPoint: image = NewPoint(placeholder, tiPoint, construction); break;
    case okStraight:
        image = NewStraight(placeholder, placeholder, static_cast<StraightKind>(AsStraight(source)->straightKind),
                            source->typeId, construction);
        break;
    // The image of an axis is an ordinary line, not another axis.
    case okAxis: image = NewStraight(placeholder, placeholder, strLine, tiLine, construction); break;
    case okCircle: image = NewCircle(placeholder, 0, 0, 0, RECT{}, tiCircle, construction); break;
    case okInterior: image = NewInterior(construction, AsInterior(source)->vertexCount); break;
    case okArc:
    case okArcInterior: {
        // The bounds are squared distances three units inside and outside the radius: 29 * 29 =
        // 841 and 35 * 35 = 1225.
        const float r = 32.0f;
        const int32_t inner = static_cast<int32_t>((r - 3) * (r - 3));
        const int32_t outer = static_cast<int32_t>((r + 3) * (r + 3));
        image = NewArc(RealPoint{30700, 30700}, r, RealPoint{}, RealPoint{}, 0, 0, inner, outer, RECT{}, RECT{},
                       source->typeId, construction, 0);
        break;
    }
    default: break;
    }
    if (image)
        AddObject(image);
    return image;
}

// A new image linked to its parents and drawn; nullptr without memory.
GeoObject* MakeImage(GeoObject* source, const ImageShape& shape, uint8_t kind)
{
    Dravel& d = *CurrentDravel;
    // New records take their style from the drawing's current settings, so the source's look is
    // put there first. BuildTransformedImages saves the settings before its loop and puts them
    // back under this same condition.
    if (!ConstructingIntersection) {
        d.newObjectStyle = source->styleByte;
        d.newLineWeight = source->lineWeight;
    }
    // A label already pending is kept; the primed form of the source's label is made when there is
    // none.
    if (IsLabelEmpty(PendingLabel))
        MakePrimedLabel(source);
    GeoObject* image = NewImageRecord(source, shape.construction);
    if (!image)
        return nullptr;
    WriteParameters(image, kind);
    // The record is already in the object list at this point, so a failed link has to take it out
    // of the list before disposing of it.
    if (!LinkParentCells(image, shape.parents)) {
        RECT area{};
        UnlinkObject(image, area);
        DisposeObject(image, false);
        return nullptr;
    }
    FinishNewObject(image, false);
    return image;
}

void RecordStep(GeoObject* image)
{
    if (auto& f = GetCommandRecordingHooks().recordTransformStep)
        f(image);
}

} // namespace

// The translation range depends on the enum's numeric order, and 49 is named separately because it
// is a request and not a stored kind.
bool IsImageKindOfType(uint8_t kind, uint8_t type)
{
    switch (type) {
    case ttReflect: return kind == ckReflect;
    case ttRotate: return kind == ckRotateFixed || kind == ckRotateByMarkedAngle || kind == ckRotateByMeasure;
    case ttDilate:
        return kind == ckDilateFixed || kind == ckDilateByPointRatio || kind == ckDilateBySegmentRatio ||
               kind == ckDilateByMeasure;
    case ttTranslate:
        return kind == ckTranslateFixed || kind == ckTranslateByVector || kind == kTranslateMeasuredVectorPolar ||
               (kind >= ckTranslateMeasuredAngle && kind <= ckTranslateMeasuredDxDy);
    default: return false;
    }
}

bool BuildTransformedImages(GeoObject* sources, uint8_t type, uint8_t kind, GeoObject*& lastImage)
{
    lastImage = nullptr;
    if (!CurrentDravel || type > ttReflect || !IsImageKindOfType(kind, type))
        return true;
    Dravel& d = *CurrentDravel;
    int16_t commonType = kNoCommonType;
    uint8_t plural = 0;
    const uint8_t savedStyle = d.newObjectStyle;
    const uint8_t savedWeight = d.newLineWeight;

    // Asked before the undo record is made and before any style is changed, so declining can
    // return without cleaning up.
    if (const int32_t question = CheckParameters(type, kind); question != 0 && ConfirmConstruction(question, sources))
        return false;

    int32_t sourceCount = 0;
    for (GeoObject* o = sources; o; o = o->scratchNext)
        ++sourceCount;
    UndoRecord* record = NewUndoRecord(kActions[type].tagged, 2 * sourceCount);
    if (record) {
        record->count = 0;
        record->plural = sourceCount > 1 ? 1 : 0;
        record->commonType = tiGeometric;
    }

    // The sources' chain is read to its end before the images are linked.
    for (GeoObject* source = sources; source; source = source->scratchNext) {
        if (!IsTransformable(source))
            continue;
        MergeCommonType(source, commonType, plural);
        ImageShape shape = ShapeOf(source, kind);
        bool complete = true;
        for (GeoObject* p : shape.parents)
            complete = complete && p != nullptr;
        if (!complete)
            continue;   // a mark is missing: no image can be tied
        GeoObject* image = FindExistingConstruction(shape.key);
        // The outcome is read after the search because the search may set it in the key.
        uint8_t outcome = shape.key.outcome;
        bool selfImage = false;
        if (!image) {
            // Points and mirrors that the transformation leaves in place get no copy: the mirror
            // under a reflection, the centre under a rotation or dilation.
            if ((kind == ckReflect && source == Mark(msMirror)) || (KeepsCentre(kind) && source == Mark(msCentre))) {
                image = source;
                selfImage = true;
            } else if (kind == ckTranslateByVector && source == Mark(msVector1)) {
                // Translating the vector's first point by the vector lands on its second point,
                // which therefore serves as the image. It cannot be null here, being one of the
                // parents tested above. If it is hidden it is shown again, and the outcome notes
                // that so undo can tell it from an untouched object.
                image = Mark(msVector2);
                selfImage = true;
                if (image->hidden && !NewObjectsHidden) {
                    image->hidden = 0;
                    if (image->defined)
                        DrawObject(image);
                    outcome = coReshown;
                }
            }
        }
        // An object that existed before must not be recorded as created.
        if (outcome == coCreated && image)
            outcome = coFound;
        if (!image) {
            image = MakeImage(source, shape, kind);
            if (!image)
                continue;   // no memory for this one: nothing of it is recomputed or recorded
            outcome = coCreated;
        }
        if (record)
            record->tagged()[record->count++] = TaggedEntry{image, outcome};
        if (d.recordingScript && !selfImage)
            RecordStep(image);
    }
    if (!ConstructingIntersection) {
        d.newObjectStyle = savedStyle;
        d.newLineWeight = savedWeight;
    }
    if (!record)
        return true;

    // From the last entry to the first: the first image is selected last, as its source was.
    std::unordered_set<GeoObject*> linked;
    // Several entries can name the same image, and it may be linked just once. With entries A, B,
    // A the walk gives A, B and skips the last; linking A again would clear its link and cut B off
    // the chain.
    GeoObject* tail = nullptr;
    for (int i = record->count - 1; i >= 0; --i) {
        GeoObject* image = record->tagged()[i].object;
        if (!linked.insert(image).second)
            continue;
        image->scratchNext = nullptr;
        if (tail)
            tail->scratchNext = image;
        else
            lastImage = image;
        tail = image;
        if (!ConstructingIntersection && image->defined && !image->hidden && !IsSelected(image))
            AddToSelection(image);
    }
    // The record was opened with a general type; it now gets the common type and plural flag
    // merged from the sources. With undo off it is freed, having served to collect the images.
    if (UndoRecording) {
        record->commonType = commonType;
        record->plural = plural;
        CompactConstructionUndo(record, kActions[type].plain);
    } else {
        FreeUndoRecord(record, false, false);
    }
    return true;
}

void MoveSelectionByTransform(uint8_t type)
{
    if (!CurrentDravel || type > ttReflect)
        return;
    Dravel& d = *CurrentDravel;
    UpdateMainWindow();
    if (type == ttRotate || type == ttDilate)
        PointPosition(Mark(msCentre), TransformCentre);
    const uint8_t savedMode = d.dragMode;
    d.dragMode = type;
    BeginDrag(1);
    // BeginDrag may leave the pointer idle, in which case nothing is moved and there is no drag to
    // end. The saved mode is restored either way.
    if (PointerMode != pmIdle) {
        DragParams.origin = TransformCentre;
        // Mirroring the y axis turns (dx, dy) into (dx, -dy) and an angle into its negative, so
        // both signs must change together. An angle of pi/2 gives cos 0 and sin -1.
        DragParams.translation = RealPoint{TransformVector.dx, -TransformVector.dy};
        DragParams.cos = std::cos(-static_cast<double>(TransformAngle));
        DragParams.sin = std::sin(-static_cast<double>(TransformAngle));
        if (auto& f = GetDragEngineHooks().useOffWorldDC)
            f();
        MoveIndependentObjects();
        RedrawMovingObjects(1);
        EndDrag(1);
    }
    d.dragMode = savedMode;
}

// One drag spans the whole time the keys are held. The steps are total offsets from a down point
// of (0, 0), not increments.
void NudgeSelectionByKeys()
{
    // A nudge that piles up while one runs is part of it.
    static bool running = false;
    TransformCommandHooks& h = GetTransformCommandHooks();
    auto pause = [&](int ms) {
        if (h.pauseDiscardingKeys)
            h.pauseDiscardingKeys(ms);
    };
    auto arrows = [&](int16_t& dx, int16_t& dy) {
        dx = dy = 0;
        if (h.arrowKeys)
            h.arrowKeys(dx, dy);
    };
    if (running || !CurrentDravel)
        return;
    running = true;
    if (ShiftHeld()) {
        Dravel& d = *CurrentDravel;
        DragDownPoint = POINT{0, 0};
        int16_t dx = 0, dy = 0;
        arrows(dx, dy);
        UpdateMainWindow();
        const uint8_t savedMode = d.dragMode;
        d.dragMode = dmTranslate;
        BeginDrag(0);
        // Taken before the first step, so the time spent drawing it counts towards the 500 ms.
        uint32_t deadline = shell::TickCount() + 500;
        if (PointerMode != pmIdle) {
            if (auto& f = GetDragEngineHooks().useOffWorldDC)
                f();
            int32_t x = 0, y = 0;
            for (;;) {
                // The totals are clamped because the step is passed on as 16-bit coordinates,
                // where a larger value would wrap to the opposite side.
                x = std::clamp<int32_t>(x + dx, -32767, 32767);
                y = std::clamp<int32_t>(y + dy, -32767, 32767);
                ApplyDragStep(POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)});
                RedrawMovingObjects(1);
                const uint32_t now = shell::TickCount();
                pause(deadline > now ? static_cast<int>(deadline - now) : 0);
                // Starts the next period before the next step is drawn: if that takes 30 ms, the
                // pause lasts the remaining 70, and if it takes over 100 ms there is no wait.
                deadline = shell::TickCount() + 100;
                arrows(dx, dy);
                // Tested after the step, so a short tap still moves the selection once.
                if (!ShiftHeld() || (dx == 0 && dy == 0))
                    break;
            }
            EndDrag(0);
        }
        d.dragMode = savedMode;
    }
    pause(0);
    running = false;
}

void TransformSelection(uint8_t type, bool shift)
{
    if (!CurrentDravel || type > ttReflect)
        return;
    SelectionChanged = 1;
    TransformCommandHooks& h = GetTransformCommandHooks();
    uint8_t kind = ckReflect;
    bool confirmed = true;
    switch (type) {
    // A dialog service that is not set counts as a cancel. Reflection has no dialog and goes on
    // with the preset kind.
    case ttTranslate: confirmed = h.runTranslateDialog && h.runTranslateDialog(kind); break;
    case ttRotate: confirmed = h.runRotateDialog && h.runRotateDialog(kind); break;
    case ttDilate: confirmed = h.runDilateDialog && h.runDilateDialog(kind); break;
    default: break;
    }
    if (!confirmed)
        return;
    if (!shift) {
        UpdateMainWindow();
        GeoObject* images = nullptr;
        BuildTransformedImages(SelectionAsChain(true), type, kind, images);
        return;
    }
    bool identity = false;
    switch (type) {
    case ttTranslate: identity = TransformVector.dx == 0 && TransformVector.dy == 0; break;
    case ttRotate: identity = TransformAngle == 0; break;
    // Ratio 1 changes nothing, and ratio 0 would collapse the selection onto the centre, so
    // neither starts a drag. A reflection has no such case and is passed on.
    case ttDilate: identity = DragDilationRatio == 0 || DragDilationRatio == 1; break;
    default: break;
    }
    if (!identity)
        MoveSelectionByTransform(type);
}

} // namespace vistrel
