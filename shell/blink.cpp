/*
 * Flashes objects in a drawing by drawing and erasing them together as one phase flips. Handle is
 * the way in for every operation: adding saves an object's hidden and label flags and makes it
 * visible, a tick flips the phase once BlinkDueTick is reached, and removing returns to the shown
 * phase before the saved flags go back. BlinkDueTick and InteractionModes are shared with the rest
 * of the shell, while drawing, timer and clock are reached through callbacks that may be left
 * empty.
 */
#include "shell/blink.h"

#include <algorithm>

#include "geometry/screen_geometry.h"
#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"

namespace vistrel {


namespace {

// While an object added with boAdd blinks, its label is forced on for these kinds and off for all
// others.
bool LabelBlinksWith(uint8_t kind)
{
    switch (kind) {
    case okPoint:
    case okStraight:
    case okCircle:
    case okTable:
    case okInterior:
    case okButton:
    case okArc:
    case okArcInterior:
    case okAxis: return true;
    default: return false;
    }
}

} // namespace

// timer_ is true only between a start and a stop, so a paused or emptied list does not stop its
// timer again.
BlinkList::~BlinkList()
{
    if (timer_ && s_.stopTimer)
        s_.stopTimer();
}

// The marks are toggled, not set, so each call must be matched by another. They are taken off
// before the object is erased and put back after it is drawn.
void BlinkList::DrawAll(bool erased)
{
    for (BlinkEntry& e : entries_) {
        const bool marks = !SelectionMarksHidden && e.object->selPrev && s_.toggleSelectionMarks;
        if (erased && marks)
            s_.toggleSelectionMarks(e.object);
        if (s_.drawObject)
            s_.drawObject(e.object, erased);
        if (!erased && marks)
            s_.toggleSelectionMarks(e.object);
    }
}

// A null object removes every entry. An object that was hidden is erased while its blinking label
// state still holds; only then are its flags restored.
void BlinkList::Remove(GeoObject* object)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (object && it->object != object) {
            ++it;
            continue;
        }
        GeoObject* o = it->object;
        if (it->wasHidden && s_.drawObject)
            s_.drawObject(o, true);
        if (it->labelToo) {
            // The label shown or hidden while blinking goes back: what lies
            // under it and the object is drawn anew from the drawing.
            if (s_.invalidate) {
                RECT r;
                GetLabelRect(*o, r);
                IncludeRect(o->bounds, r);
                r.left = static_cast<int16_t>(r.left - 1);
                r.top = static_cast<int16_t>(r.top - 1);
                r.right = static_cast<int16_t>(r.right + 1);
                r.bottom = static_cast<int16_t>(r.bottom + 1);
                s_.invalidate(r);
            }
            o->labelShown = it->savedLabelShown;
        }
        o->hidden = it->wasHidden;
        it = entries_.erase(it);
    }
}

int BlinkList::Handle(int op, GeoObject* object)
{
    const uint32_t now = s_.now ? s_.now() : 0;
    switch (op) {
    case boTick: {
        // The signed difference survives the wrap of the clock: with now at 5 and the due tick at
        // 0xFFFFFFF0 it is 21, so the tick is due.
        if (entries_.empty() || static_cast<int32_t>(now - BlinkDueTick) < 0)
            return static_cast<int>(entries_.size());
        phase_ = !phase_;
        DrawAll(phase_ == 0);
        BlinkDueTick = now + static_cast<uint32_t>(phase_ ? shownTime_ : hiddenTime_);
        return static_cast<int>(entries_.size());
    }
    case boAdd:
    case boAddFast: {
        if (!object)
            return 0;
        // The two times add up to 500: 250 and 250, or 50 and 450 for the fast form. The latest
        // add sets them for the whole list.
        hiddenTime_ = op == boAdd ? 250 : 50;
        shownTime_ = 500 - hiddenTime_;
        if (entries_.empty()) {
            if (s_.startTimer)
                s_.startTimer(hiddenTime_);
            timer_ = true;
            BlinkDueTick = now + static_cast<uint32_t>(shownTime_);
            phase_ = 1;
        } else if (phase_ == 0) {
            // An add during the erased phase makes a tick due at once, so the others are shown
            // again and the new object joins them in step.
            BlinkDueTick = now;
            Handle(boTick, nullptr);
        }
        BlinkEntry e;
        e.object = object;
        e.labelToo = op == boAdd;
        e.savedLabelShown = object->labelShown;
        e.wasHidden = object->hidden;
        const bool labelWasShown = object->labelShown;
        if (e.labelToo)
            object->labelShown = LabelBlinksWith(object->kind) ? 1 : 0;
        object->hidden = 0;
        entries_.insert(entries_.begin(), e);
        // An object that was already visible, with no label newly turned on, is on the screen as
        // it should be and needs no drawing.
        if ((e.wasHidden || (object->labelShown && !labelWasShown)) && s_.drawObject)
            s_.drawObject(object, false);
        InteractionModes |= imBlinking;
        return 0;
    }
    case boRemove:
    case boPause: {
        // Shown, they stand as they should with their marks; erased, they are
        // drawn back with them. Drawing a shown phase again would turn the
        // marks over once more.
        if (phase_ == 0)
            DrawAll(false);
        phase_ = 1;
        if (op == boRemove) {
            BlinkDueTick = 0;
            Remove(object);
            InteractionModes = static_cast<uint16_t>(InteractionModes & ~imBlinking);
        }
        // A remove keeps the timer while other entries still blink; a pause stops it but keeps the
        // entries for boResume.
        if ((entries_.empty() || op == boPause) && timer_) {
            if (s_.stopTimer)
                s_.stopTimer();
            timer_ = false;
        }
        if (s_.updatePane)
            s_.updatePane();
        return 0;
    }
    case boResume:
        if (!entries_.empty()) {
            if (s_.startTimer)
                s_.startTimer(250);
            timer_ = true;
        }
        return 0;
    default: return 0;
    }
}

} // namespace vistrel
