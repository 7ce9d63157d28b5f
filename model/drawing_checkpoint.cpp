#include "model/drawing_checkpoint.h"

#include <algorithm>
#include <new>

#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"

namespace vistrel {

namespace {

// The checkpoints being held, innermost first (operations may nest through
// the message loops that motions and dialogs run).
DrawingCheckpoint* ActiveCheckpoints = nullptr;

uint8_t* DocFlagsOf(const Dravel& d)
{
    WindowHandle window = shell::DocumentWindowOfPane(d.paneHandle);
    return window ? shell::DocFlags(window) : nullptr;
}

// The menus follow at the next refresh when there is no memory for them now.
void RefreshUndoRedoItems()
{
    if (auto& f = GetUndoServiceHooks().updateUndoRedoEnable)
        try {
            f();
        } catch (const std::bad_alloc&) {
        }
}

} // namespace

DrawingCheckpoint::~DrawingCheckpoint() { Commit(); }

bool DrawingCheckpoint::Take(Dravel& d, bool holdRedo)
{
    Commit();
    try {
        size_t n = 0, selected = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            ++n;
        for (GeoObject* o = d.selection; o; o = o->selNext)
            ++selected;
        objects_.reserve(n);
        present_.reserve(n);
        selection_.reserve(selected);
    } catch (const std::bad_alloc&) {
        objects_ = {};
        present_ = {};
        selection_ = {};
        return false;
    }
    for (GeoObject* o = d.objects; o; o = o->next) {
        objects_.push_back(ObjectFlags{o, o->hidden, o->labelShown});
        present_.push_back(o);
    }
    std::sort(present_.begin(), present_.end());
    for (GeoObject* o = d.selection; o; o = o->selNext)
        selection_.push_back(o);

    dravel_ = &d;
    history_ = !holdRedo;
    objectSerial_ = LatestRecordSerial();
    undoSerial_ = LatestUndoRecordSerial();
    undoList_ = d.undoList;
    redoList_ = d.redoList;
    recordingStartUndo_ = d.recordingStartUndo;
    labelClasses_ = d.labelClasses;
    oleObjectCounter_ = d.oleObjectCounter;
    coordSystem_ = d.coordSystem;
    pendingButton_ = d.pendingButton;
    pendingButtonStep_ = d.pendingButtonStep;
    lastSelected_ = d.lastSelected;
    marks_ = d.marks;
    anyHidden_ = d.anyHidden;
    uint8_t* flags = DocFlagsOf(d);
    hasDocFlags_ = flags != nullptr;
    docFlags_ = flags ? *flags : 0;
    hasScriptState_ = false;
    if (d.recordingScript)
        if (auto& f = GetUndoServiceHooks().recordingState)
            hasScriptState_ = f(d.recordingScript, scriptState_);
    undoRecording_ = UndoRecording;

    // A push during the operation would free the redo list for good.
    if (holdRedo && d.redoList) {
        heldRedo_ = d.redoList;
        heldRedo_->older = nullptr;
        d.redoList = nullptr;
        if (d.undoList)
            d.undoList->newer = nullptr;
    }
    nextActive_ = ActiveCheckpoints;
    ActiveCheckpoints = this;
    return true;
}

void DrawingCheckpoint::Commit()
{
    if (!dravel_) {
        Release();
        return;
    }
    if (heldRedo_) {
        Dravel& d = *dravel_;
        // Nothing was done to the history: the redo list is still good.
        if (d.undoList == undoList_ && !d.redoList)
            GiveBackHeldRedo();
        else
            FreeHeldRedo();
    }
    Release();
}

void DrawingCheckpoint::Release()
{
    for (DrawingCheckpoint** p = &ActiveCheckpoints; *p; p = &(*p)->nextActive_)
        if (*p == this) {
            *p = nextActive_;
            break;
        }
    nextActive_ = nullptr;
    dravel_ = nullptr;
    heldRedo_ = nullptr;
    objects_.clear();
    present_.clear();
    selection_.clear();
}

void DrawingCheckpoint::ForgetDrawing(const Dravel& d)
{
    for (DrawingCheckpoint* c = ActiveCheckpoints; c; c = c->nextActive_)
        if (c->dravel_ == &d) {
            c->FreeHeldRedo();
            c->dravel_ = nullptr;
        }
}

bool DrawingCheckpoint::WasPresent(const GeoObject* obj) const
{
    return std::binary_search(present_.begin(), present_.end(), obj);
}

void DrawingCheckpoint::GiveBackHeldRedo()
{
    if (!heldRedo_ || !dravel_)
        return;
    Dravel& d = *dravel_;
    d.redoList = heldRedo_;
    heldRedo_->older = d.undoList;
    if (d.undoList)
        d.undoList->newer = heldRedo_;
    heldRedo_ = nullptr;
    RefreshUndoRedoItems();
}

void DrawingCheckpoint::FreeHeldRedo()
{
    if (!heldRedo_ || !dravel_)
        return;
    Dravel* previous = CurrentDravel;
    if (previous != dravel_)
        SelectCurrentDravel(dravel_);
    for (UndoRecord* r = heldRedo_; r;) {
        UndoRecord* newer = r->newer;
        FreeUndoRecord(r, true, true);
        r = newer;
    }
    heldRedo_ = nullptr;
    if (previous != dravel_)
        SelectCurrentDravel(previous);
}

void DrawingCheckpoint::TakeBackRecords()
{
    Dravel& d = *dravel_;
    // The records pushed since Take lie above the one that was newest then.
    // When that one is gone (the operation undid or cleared the history)
    // there is nothing to take back from the records.
    bool above = undoList_ == nullptr;
    for (UndoRecord* r = d.undoList; r && !above; r = r->older)
        above = r == undoList_;
    if (!above)
        return;
    for (UndoRecord* r = d.undoList; r && r != undoList_;) {
        UndoRecord* older = r->older;
        if (IsMoveAction(r->action)) {
            SwapMoveSnapshots(r);
        } else if (r->action == uaDelete) {
            RECT area = kEmptyArea;
            UndoDelete(r, area);
        }
        // Objects made by the operation go below; their records keep nothing.
        FreeUndoRecord(r, false, false);
        r = older;
    }
    d.undoList = undoList_;
    if (undoList_)
        undoList_->newer = nullptr;
    // A record that was pushed freed the redo list; the held one comes back below.
    if (d.redoList)
        for (UndoRecord* r = d.redoList; r;) {
            UndoRecord* newer = r->newer;
            FreeUndoRecord(r, true, true);
            r = newer;
        }
    d.redoList = nullptr;
}

void DrawingCheckpoint::ReplayHistory()
{
    Dravel& d = *dravel_;
    auto onUndoList = [&](const UndoRecord* wanted) {
        for (UndoRecord* r = d.undoList; r; r = r->older)
            if (r == wanted)
                return true;
        return false;
    };
    auto onRedoList = [&](const UndoRecord* wanted) {
        for (UndoRecord* r = d.redoList; r; r = r->newer)
            if (r == wanted)
                return true;
        return false;
    };
    // Each step moves one record, so the count of records bounds the replay.
    int bound = 0;
    for (UndoRecord* r = d.undoList; r; r = r->older)
        ++bound;
    for (UndoRecord* r = d.redoList; r; r = r->newer)
        ++bound;
    // Undone records lie on the redo list up to the one that was newest.
    if (undoList_ && onRedoList(undoList_)) {
        while (d.undoList != undoList_ && d.redoList && bound-- > 0)
            RedoSteps(true);
    } else if (d.undoList != undoList_ && (!undoList_ || onUndoList(undoList_))) {
        // Redone records lie on the undo list above it.
        while (d.undoList != undoList_ && d.undoList && bound-- > 0)
            UndoSteps(true);
    }
}

void DrawingCheckpoint::RemoveNewObjects()
{
    Dravel& d = *dravel_;
    Script* stepping = undohooks::SteppingScript();
    auto& clearReference = GetUndoEngineHooks().clearMatchReference;
    // Newest first: an object's dependants are newer than it and go before it.
    for (GeoObject* o = d.objects; o;) {
        GeoObject* next = o->next;
        if (WasPresent(o)) {
            o = next;
            continue;
        }
        // An object of the drawing that the operation made depend on this one
        // becomes free again rather than keep a parent that is gone.
        GeoObject* held = nullptr;
        ForEachInChain(o->childChain, [&](GeoObject* child) {
            if (!held && WasPresent(child))
                held = child;
        });
        while (held) {
            FreeLinkChain(DetachChild(held, o).parentChain);
            RemoveDependent(o, held);
            held = nullptr;
            ForEachInChain(o->childChain, [&](GeoObject* child) {
                if (!held && WasPresent(child))
                    held = child;
            });
        }
        if (o->prev == ListHeadMark || o->prev == nullptr)
            d.objects = o->next;
        else
            o->prev->next = o->next;
        if (o->next)
            o->next->prev = o->prev;
        o->prev = o->next = nullptr;
        for (GeoObject*& m : d.marks)
            if (m == o)
                m = nullptr;
        if (stepping && clearReference)
            clearReference(stepping, o, false);
        UnregisterFromParents(o);
        DisposeObject(o, false);
        o = next;
    }
}

void DrawingCheckpoint::Restore()
{
    if (!dravel_) {
        Release();
        return;
    }
    Dravel& d = *dravel_;
    Dravel* previous = CurrentDravel;
    if (previous != &d)
        SelectCurrentDravel(&d);
    UndoRecording = 0;

    // The selection is rebuilt at the end, without drawing its marks: the
    // caller repaints the window. (Undoing a record selects what it restores.)
    auto dropSelection = [&] {
        for (GeoObject* o = d.selection; o;) {
            GeoObject* next = o->selNext;
            o->selPrev = o->selNext = nullptr;
            o = next;
        }
        d.selection = nullptr;
    };
    dropSelection();
    if (history_) {
        // The objects that come and go with the records are theirs.
        UndoRecording = undoRecording_;
        ReplayHistory();
        UndoRecording = 0;
    } else {
        TakeBackRecords();
    }
    dropSelection();
    FreeLooseUndoRecordsAfter(undoSerial_);
    if (!history_) {
        RemoveNewObjects();
        FreeLooseRecordsAfter(objectSerial_);
    }

    // The objects of the drawing in their order of before, when they are all
    // there again (a deleted object that came back went to the head).
    size_t count = 0;
    bool same = true;
    for (GeoObject* o = d.objects; o && same; o = o->next) {
        ++count;
        same = WasPresent(o);
    }
    if (same && count == objects_.size()) {
        GeoObject* prev = ListHeadMark;
        d.objects = objects_.empty() ? nullptr : objects_.front().object;
        for (size_t i = 0; i < objects_.size(); ++i) {
            GeoObject* o = objects_[i].object;
            o->prev = prev;
            o->next = i + 1 < objects_.size() ? objects_[i + 1].object : nullptr;
            prev = o;
        }
    }

    // In the drawing again or still: their flags, and the selection.
    const bool allThere = same && count == objects_.size();
    // Otherwise the objects in the drawing are told by a fresh stamp (the
    // idle step marks them again).
    const int16_t here = allThere ? 0 : NextStamp();
    if (!allThere)
        for (GeoObject* o = d.objects; o; o = o->next)
            o->stamp = here;
    auto inDrawing = [&](const GeoObject* o) { return o && (allThere ? WasPresent(o) : o->stamp == here); };
    for (const ObjectFlags& f : objects_)
        if (inDrawing(f.object)) {
            f.object->hidden = f.hidden;
            f.object->labelShown = f.labelShown;
            f.object->selPrev = f.object->selNext = nullptr;
        }
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
        GeoObject* o = *it;
        if (!inDrawing(o))
            continue;
        o->selPrev = ListHeadMark;
        o->selNext = d.selection;
        if (d.selection)
            d.selection->selPrev = o;
        d.selection = o;
    }

