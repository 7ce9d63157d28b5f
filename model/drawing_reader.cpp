#include "model/drawing_reader.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_file_format.h"
#include "model/drawing_file_hooks.h"
#include "model/edit_commands.h"
#include "model/geometry_hooks.h"
#include "model/extension_records.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/list_walk_hints.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/object_record_io.h"
#include "model/old_file_layouts.h"
#include "model/payload_records.h"
#include "model/record_reader.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/result_codes.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_hooks.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

constexpr int32_t cmDisplayShowAllHidden = 307;

void StepBusyCursorWhenDue()
{
    if (static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0)
        StepBusyCursor();
}

int16_t I16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int32_t I32At(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

bool IsPlaceholderKind(uint8_t kind) { return kind == okReserved6 || kind == okReserved9 || kind > okPointLocus; }

// Stored values that other code indexes by are kept in their ranges.
void SanitizeStoredDravel(Dravel& d)
{
    if (d.tool > tkNone)
        d.tool = tkTranslateArrow;
    if (d.straightKind > strSegment)
        d.straightKind = strSegment;
    for (LabelClass& c : d.labelClasses)
        c.prefix[sizeof c.prefix - 1] = 0;
}

// Files before version 10 kept neither label classes, equation forms nor
// units: a drawing read from one takes those of a new drawing.
void UseNewDrawingSettings(Dravel& d)
{
    render::ResetLabelClasses(d.labelClasses);
    d.coordinatesForm = efRectangular;
    d.lineEquationForm = efSlopeIntercept;
    d.circleEquationForm = efCircleCentreRadius;
    d.units = services::GetNewObjectPreferences().units;
}

bool ReadFileHeaderRest(DravelFileHeader& header, const RecordReadContext& ctx)
{
    uint8_t rest[kFileHeaderRestLength];
    if (!ReadFileRecord(rfFileHeader, rest, sizeof rest))
        return false;
    DecodeFileHeaderRest(std::span<const uint8_t, kFileHeaderRestLength>(rest), header);
    if (header.headerLength > 0) {
        // A longer header of a later version is skipped.
        if (header.headerLength < FileRecordPosition() || header.headerLength > ctx.streamSize)
            return false;
        SeekFileRecord(header.headerLength);
    }
    return true;
}

// The kinds whose label AfterReading measures once the record's label is in
// place: their constructors need not measure the label they start with.
bool LabelMeasuredAfterReading(uint8_t kind)
{
    return kind != okText && kind != okTable && kind != okCurveLocus && kind != okPointLocus;
}

// Objects made while the reader reads a record leave their label unmeasured.
class DeferredLabelMeasuring {
public:
    DeferredLabelMeasuring() : previous_(render::LabelMeasuringDeferred) { render::LabelMeasuringDeferred = 1; }
    ~DeferredLabelMeasuring() { render::LabelMeasuringDeferred = previous_; }
    DeferredLabelMeasuring(const DeferredLabelMeasuring&) = delete;
    DeferredLabelMeasuring& operator=(const DeferredLabelMeasuring&) = delete;

private:
    uint8_t previous_;
};

bool ReadObjectRecordDeferringLabels(FileStream& stream, const RecordReadContext& ctx, ObjectRecordHeader& rh,
                                     GeoObject*& obj, int16_t& code)
{
    bool ok;
    {
        DeferredLabelMeasuring deferred;
        ok = ReadObjectRecord(stream, ctx, rh, obj, code);
    }
    // The other kinds keep what their constructors measured, as ever.
    if (ok && obj && obj->labelUnmeasured && !LabelMeasuredAfterReading(obj->kind))
        render::MeasureLabel(obj);
    return ok;
}

void AfterReading(GeoObject* obj, const RecordReadContext& ctx, int16_t& result, bool& failed)
{
    auto& hooks = GetDrawingFileHooks();
    auto measureLabel = [&] {
        // A label that is not shown is measured when it is first needed:
        // a large drawing holds thousands of them, each a text of its own.
        if (!obj->labelShown && obj->kind != okButton)
            obj->labelUnmeasured = 1;
        else
            render::MeasureLabel(obj);
    };
    switch (obj->kind) {
    case okText:
        if (AsText(obj)->isMeasurement) {
            if (ctx.version < 10 && hooks.rebuildMeasurementName)
                hooks.rebuildMeasurementName(obj);
            if (AsMeasurement(obj)->measureKind == mkCalculation && hooks.compileCalculation &&
                !hooks.compileCalculation(obj)) {
                result = rcDamaged;
                failed = true;
                return;
            }
            services::UpdateMeasurementValue(obj, 1, 1);
        }
        render::MeasureCaption(obj, true);
        break;
    case okPoint:
        if (ctx.version < 12 && obj->construction == ckPointOnStraight)
            geometry::UpdateObjectScreenGeometry(obj);
        measureLabel();
        break;
    case okStraight:
        if (ctx.version < 12 && AsStraight(obj)->straightKind == strLine && obj->construction != ckFree) {
            geometry::RecomputeObject(obj);
            geometry::UpdateObjectScreenGeometry(obj);
        }
        render::UpdateLineLabelAnchors(obj);
        measureLabel();
        break;
    case okTable:
        services::LayoutTable(obj);
        break;
    case okInterior:
        UpdateInteriorBounds(AsInterior(obj));
        measureLabel();
        break;
    case okButton: {
        measureLabel();
        int16_t icon = hooks.buttonIconWidth ? hooks.buttonIconWidth() : 0;
        obj->bounds.right = static_cast<int16_t>(obj->bounds.left + obj->labelWidth + 6 + icon);
        int16_t h = std::max<int16_t>(static_cast<int16_t>(obj->labelHeight + 5), static_cast<int16_t>(icon - 1));
        obj->bounds.bottom = static_cast<int16_t>(obj->bounds.top + h + (obj->lineWeight == lwThick ? 1 : 0));
        break;
    }
    case okAxis:
        obj->param2.pointer = CurrentDravel->coordSystem;
        obj->param1.number = obj->construction == ckAxisY ? 0 : 1;
        render::UpdateLineLabelAnchors(obj);
        measureLabel();
        break;
    case okCurveLocus:
    case okPointLocus:
        geometry::RecomputeObject(obj);
        geometry::UpdateObjectScreenGeometry(obj);
        break;
    default:
        measureLabel();
        break;
    }
}

void UnlinkFromObjectList(GeoObject* obj)
{
    if (obj->prev == ListHeadMark || obj->prev == nullptr) {
        if (CurrentDravel->objects == obj)
            CurrentDravel->objects = obj->next;
    } else {
        obj->prev->next = obj->next;
    }
    if (obj->next)
        obj->next->prev = obj->prev;
    obj->prev = obj->next = nullptr;
}

// Deleting without undo and without redrawing, dependants first.
void DeleteChainWithDependants(GeoObject* chain)
{
    GeoObject* all = CollectWithDependants(chain);
    std::vector<GeoObject*> objects;
    for (GeoObject* o = all; o; o = o->scratchNext)
        objects.push_back(o);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GeoObject* o = *it;
        if (IsSelected(o))
            RemoveFromSelection(o);
        if (CurrentDravel->pendingButton == o)
            CurrentDravel->pendingButton = nullptr;
        UnlinkFromObjectList(o);
        UnregisterFromParents(o);
        DisposeObject(o, false);
    }
}

