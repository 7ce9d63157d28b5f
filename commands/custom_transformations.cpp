/*
 * Keeps the drawing's list of custom transformations: each definition is an ordered run of steps
 * copied from a chain of images, and applying it repeats those steps on the selection. Definitions
 * live in a linked list headed by CurrentDravel->customTransforms, and their steps point straight
 * at drawing objects, so UnmarkDeletedObject must drop a definition before an object it uses is
 * freed. Applying works by loading each step into the same global parameters and marks that the
 * ordinary transform commands use, then restoring them. For files, GetTransformationsRecordSize
 * supplies the count that WriteTransformationsRecord needs, and the reader accepts a little-endian
 * and a big-endian layout.
 */
#include "commands/custom_transformations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "commands/marks.h"
#include "commands/transform_commands.h"
#include "geometry/drag_engine.h"
#include "geometry/find_construction.h"
#include "geometry/transform_geometry.h"
#include "model/drawing_file_format.h"
#include "model/file_stream.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/old_file_layouts.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/number_format.h"
#include "render/object_names.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(CustomTransformHooks, GetCustomTransformHooks)

namespace {

// Eleven slot numbers of 4 bytes, five single bytes and two 4-byte parameters: 44 + 5 + 8 = 57.
constexpr int32_t kStepBytes = 57;          // a step in record 2005
constexpr int32_t kHeadBytes = 43;          // next, size, name, count
constexpr int32_t kOldStepBytes = 56;       // a step in record 2006
// The older block has 4 bytes that are skipped, a 34-byte name field and a 2-byte count before its
// steps: 4 + 34 + 2 = 40.
constexpr int32_t kOldStepsStart = 40;
constexpr int32_t kMissingTitle = 1628;
constexpr int32_t kInvalidCentreTitle = 1624;
constexpr int32_t kUndoneWord = 1088;
constexpr int32_t kDeletedWord = 1089;
constexpr int32_t kDraggedAwayWord = 1090;
constexpr int16_t kNotImagesError = 27;
constexpr int16_t kTooComplexError = 28;
constexpr int32_t kStepTemplates = 4200;

// The mark slots by image kind (the parents after the source, in cell order).
struct SlotRow {
    uint8_t kind;
    // Short rows are padded with zeros by the initialiser, and a zero could pass for a slot
    // number, so a reader has to stop at -1. The longest row has four slots and still needs its
    // fifth entry for the end mark.
    int8_t slots[5];   // -1 ends the row
};
// The order inside a row matters, since NewDefinitionFromImages pairs the first slot with parent
// 2, the next with parent 3 and so on. The segment ratio row therefore lists msRatio2 before
// msRatio1. This table also decides what counts as a transformation: a kind without a row is
// refused everywhere here.
constexpr SlotRow kSlotRows[] = {
    {ckReflect, {msMirror, -1}},
    {ckDilateFixed, {msCentre, -1}},
    {ckTranslateFixed, {-1}},
    {ckRotateFixed, {msCentre, -1}},
    {ckTranslateByVector, {msVector1, msVector2, -1}},
    {ckRotateByMarkedAngle, {msCentre, msAngle1, msAngle2, msAngle3, -1}},
    {ckDilateByPointRatio, {msCentre, msRatio1, msRatio2, msRatio3, -1}},
    {ckDilateBySegmentRatio, {msCentre, msRatio2, msRatio1, -1}},
    {ckRotateByMeasure, {msCentre, msAngle1, -1}},
    {ckDilateByMeasure, {msCentre, msRatio1, -1}},
    {ckTranslateMeasuredAngle, {msAngle1, -1}},
    {ckTranslateMarkedAngle, {msAngle1, msAngle2, msAngle3, -1}},
    {ckTranslateMeasuredPolar, {msAngle1, msDistance, -1}},
    {ckTranslateMarkedAngleMeasuredDistance, {msDistance, msAngle1, msAngle2, msAngle3, -1}},
    {ckTranslateMeasuredDistance, {msDistance, -1}},
    {ckTranslateMeasuredDx, {msDistance, -1}},
    {ckTranslateMeasuredDy, {msDistance, -1}},
    {ckTranslateMeasuredBoth, {msDistance, -1}},
    {ckTranslateFixedPolar, {-1}},
    {ckTranslateMeasuredDxDy, {msVector1, msVector2, -1}},
};

// Gives nullptr for a kind that is no transformation, which IsTransformationKind relies on. A row
// holding just -1 is still found, so a fixed translation counts although it uses no slot.
const SlotRow* RowOf(uint8_t kind)
{
    for (const SlotRow& r : kSlotRows)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

// The sentence of a step by image kind (string 4200 + t - 1).
struct TemplateRow {
    uint8_t kind;
    int8_t t;
};
// Numbers here start at 1 so that 0 can mean "no sentence" in TransformationStepText. For example,
// ckReflect has 18 and so takes string 4200 + 18 - 1 = 4217.
constexpr TemplateRow kTemplates[] = {
    {ckRotateByMeasure, 1}, {ckDilateByMeasure, 2}, {ckTranslateMeasuredAngle, 3},
    {ckTranslateMarkedAngle, 4}, {ckTranslateMeasuredPolar, 5}, {ckTranslateMarkedAngleMeasuredDistance, 6},
    {ckTranslateMeasuredDistance, 7}, {ckTranslateMeasuredDx, 8}, {ckTranslateMeasuredDy, 9},
    {ckTranslateMeasuredBoth, 10}, {ckTranslateFixedPolar, 11}, {ckTranslateMeasuredDxDy, 12},
    {ckDilateFixed, 13}, {ckDilateByPointRatio, 14}, {ckDilateBySegmentRatio, 15}, {ckTranslateFixed, 16},
    {ckRotateFixed, 17}, {ckReflect, 18}, {ckTranslateByVector, 19}, {ckRotateByMarkedAngle, 20},
};

// What a slot must hold for a kind that uses it: a point, a straight object
// (or axis), or a measurement of the right dimension.
bool FitsSlot(uint8_t kind, int slot, const GeoObject* o)
{
    if (!o)
        return false;
    switch (slot) {
    case msCentre: return o->kind == okPoint;
    case msMirror: return o->kind == okStraight || o->kind == okAxis;
    case msDistance: return IsDistanceMeasure(o);
    case msAngle1:
        // The same slot serves two uses: these three kinds take a measured angle from it, while
        // the marked-angle kinds take the first of three points.
        if (kind == ckRotateByMeasure || kind == ckTranslateMeasuredAngle || kind == ckTranslateMeasuredPolar)
            return IsAngleMeasure(o);
        return o->kind == okPoint;
    case msAngle2:
    case msAngle3: return o->kind == okPoint;
    case msVector1:
    case msVector2:
        if (kind == ckTranslateByVector)
            return o->kind == okPoint;
        return IsDistanceMeasure(o) || IsAngleMeasure(o);
    case msRatio1:
        // The measured ratio is settled here; the other kinds fall through because msRatio1 and
        // msRatio2 then follow one rule, two segments for a segment ratio and points for a point
        // ratio.
        if (kind == ckDilateByMeasure)
            return IsRatioMeasure(o);
        [[fallthrough]];
    case msRatio2:
        if (kind == ckDilateBySegmentRatio)
            return o->kind == okStraight;
        return o->kind == okPoint;
    case msRatio3: return o->kind == okPoint;
    default: return false;
    }
}

// A step read from a file is sound when every slot its kind uses holds an
// object of the right kind; the slots it does not use are emptied.
bool SoundStep(TransformationStep& step)
{
    if (!IsTransformationKind(step.constructionKind))
        return false;
    for (int slot = 0; slot < kMarkSlotCount; ++slot) {
        if (!StepUsesSlot(step.constructionKind, slot))
            step.objects[slot] = nullptr;
        else if (!FitsSlot(step.constructionKind, slot, step.objects[slot]))
            return false;
    }
    return true;
}

// Visits empty slots not at all, but an object that fills several slots or steps is passed once
// for each, so the callback must tolerate repeats.
void ForEachDefinitionObject(const CustomTransformation& t, const std::function<void(GeoObject*)>& f)
{
    for (int s = 0; s < t.stepCount; ++s)
        for (GeoObject* o : t.steps()[s].objects)
            if (o)
                f(o);
}

// Compares pointers without reading through obj.
bool UsesObject(const CustomTransformation& t, const GeoObject* obj)
{
    bool uses = false;
    ForEachDefinitionObject(t, [&](GeoObject* o) { uses = uses || o == obj; });
    return uses;
}

// In the file being written: in the drawing and numbered by the writer.
bool InFile(const GeoObject* o) { return o->deletedTag == 0 && o->fileNumber > 0; }

// One object that is not in the file makes the whole definition unsaveable, since a step could not
// be rebuilt without it. The size and the write routine both apply this test, and must keep
// agreeing on it.
bool Saveable(const CustomTransformation& t)
{
    bool ok = true;
    ForEachDefinitionObject(t, [&](GeoObject* o) { ok = ok && InFile(o); });
    return ok;
}

// Big-endian numbers of record 2006.
int16_t BigI16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }
// The bytes are widened to unsigned before shifting, because shifting a top byte of 128 or more by
// 24 would not fit a signed int.
int32_t BigI32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}
int32_t LittleI32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A name read from a file: at most 32 bytes, never ending inside a character.
void StoreName(CustomTransformation& t, std::string name)
{
    const size_t end = name.find('\0');
    if (end != std::string::npos)
        name.resize(end);
    // The cut must come before the copy below: it holds the text to 32 bytes, and a double-byte
    // character straddling that limit is dropped whole. A name starting with a zero byte ends up
    // empty, which both parsers treat as a damaged definition.
    CutGbkText(name, 32);
    std::memset(t.name, 0, sizeof t.name);
    std::memcpy(t.name, name.data(), name.size());
}