    auto keep = [&](GeoObject* o) { return inDrawing(o) ? o : nullptr; };
    d.labelClasses = labelClasses_;
    d.oleObjectCounter = oleObjectCounter_;
    d.coordSystem = keep(coordSystem_);
    d.pendingButton = keep(pendingButton_);
    d.pendingButtonStep = pendingButtonStep_;
    d.lastSelected = keep(lastSelected_);
    for (int i = 0; i < kMarkSlotCount; ++i)
        d.marks[static_cast<size_t>(i)] = keep(marks_[static_cast<size_t>(i)]);
    d.anyHidden = anyHidden_;
    d.moveList = nullptr;
    if (!history_)
        d.recordingStartUndo = recordingStartUndo_;   // a record pushed since is gone
    if (hasDocFlags_)
        if (uint8_t* flags = DocFlagsOf(d))
            *flags = docFlags_;
    if (hasScriptState_ && d.recordingScript)
        if (auto& f = GetUndoEngineHooks().setRecordedState)
            f(d.recordingScript, scriptState_, false);
    UndoRecording = undoRecording_;
    // The held redo list goes on from the newest record of before, if that
    // is where the history stands again.
    if (d.undoList == undoList_ && !d.redoList)
        GiveBackHeldRedo();
    else
        FreeHeldRedo();
    SelectionChanged = 1;
    RefreshUndoRedoItems();

    if (previous != &d)
        SelectCurrentDravel(previous);
    Release();
}

} // namespace vistrel