// Takes away an Animate button's entries that name an object that goes, as
// the reader leaves out the entries a save left without their objects.
void DropEntriesNaming(ActionButton* b, const std::unordered_set<const GeoObject*>& going)
{
    StoredAnimationEntry* e = ButtonEntries(b);
    const int16_t count = b->entryCount;
    int16_t kept = 0;
    for (int16_t i = 0; i < count; ++i)
        if (!going.count(e[i].point) && !going.count(e[i].path))
            e[kept++] = e[i];
    if (kept == count)
        return;
    // The kept bytes of the record follow the entries.
    if (b->tailLength > 0)
        std::memmove(static_cast<void*>(e + kept), static_cast<const void*>(e + count),
                     static_cast<size_t>(b->tailLength));
    b->entryCount = kept;
    if (b->buttonType == abAnimate)
        b->count = kept;
    b->recordSize -= kStoredAnimationEntryLength * (count - kept);
}

// What goes with the unknown objects can be named outside the chains that
// the deletion follows: by an Animate button's entries, by an axis as its
// coordinate system, and, for a record read with parents but without a
// construction, in its parents' dependants, which the deletion leaves to
// constructed objects. None of it may name a freed object.
void ForgetObjectsThatGo(GeoObject* all)
{
    std::unordered_set<const GeoObject*> going;
    for (GeoObject* o = all; o; o = o->scratchNext)
        going.insert(o);
    Dravel& d = *CurrentDravel;
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (going.count(o))
            continue;
        if (o->kind == okButton)
            DropEntriesNaming(AsButton(o), going);
        else if (o->kind == okAxis && going.count(static_cast<const GeoObject*>(o->param2.pointer)))
            o->param2.pointer = nullptr;
    }
    for (GeoObject* o = all; o; o = o->scratchNext)
        if (o->construction == ckFree && o->parentChain != 0)
            UnregisterFromParents(o);
    if (going.count(d.lastSelected))
        d.lastSelected = nullptr;
}

} // namespace