// The objects of a step from their file numbers; false for a number that
// names no object read.
bool ResolveStep(TransformationStep& step, const int32_t (&numbers)[kMarkSlotCount], const PointerArrayView& objects)
{
    for (int slot = 0; slot < kMarkSlotCount; ++slot) {
        // The empty-slot number has to be tested before the lookup, so that an empty slot is told
        // apart from a number that finds no object, which fails the whole step.
        if (numbers[slot] == kNoObjectNumber) {
            step.objects[slot] = nullptr;
            continue;
        }
        GeoObject* o = objects.At(numbers[slot]);
        if (!o)
            return false;
        step.objects[slot] = o;
    }
    return SoundStep(step);
}

// Parses one definition's block (the bytes its size field frames).
CustomTransformation* ParseNative(const uint8_t* block, int32_t size, const PointerArrayView& objects, bool& memory)
{
    // Starts true so that a nullptr result means a damaged block; it turns false just when the
    // allocation fails. ReadTransformationsRecord skips the first case and stops at the second.
    memory = true;
    // The block must hold the head and a whole number of steps, at least one. With two steps size
    // is 43 + 2 * 57 = 157, and (157 - 43) / 57 gives 2 back; a size of 160 leaves a remainder of
    // 3 and is refused.
    if (size < kHeadBytes + kStepBytes || (size - kHeadBytes) % kStepBytes != 0)
        return nullptr;
    const int32_t n = (size - kHeadBytes) / kStepBytes;
    if (n > kMaxTransformationSteps)
        return nullptr;
    ByteReader r(std::span<const uint8_t>(block, static_cast<size_t>(size)));
    r.I32();                                  // the next pointer of the program that wrote it
    // The block repeats its own size and step count, and both must match what the outer size field
    // implied before memory is taken.
    if (r.I32() != size)
        return nullptr;
    char name[33];
    r.FixedText(name, sizeof name);
    if (r.I16() != n || !r.Ok())
        return nullptr;
    CustomTransformation* t = NewCustomTransformation(static_cast<int16_t>(n));
    if (!t) {
        memory = false;
        return nullptr;
    }
    StoreName(*t, name);
    bool ok = t->name[0] != 0;
    // The reads must follow the order in which WriteTransformationsRecord puts the fields out,
    // since the reader just moves forward. The loop ends at the first bad step.
    for (int s = 0; s < n && ok; ++s) {
        TransformationStep& step = t->steps()[s];
        int32_t numbers[kMarkSlotCount];
        for (int32_t& v : numbers)
            v = r.I32();
        step.constructionKind = r.U8();
        step.style = r.U8();
        step.lineWeight = r.U8();
        // Flags are brought to 0 or 1, whatever nonzero byte the file holds.
        step.hidden = r.U8() ? 1 : 0;
        step.labelShown = r.U8() ? 1 : 0;
        step.param1.number = r.I32();
        step.param2.number = r.I32();
        ok = r.Ok() && ResolveStep(step, numbers, objects);
    }
    // The definition is not in the list yet, so freeing it here is enough; no link or mark refers
    // to it.
    if (!ok) {
        FreeMemory(t);
        return nullptr;
    }
    return t;
}

// Reads the big-endian layout by fixed offsets instead of a running reader. Its nullptr and memory
// results mean the same as those of ParseNative.
CustomTransformation* ParseSwapped(const uint8_t* block, int32_t size, const PointerArrayView& objects, bool& memory)
{
    memory = true;
    // This minimum of 96 bytes also guarantees that the count at offset 38 can be read.
    if (size < kOldStepsStart + kOldStepBytes)
        return nullptr;
    const int16_t n = BigI16(block + 38);
    // Bytes beyond the last step are tolerated here, unlike in ParseNative: two steps need 40 + 2
    // * 56 = 152, and a larger block passes.
    if (n < 1 || n > kMaxTransformationSteps || size < kOldStepsStart + kOldStepBytes * n)
        return nullptr;
    CustomTransformation* t = NewCustomTransformation(n);
    if (!t) {
        memory = false;
        return nullptr;
    }
    // The name is a string of the other platform, in its character set.
    char name[33];
    ReadMacString(std::span<const uint8_t>(block + 4, 34), 32, name, sizeof name);
    StoreName(*t, name);
    bool ok = t->name[0] != 0;
    for (int s = 0; s < n && ok; ++s) {
        const uint8_t* p = block + kOldStepsStart + kOldStepBytes * s;
        TransformationStep& step = t->steps()[s];
        int32_t numbers[kMarkSlotCount];
        for (int slot = 0; slot < kMarkSlotCount; ++slot)
            numbers[slot] = BigI32(p + 4 * slot);
        // The eleven slot numbers fill bytes 0 to 43 of the step, so the parameter begins at 44.
        step.param1.number = BigI32(p + 44);
        step.param2.number = 0;   // this layout has none
        step.constructionKind = p[48];
        step.style = p[51];
        step.lineWeight = p[53];
        step.hidden = p[54] ? 1 : 0;
        step.labelShown = p[55] ? 1 : 0;
        ok = ResolveStep(step, numbers, objects);
    }
    if (!ok) {
        FreeMemory(t);
        return nullptr;
    }
    return t;
}