void RecordLoadedObjectUndo(GeoObject* obj)
{
    uint8_t action;
    switch (obj->construction) {
    case ckFree:
        action = obj->kind == okText ? uaWrite : uaDraw;
        break;
    case ckReflect:
        action = uaDrawReflected;
        break;
    case ckDilateFixed:
        action = uaConstructDilated;
        break;
    case ckTranslateFixed:
        action = uaConstructTranslated;
        break;
    case ckRotateFixed:
    case ckRotateByMarkedAngle:
        action = uaConstructRotated;
        break;
    case ckMeasurement:
        action = uaWrite;
        break;
    case ckCoordSysByUnitPoint:
    case ckCoordSysByCircle:
    case ckAxisY:
    case ckUnitPoint:
    case ckCoordSysByMeasure:
    case ckCoordSysBySegment:
        return;
    case ckAxisX: {
        auto& hooks = GetDrawingFileHooks();
        if (hooks.recordCoordSystemUndo)
            hooks.recordCoordSystemUndo(obj);
        return;
    }
    default:
        action = uaConstruct;
        break;
    }
    undo::PushObjectUndo(obj, action);
}

void RehideLoadedObjects()
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        if (o->hidden) {
            o->hidden = 0;
            o->scratchNext = nullptr;
            AppendToChain(head, tail, o);
        }
    }
    auto& hooks = GetDrawingFileHooks();
    if (hooks.hideObjects) {
        hooks.hideObjects(head);
    } else {
        for (GeoObject* o = head; o; o = o->scratchNext)
            o->hidden = 1;
    }
}

int16_t DropPlaceholderObjects(GeoObject* placeholder)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    bool kind6 = false, kind9 = false, kind16 = false;
    for (GeoObject* o = placeholder; o; o = o->next) {
        if (!IsPlaceholderKind(o->kind))
            continue;
        kind6 |= o->kind == okReserved6;
        kind9 |= o->kind == okReserved9;
        kind16 |= o->kind > okPointLocus;
        if (IsSelected(o))
            RemoveFromSelection(o);
        o->scratchNext = nullptr;
        AppendToChain(head, tail, o);
    }
    int16_t code = rcDroppedUnknown;
    if (kind9 && !kind6 && !kind16)
        code = rcDroppedMacObjects;
    else if (kind6 && !kind9 && !kind16)
        code = rcDroppedKind6;
    if (!head)
        return code;
    // Everything made from an unknown object goes with it: nothing it was
    // made of is left to rebuild it. Deleted as the user deletes, without a
    // redraw; the record that keeps the objects is cleared below.
    GeoObject* all = CollectWithDependants(head);
    // What goes is freed with the record below: none of it may stay selected
    // or named.
    for (GeoObject* o = all; o; o = o->scratchNext)
        if (IsSelected(o))
            RemoveFromSelection(o);
    ForgetObjectsThatGo(all);
    RECT untouched = kEmptyArea;
    const uint8_t recording = UndoRecording;
    UndoRecording = 1;
    DeleteObjectsWithDependants(all, kTagUserDelete, &untouched, true);
    UndoRecording = recording;
    if (head->deletedTag != kTagUserDelete)
        DeleteChainWithDependants(head);   // no memory for the record
    // The deletion cannot be undone.
    ClearUndoList();
    ClearRedoList();
    return code;
}