// A measurement is named by its measure name, any other object by its label. The label length is
// bounded by its field, so text without a terminator does not run on. An empty slot gives an empty
// string.
std::string SlotName(GeoObject* o)
{
    std::string s;
    if (!o)
        return s;
    if (o->kind == okText && AsText(o)->isMeasurement)
        GetMeasureName(false, o, s);
    else
        s.assign(o->label.text, strnlen(o->label.text, sizeof o->label.text));
    return s;
}

std::string Distance(float pixels)
{
    std::string s;
    const UnitSettings& u = CurrentDravel->units;
    FormatMeasure(DistanceToUnits(u.distanceUnit, pixels), s, true, true);
    return s;
}

std::string Angle(double radians)
{
    std::string s;
    FormatMeasure(AngleToUnits(CurrentDravel->units.angleUnit, radians, true), s, false, true);
    return s;
}

// Numbers 0 to 10 name the objects in the mark slots; 11 to 17 show the step's parameters as
// distances, angles or a percentage. Reads the units of CurrentDravel, so the caller must have
// checked that one exists, as TransformationStepText does.
std::string PlaceholderText(const TransformationStep& step, int n)
{
    const float p1 = step.param1.real, p2 = step.param2.real;
    if (n <= 10)
        return SlotName(step.objects[n]);
    switch (n) {
    case 11:
    case 16: return Distance(p1);
    case 17: return Distance(p2);
    case 12: return Angle(p1);
    // The two parameters are taken as the legs of a vector: 3 and 4 show as the distance for 5
    // pixels. Number 14 gives the direction of the same vector.
    case 13: return Distance(static_cast<float>(std::hypot(double(p1), double(p2))));
    case 14: {
        double a = 0;
        AngleBetweenVectors(RealPoint{p1, p2}, RealPoint{0, 0}, RealPoint{1, 0}, a);
        return Angle(a);
    }
    // The ratio is shown as a percentage, so 0.5 becomes 50.
    case 15: return FormatReal(CurrentDravel->units.calcPrecision, static_cast<long double>(p1) * 100);
    default: return {};
    }
}

void SaveMarks(std::array<GeoObject*, kMarkSlotCount>& saved) { saved = CurrentDravel->marks; }

} // namespace

// Definitions -------------------------------------------------------------------------

bool IsTransformationKind(uint8_t kind) { return RowOf(kind) != nullptr; }

// False both for a slot the kind leaves unused and for a kind that is no transformation, so
// callers needing the difference must test IsTransformationKind first.
bool StepUsesSlot(uint8_t kind, int slot)
{
    const SlotRow* row = RowOf(kind);
    if (!row)
        return false;
    for (int8_t s : row->slots) {
        if (s < 0)
            break;
        if (s == slot)
            return true;
    }
    return false;
}

// The default covers all the translation kinds, but also any unknown kind, so the caller must pass
// a kind that is known to be a transformation.
uint8_t TransformTypeOfKind(uint8_t kind)
{
    switch (kind) {
    case ckReflect: return ttReflect;
    case ckDilateFixed:
    case ckDilateByPointRatio:
    case ckDilateBySegmentRatio:
    case ckDilateByMeasure: return ttDilate;
    case ckRotateFixed:
    case ckRotateByMarkedAngle:
    case ckRotateByMeasure: return ttRotate;
    default: return ttTranslate;
    }
}

// Delivers the images from the first one after the source to the last, without the source itself.
// For P, its image Q and Q's image R, the walk from R collects R and Q, meets P, and reverses them
// to Q, R. On failure the list is left empty.
bool FindTransformChain(GeoObject* a, GeoObject* b, std::vector<GeoObject*>& images)
{
    images.clear();
    if (!a || !b || a == b)
        return false;
    // Parents are older than their images, so a walk towards the sources ends;
    // the bound only guards a damaged graph.
    auto walk = [&](GeoObject* end, GeoObject* start) {
        images.clear();
        GeoObject* o = end;
        for (int guard = 0; o && IsTransformationKind(o->construction) && guard < 100000; ++guard) {
            images.push_back(o);
            // Parent 1 of an image is the object it was made from; the later parents are the
            // mirror, centre, angle and the like.
            o = GetNthParent(o, 1);
            if (o == start) {
                std::reverse(images.begin(), images.end());
                return true;
            }
        }
        images.clear();
        return false;
    };
    // Tries b as the image of a, then a as the image of b, so the two objects may be given in
    // either order.
    return walk(b, a) || walk(a, b);
}

// The caller owns the result and must link it into the list or free it. nullptr stands for an
// empty chain, too many images or no memory; DefineTransformationCommand rules out the first two
// beforehand.
CustomTransformation* NewDefinitionFromImages(const std::vector<GeoObject*>& images)
{
    if (images.empty() || images.size() > static_cast<size_t>(kMaxTransformationSteps))
        return nullptr;
    CustomTransformation* t = NewCustomTransformation(static_cast<int16_t>(images.size()));
    if (!t)
        return nullptr;
    for (size_t i = 0; i < images.size(); ++i) {
        GeoObject* image = images[i];
        TransformationStep& step = t->steps()[i];
        step = TransformationStep{};
        step.constructionKind = image->construction;
        if (const SlotRow* row = RowOf(image->construction)) {
            // Parent 1 is the source, which changes with each use, so the fixed givens start at
            // parent 2. For ckRotateByMeasure parent 2 goes to msCentre and parent 3 to msAngle1.
            int parent = 2;
            for (int8_t s : row->slots) {
                if (s < 0)
                    break;
                step.objects[s] = GetNthParent(image, parent++);
            }
        }
        step.style = image->styleByte;
        // Points and interiors record weight 0 instead of their own field.
        step.lineWeight = image->kind == okPoint || image->kind == okInterior ? 0 : image->lineWeight;
        step.hidden = image->hidden;
        step.labelShown = image->labelShown;
        step.param1 = image->param1;
        step.param2 = image->param2;
    }
    return t;
}

// The result starts with the step number and stays just that when the kind has no sentence or no
// drawing is current.
std::string TransformationStepText(const TransformationStep& step, int number)
{
    int t = 0;
    for (const TemplateRow& row : kTemplates)
        if (row.kind == step.constructionKind)
            t = row.t;
    std::string text = std::to_string(number);
    if (t == 0 || !CurrentDravel)
        return text;
    const std::string sentence = ResString(kStepTemplates + t - 1);
    // One pass over the sentence: "^17" is one placeholder, not "^1" and a 7.
    for (size_t i = 0; i < sentence.size();) {
        if (sentence[i] == '^' && i + 1 < sentence.size() && std::isdigit(static_cast<unsigned char>(sentence[i + 1]))) {
            int n = sentence[i + 1] - '0';
            size_t used = 2;
            if (i + 2 < sentence.size() && std::isdigit(static_cast<unsigned char>(sentence[i + 2]))) {
                const int two = n * 10 + (sentence[i + 2] - '0');
                // A second digit is taken when the pair is at most 17, the highest placeholder.
                // "^12" is thus number 12, while "^18" is read as number 1 followed by a plain 8.
                if (two <= 17) {
                    n = two;
                    used = 3;
                }
            }
            text += PlaceholderText(step, n);
            i += used;
            continue;
        }
        // Copies a whole character at a time: the second byte of a GBK character can equal '^',
        // and a bytewise scan would take it for a placeholder.
        const size_t len = GbkCharLength(sentence, i);
        text.append(sentence, i, len);
        i += len;
    }
    return text;
}

// Counts from 0 at the head of the list. nullptr for a negative index, one past the end or no
// current drawing, so callers can pass an index unchecked.
CustomTransformation* CustomTransformationAt(int index)
{
    if (!CurrentDravel || index < 0)
        return nullptr;
    CustomTransformation* t = CurrentDravel->customTransforms;
    for (int i = 0; t && i < index; ++i)
        t = t->next;
    return t;
}

int CustomTransformationCount()
{
    int n = 0;
    for (CustomTransformation* t = CurrentDravel ? CurrentDravel->customTransforms : nullptr; t; t = t->next)
        ++n;
    return n;
}

void RebuildTransformMenu()
{
    if (auto& f = GetCustomTransformHooks().rebuildTransformMenu)
        f();
}