bool ReadDravelFile(FileStream& stream, Dravel& dravel, uint8_t withHistory, uint8_t markModified, int16_t& result)
{
    auto& hooks = GetDrawingFileHooks();
    result = rcDamaged;
    // The objects go into the current drawing, which the caller has made the
    // new window's drawing.
    if (CurrentDravel != &dravel)
        return false;
    BeginBusyCursor();
    PointerArray* numberMap = nullptr;
    std::vector<ChildTail> childTails;
    bool begun = false;
    // The object being read until it is in the drawing; the drawing frees
    // the rest when its window closes.
    GeoObject* unread = nullptr;
    const uint64_t failuresBefore = AllocationFailureCount();
    auto read = [&]() -> bool {
        // The magic, the object count and the versions.
        uint8_t start[8];
        stream.Read(start, 4);
        if (stream.status != stOk)
            return false;
        DravelFileHeader header;
        bool magic = std::memcmp(start, kDravelFileMagic, 4) == 0;
        if (magic) {
            stream.Read(start, 8);
            header.objectCount = I32At(start);
            header.version = I16At(start + 4);
            header.version2 = I16At(start + 6);
        } else {
            header.objectCount = I32At(start);
            stream.Read(start, 2);
            header.version = I16At(start);
            header.version2 = header.version;
        }
        if (stream.status != stOk)
            return false;
        RecordReadContext ctx;
        ctx.childTails = &childTails;
        if (header.version > 255) {
            ctx.foreign = 1;
            ReverseBytes(&header.version, 2);
            ReverseBytes(&header.objectCount, 4);
            header.version2 = header.version;
        }
        ctx.version = header.version;
        ctx.version2 = header.version2;
        ctx.direct = !ctx.foreign && header.version >= 10 && header.version2 <= 12;
        ctx.layout = OldFileLayoutOf(ctx.foreign, header.version);
        ctx.streamSize = stream.GetSize();

        int16_t begin = BeginFileRecords(stream, ctx.foreign, header.version);
        begun = true;
        if (begin != 0) {
            result = begin;
            return false;
        }
        if (header.objectCount > MaxFileObjects) {
            result = rcTooManyObjects;
            return false;
        }
        if (header.objectCount < 0)
            return false;
        if (IsMemoryShortFor(header.objectCount + 1, false, 16)) {
            result = rcOutOfMemory;
            return false;
        }
        numberMap = NewPointerArray(header.objectCount + 1);
        if (!numberMap) {
            result = rcOutOfMemory;
            return false;
        }
        ctx.numberMap.entries = numberMap->items();
        ctx.numberMap.count = 0;
        childTails.resize(static_cast<size_t>(header.objectCount) + 1);

        if (!ReadFileHeaderRest(header, ctx))
            return false;
        if (!magic && hooks.setWindowSize)
            hooks.setWindowSize(header.windowWidth, header.windowHeight);
        ReadDravelStoredBlock(header.dravelBytes, dravel);
        if (header.version < 10)
            UseNewDrawingSettings(dravel);
        SanitizeStoredDravel(dravel);
        LabelClassBlock storedClasses = dravel.labelClasses;

        bool anyHidden = false;
        // Pictures are what the links update looks for; a drawing without one
        // need not be walked again for them.
        bool anyPicture = dravel.objects != nullptr;
        GeoObject* placeholder = nullptr;
        for (int32_t i = 1; i <= header.objectCount; ++i) {
            // The clock is asked every few dozen objects: reading one takes
            // far less than a step of the busy cursor.
            if ((i & 31) == 1)
                StepBusyCursorWhenDue();
            int32_t p = FileRecordPosition();
            ObjectRecordHeader rh;
            GeoObject* obj = nullptr;
            int16_t code = rcDamaged;
            if (!ReadObjectRecordDeferringLabels(stream, ctx, rh, obj, code)) {
                result = code;
                return false;
            }
            unread = obj;
            if (!obj) {
                if (rh.kind == kEndRecordKind && rh.refCount - 1 == header.objectCount - i)
                    break; // the objects are complete
                result = rh.kind == kEndRecordKind ? rcDamaged : rcOutOfMemory;
                return false;
            }
            if (IsPlaceholderKind(obj->kind))
                placeholder = obj;
            ApplyRecordHeader(obj, rh, ctx);
            // A calculation's program is a reference in memory; what the file
            // holds there is no pointer. It is compiled again below.
            if (IsCalculation(obj))
                obj->param1.pointer = nullptr;
            if (rh.recordLength > 0) {
                // Payload bytes this reader does not know are skipped; a record
                // shorter than what was read is damaged.
                int64_t next = static_cast<int64_t>(p) + rh.recordLength - 2 * static_cast<int64_t>(rh.refCount);
                if (next < FileRecordPosition() || next > ctx.streamSize)
                    return false;
                SeekFileRecord(static_cast<int32_t>(next));
            }
            obj->parentChain = 0;
            if (rh.refCount == 0) {
                obj->construction = ckFree;
            } else {
                int16_t linkCode = rcDamaged;
                if (!ReadParentNumbers(stream, ctx, rh.refCount, obj, linkCode)) {
                    result = linkCode;
                    return false;
                }
            }
            if (hooks.constructionIsSound && !hooks.constructionIsSound(obj))
                return false;
            bool failed = false;
            AddObject(obj);
            unread = nullptr;
            numberMap->items()[i] = obj;
            ctx.numberMap.count = i;
            AfterReading(obj, ctx, result, failed);
            if (failed)
                return false;
            if (withHistory)
                RecordLoadedObjectUndo(obj);
            anyHidden |= obj->hidden != 0;
            anyPicture |= obj->kind == okPicture;
        }

        // The list holds the objects read, the last first: the next walk over
        // it (the save, the font names below) asks for them ahead in that order.
        {
            std::vector<GeoObject*> order;
            order.reserve(static_cast<size_t>(ctx.numberMap.count));
            for (int32_t i = ctx.numberMap.count; i >= 1; --i)
                order.push_back(numberMap->items()[i]);
            RememberListOrder(dravel, std::move(order));
        }

        if (header.version > 10)
            dravel.labelClasses = storedClasses;
        else if (header.version < 9)
            render::ResetLabelClasses(dravel.labelClasses);

        if (hooks.setToolVariant) {
            hooks.setToolVariant(4, 3 - dravel.straightKind);
            hooks.setToolVariant(1, dravel.dragMode + 1);
        }
        if (hooks.selectTool)
            hooks.selectTool(dravel.tool);

        dravel.anyHidden = anyHidden;
        if (withHistory && anyHidden)
            RehideLoadedObjects();

        int16_t ext = ReadExtensionRecords(stream, ctx.numberMap, ctx.foreign);
        if (ext != 0) {
            result = ext;
            return false;
        }
        shell::EnableMenuCommand(cmDisplayShowAllHidden, anyHidden);

        int16_t result2 = 0;
        if (placeholder) {
            result2 = DropPlaceholderObjects(placeholder);
            markModified = 1;
        }

        WindowHandle window = shell::DocumentWindowOfPane(dravel.paneHandle);
        uint8_t* flags = window ? shell::DocFlags(window) : nullptr;
        if (markModified) {
            if (flags)
                *flags = dfUntitled | dfModified;
            shell::EnableMenuCommand(cmSave, true);
        } else if (withHistory) {
            if (flags)
                *flags = 0;
            shell::EnableMenuCommand(cmSave, false);
        }
        shell::EnableMenuCommand(cmSaveAs, true);
        if (hooks.updateDravelMenus)
            hooks.updateDravelMenus();

        int16_t w = 0, h = 0;
        if (hooks.paneClientSize)
            hooks.paneClientSize(w, h);
        dravel.visibleRect.left = header.scrollX;
        dravel.visibleRect.top = header.scrollY;
        dravel.visibleRect.right = static_cast<int16_t>(header.scrollX + w);
        dravel.visibleRect.bottom = static_cast<int16_t>(header.scrollY + h);
        if (hooks.resetOffWorld)
            hooks.resetOffWorld();
        if (anyPicture && hooks.updateLinksOnOpen)
            hooks.updateLinksOnOpen();
        result = rcOk;

        // A button that was the only selected object runs at the next idle step.
        if (dravel.selection && !dravel.selection->selNext && dravel.selection->kind == okButton) {
            ActionButton* b = AsButton(dravel.selection);
            b->outerSeries = dravel.pendingButton;
            b->outerPosition = dravel.pendingButtonStep;
            b->unasked = 1;
            dravel.pendingButton = b;
        }
        if (placeholder)
            result = result2;
        return result == rcOk || result == rcDroppedMacObjects || result == rcDroppedUnknown;
    };
    bool ok = false;
    try {
        ok = read();
    } catch (const std::bad_alloc&) {
        // A container of the reader or of a service it calls ran out of memory.
        ok = false;
    }
    if (unread) {
        DisposeUnreadObject(unread);
        unread = nullptr;
    }
    // Whatever gave up for want of memory, the user hears that memory was
    // short, not that the file is damaged; and a drawing read with a part
    // missing (a locus without samples, a text without its value) is not
    // the drawing of the file.
    if (AllocationFailureCount() != failuresBefore) {
        ok = false;
        result = rcOutOfMemory;
    }
    FreePointerArray(numberMap);
    if (begun)
        EndFileRecords();
    EndBusyCursor();
    return ok;
}

bool OpenDravelFileByName(const char* name, int16_t& result)
{
    result = rcDamaged;
    if (!CurrentDravel)
        return false;
    try {
        auto stream = OpenFileStream(name, smOpenRead, kDrawingFileBuffer, 1);
        if (stream->status != stOk) {
            result = stream->status;
            return false;
        }
        return ReadDravelFile(*stream, *CurrentDravel, 0, 0, result);
    } catch (const std::bad_alloc&) {
        result = rcOutOfMemory;
        return false;
    }
}

} // namespace vistrel