// Commands ---------------------------------------------------------------------------

void DefineTransformationCommand(GeoObject* a, GeoObject* b)
{
    if (!CurrentDravel)
        return;
    std::vector<GeoObject*> images;
    if (!FindTransformChain(a, b, images)) {
        ShowErrorMessage(kNotImagesError);
        return;
    }
    if (images.size() > static_cast<size_t>(kMaxTransformationSteps)) {
        ShowNumberedError(kTooComplexError, kMaxTransformationSteps);
        return;
    }
    CustomTransformation* t = NewDefinitionFromImages(images);
    if (!t) {
        services::Beep();
        return;
    }
    auto& dialog = GetCustomTransformHooks().runDefineDialog;
    // The dialog is expected to fill in the name of the definition it is given. Until it is
    // linked, the definition belongs to this function, so a declined dialog, a missing hook or an
    // empty name all free it.
    if (!dialog || !dialog(t) || t->name[0] == 0) {
        FreeMemory(t);
        return;
    }
    // A new definition goes to the front and gets index 0, moving the others up by one;
    // definitions read from a file go to the end. The flags and the menu are refreshed after
    // linking, so that they take it in.
    t->next = CurrentDravel->customTransforms;
    CurrentDravel->customTransforms = t;
    RefreshMarkedFlags();
    RebuildTransformMenu();
    MarkDocumentModified();
}

void ApplyCustomTransformation(int index)
{
    CustomTransformation* t = CustomTransformationAt(index);
    if (!t) {
        services::Beep();
        return;
    }
    int missingStep = 0, missingSlot = 0;
    // Checked before any global is changed, so this return has nothing to restore.
    if (GeoObject* missing = FindMissingTransformObject(*t, missingStep, missingSlot)) {
        ReportMissingTransformObject(t, missing);
        return;
    }
    Dravel& d = *CurrentDravel;
    // From here to the restoring block at the end, the globals are borrowed. A return added in
    // between would leave the user's marks, styles and parameters overwritten by those of a step.
    const float angle = TransformAngle, ratio = DragDilationRatio;
    const TranslationVector vector = TransformVector;
    const float parameter = DuplicateParameter, parameter2 = DuplicateParameter2;
    const uint8_t forceLabels = ForceLabelsShown, hidden = NewObjectsHidden;
    const uint8_t style = d.newObjectStyle, weight = d.newLineWeight;
    std::array<GeoObject*, kMarkSlotCount> marks;
    SaveMarks(marks);
    // Each image shows its label exactly when the recorded one did, whatever
    // the preferences say: the new-object preferences are overridden meanwhile.
    ServiceHooks& services = GetServiceHooks();
    using PreferencesSource = std::function<NewObjectPreferences()>;
    // Keeps a copy of the present source, both for the replacement to call and for putting back
    // afterwards.
    const PreferencesSource preferences = static_cast<const PreferencesSource&>(services.newObjectPreferences);
    uint8_t labelShown = 0;
    // The replacement holds references to two locals, so the old source must be back in place
    // before this function returns. As labelShown is read at each call, setting it once per step
    // is enough.
    services.newObjectPreferences = [&preferences, &labelShown] {
        NewObjectPreferences p = preferences ? preferences() : NewObjectPreferences{};
        p.autoShowPointLabels = p.autoShowStraightLabels = p.autoShowCircleLabels = labelShown;
        return p;
    };
    ConstructingIntersection = 1;

    GeoObject* chain = SelectionAsChain(true);
    int ran = 0;
    for (int s = 0; s < t->stepCount && chain; ++s) {
        const TransformationStep& step = t->steps()[s];
        // The single recorded number is put into all three globals, so no case by kind is needed
        // here.
        TransformAngle = DragDilationRatio = DuplicateParameter = step.param1.real;
        DuplicateParameter2 = step.param2.real;
        labelShown = step.labelShown;
        ForceLabelsShown = step.labelShown;
        NewObjectsHidden = step.hidden;
        d.newLineWeight = step.lineWeight;
        d.newObjectStyle = step.style;
        // Empty slots are copied too, which clears marks left by the user or by the previous step.
        for (int slot = 0; slot < kMarkSlotCount; ++slot)
            d.marks[slot] = step.objects[slot];
        GeoObject* images = nullptr;
        BuildTransformedImages(chain, TransformTypeOfKind(step.constructionKind), step.constructionKind, images);
        // The images of one step are the sources of the next. When a step yields none, the loop
        // ends, ran stays below stepCount unless it was the last step, and nothing gets selected.
        chain = images;
        ++ran;
    }
    NewObjectsHidden = 0;
    ConstructingIntersection = 0;
    if (ran == t->stepCount)
        for (GeoObject* o = chain; o; o = o->scratchNext)
            if (o->defined && !o->hidden && !IsSelected(o))
                AddToSelection(o);

    services.newObjectPreferences = preferences;
    TransformAngle = angle;
    DragDilationRatio = ratio;
    TransformVector = vector;
    DuplicateParameter = parameter;
    DuplicateParameter2 = parameter2;
    ForceLabelsShown = forceLabels;
    NewObjectsHidden = hidden;
    d.newObjectStyle = style;
    d.newLineWeight = weight;
    d.marks = marks;
    // Must follow the restoring of the marks, so that the flags are refreshed from the user's
    // marks and not from those of the last step.
    RefreshMarkedFlags();
    SelectionChanged = 1;
}

void DeleteTransformationCommand()
{
    auto& dialog = GetCustomTransformHooks().runDeleteDialog;
    if (!CurrentDravel || !dialog)
        return;
    const int index = dialog();
    // Walks a pointer to the link instead of the node, so the head and a later definition are
    // unlinked in the same way. An index past the end stops at a null link and changes nothing.
    CustomTransformation** link = &CurrentDravel->customTransforms;
    for (int i = 0; *link && i < index; ++i)
        link = &(*link)->next;
    if (index < 0 || !*link)
        return;
    CustomTransformation* t = *link;
    *link = t->next;
    FreeMemory(t);
    // The definition's objects may still be marked or used by another definition, so the flags are
    // worked out anew after the unlinking.
    RefreshMarkedFlags();
    RebuildTransformMenu();
    MarkDocumentModified();
}

// Missing objects -----------------------------------------------------------------------

GeoObject* FindMissingTransformObject(const CustomTransformation& definition, int& step, int& slot)
{
    // Searches from the last step back, and within a step from slot 0 up. If steps 1 and 3 both
    // lack an object, the one of step 3 is reported.
    for (int s = definition.stepCount - 1; s >= 0; --s)
        for (int k = 0; k < kMarkSlotCount; ++k) {
            GeoObject* o = definition.steps()[s].objects[k];
            if (o && (o->deletedTag != 0 || !o->defined)) {
                step = s;
                slot = k;
                return o;
            }
        }
    return nullptr;
}

// With a definition the message names it; without one it names the current drag mode and uses the
// title for an invalid centre.
void ReportMissingTransformObject(const CustomTransformation* definition, GeoObject* object)
{
    if (!object)
        return;
    // Tag 1 means undone and tag 2 deleted; any other value is worded as dragged away, which suits
    // an object that still exists but is undefined.
    const int32_t how = object->deletedTag == 1 ? kUndoneWord : object->deletedTag == 2 ? kDeletedWord : kDraggedAwayWord;
    std::string third;
    if (definition)
        third.assign(definition->name, strnlen(definition->name, sizeof definition->name));
    else
        third = ResString(kDragModeNameBase + (CurrentDravel ? CurrentDravel->dragMode : 0));
    SetMessageParams(GetObjectLabel(object), how, nullptr, third);
    const int32_t title = definition ? kMissingTitle : kInvalidCentreTitle;
    if (auto& f = GetDragEngineHooks().showMessageBlinkingObject)
        f(static_cast<int16_t>(title), nullptr);
    else
        MessageDialog(nullptr, title, title + 1, static_cast<uint16_t>(mbOk | MessageIcon(3)), 0, 0);
}

// Removes each reference that the marks and the definitions hold to obj. A definition that uses it
// is deleted whole, since its steps could not run without it.
void UnmarkDeletedObject(GeoObject* obj)
{
    if (!obj)
        return;
    obj->isMarked = 0;
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    for (GeoObject*& slot : d->marks)
        if (slot == obj)
            slot = nullptr;
    bool deleted = false;
    CustomTransformation** link = &d->customTransforms;
    // After a removal the link already points to the next definition and must not advance, or that
    // one would be skipped.
    while (CustomTransformation* t = *link) {
        if (!UsesObject(*t, obj)) {
            link = &t->next;
            continue;
        }
        // Has to run before the free, because the steps that list these objects go with the
        // definition. It may clear a flag still needed elsewhere, which the loops below set again.
        ForEachDefinitionObject(*t, [](GeoObject* o) { o->isMarked = 0; });
        *link = t->next;
        FreeMemory(t);
        deleted = true;
    }
    // Without a deleted definition just the flag of obj has changed, so neither the other flags
    // nor the menu need work.
    if (!deleted)
        return;
    // Only the objects still referenced are visited: while a drawing is
    // cleared, its object list already holds freed records.
    for (GeoObject* o : d->marks)
        if (o)
            o->isMarked = 1;
    for (CustomTransformation* t = d->customTransforms; t; t = t->next)
        ForEachDefinitionObject(*t, [](GeoObject* o) { o->isMarked = 1; });
    RebuildTransformMenu();
}

// Frees the definitions but leaves the isMarked flags and the menu as they are. The next pointer
// is read before each free, and the head is emptied so that no later walk meets freed memory.
void FreeCustomTransformations()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    for (CustomTransformation* t = d->customTransforms; t;) {
        CustomTransformation* next = t->next;
        FreeMemory(t);
        t = next;
    }
    d->customTransforms = nullptr;
}

// The file record ---------------------------------------------------------------------

int32_t GetTransformationsRecordSize(int16_t& count)
{
    count = 0;
    int32_t size = 2;
    // The limit keeps the count within the signed 16-bit field of the record.
    for (CustomTransformation* t = CurrentDravel ? CurrentDravel->customTransforms : nullptr; t; t = t->next)
        if (Saveable(*t) && count < INT16_MAX) {
            ++count;
            size += kHeadBytes + kStepBytes * t->stepCount + 4;
        }
    return count == 0 ? 0 : size;
}

// Expects the count from GetTransformationsRecordSize with the list and file numbers unchanged
// since; the count is written first, so fewer saveable definitions would leave it too high.
bool WriteTransformationsRecord(int16_t count, FileStream& stream)
{
    std::vector<uint8_t> body;
    ByteWriter w(body);
    w.I16(count);
    int16_t written = 0;
    for (CustomTransformation* t = CurrentDravel ? CurrentDravel->customTransforms : nullptr; t && written < count;
         t = t->next) {
        if (!Saveable(*t))
            continue;
        const int32_t size = kHeadBytes + kStepBytes * t->stepCount;
        // The size goes out twice: first as the frame that lets a reader skip the block, then
        // inside the block, where ParseNative compares the two.
        w.I32(size);
        w.I32(0);   // the next pointer, meaningless in a file
        w.I32(size);
        char name[33] = {};
        std::memcpy(name, t->name, 32);
        w.Bytes(name, sizeof name);
        w.I16(t->stepCount);
        for (int s = 0; s < t->stepCount; ++s) {
            const TransformationStep& step = t->steps()[s];
            for (GeoObject* o : step.objects)
                w.I32(o ? o->fileNumber : kNoObjectNumber);
            w.U8(step.constructionKind);
            w.U8(step.style);
            w.U8(step.lineWeight);
            w.U8(step.hidden);
            w.U8(step.labelShown);
            // Parameters are stored through their number member as 32-bit words, though the
            // commands read them through real; ParseNative puts them back the same way.
            w.I32(step.param1.number);
            w.I32(step.param2.number);
        }
        ++written;
    }
    // The whole record is built in memory and written in one call, so a single look at the stream
    // status covers it.
    stream.Write(body.data(), body.size());
    return stream.status == stOk;
}

// False means the record was cut short or memory ran out; definitions read up to then stay in the
// list. A definition that is merely damaged is skipped and does not make the result false.
bool ReadTransformationsRecord(const uint8_t* body, int32_t length, const PointerArrayView& objects, bool swap)
{
    if (!CurrentDravel || !body || length < 2)
        return false;
    const int16_t count = swap ? BigI16(body) : static_cast<int16_t>(body[0] | body[1] << 8);
    if (count < 0)
        return false;
    // Appended at the end of the list, so that it keeps the file's order.
    CustomTransformation** tail = &CurrentDravel->customTransforms;
    while (*tail)
        tail = &(*tail)->next;
    int32_t pos = 2;
    bool sound = true;
    for (int16_t i = 0; i < count; ++i) {
        if (length - pos < 4) {
            sound = false;
            break;
        }
        const int32_t size = swap ? BigI32(body + pos) : LittleI32(body + pos);
        pos += 4;
        // Comparing with the bytes left, instead of adding size to pos, avoids an overflow for a
        // huge size.
        if (size < 0 || size > length - pos) {
            sound = false;
            break;
        }
        bool memory = true;
        CustomTransformation* t = swap ? ParseSwapped(body + pos, size, objects, memory)
                                       : ParseNative(body + pos, size, objects, memory);
        // Moves on before the result is looked at, so that a skipped definition still leaves pos
        // at the next size field.
        pos += size;
        if (!memory) {
            sound = false;
            break;
        }
        if (!t)
            continue;   // a damaged definition is left out; the next one is framed by its size
        t->next = nullptr;
        *tail = t;
        tail = &t->next;
    }
    // Done after a broken-off read as well, because some definitions may already have been added.
    RebuildTransformMenu();
    RefreshMarkedFlags();
    return sound;
}

} // namespace vistrel
