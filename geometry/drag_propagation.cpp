/*
 * Works out, before a drag or motion step, which objects of the current drawing move directly,
 * which move along in a group, and which must be recomputed. PropagateMove stamps a new pass,
 * queues the selected objects, and lets DrainMoveQueue spread the effect to parents and children
 * through the Propagate functions until the queue is empty. The parent roles read from the rule
 * tables decide how far each effect reaches. BuildMoveList then turns the marks into a list
 * ordered so that parents come before what depends on them. The queue, pass stamp, parent states
 * and mover groups are shared globals, so passes must not overlap, except for the nested call in
 * CheckLocusDrag.
 */
#include "geometry/drag_propagation.h"

#include "geometry/screen_geometry.h"

#include <cstring>

#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/payload_records.h"

namespace vistrel {

uint8_t* DragPropagationRules = nullptr;
uint8_t* PropagationMatchRules = nullptr;
// The mode of the latest pass; GetParentRole reads it to pick its rule group, so a role is only
// meaningful for that mode.
uint8_t PropagationMode = 0;
// Indexed by parent role. ProcessQueuedMove refills this and GroupConflict for each object before
// calling a Propagate function, which reads them instead of taking parameters.
std::array<uint8_t, 5> ParentStates{};
uint8_t GroupConflict = 0;
// Indexed by group number. Numbers start at 1, as group 0 stands for the motion of the drag
// itself, so entry 0 stays null.
std::array<GeoObject*, kMaxMoverGroups + 1> MoverGroups{};
int16_t NextMoverGroup = 1;
// Inside out when empty, with left 32700 beyond right -32700.
RECT MovingArea{32700, 32700, -32700, -32700};
// Goes up whenever the list or its marks are rebuilt, so a holder of earlier results can tell that
// they are stale.
uint32_t MoveListGeneration = 0;

VISTREL_SERVICE_TABLE(PropagationHooks, GetPropagationHooks)

namespace {

GeoObject* MoveQueueHead = nullptr;
GeoObject* MoveQueueTail = nullptr;
int16_t PassStamp = 0;        // R, the stamp of the running pass
GeoObject* DroppedLocusPath = nullptr;  // noted by CheckLocusDrag
GeoObject* DroppedLocusDriver = nullptr;

// The four bytes of a locus group after loading: parent 1 none of the
// roles that move it, parents 2 to 4 never followed.
constexpr uint8_t kLocusRowPatch[4] = {5, 0, 5, 5};

// Equality, not "at least": objects moved on to stamp R + 1 by BuildMoveList no longer count as
// visited here.
bool Visited(const GeoObject* o) { return o->stamp == PassStamp; }
bool FirstVisit(const GeoObject* o) { return o->stamp < PassStamp; }
bool Touched(uint8_t s) { return s == psMixed || s == psVisited; }
// groupLink also holds two marker values that are not objects, so test with this before following
// the link.
bool IsObjectLink(const GeoObject* link)
{
    return link != nullptr && link != OwnLeaderMark && link != NewObjectGroupMark;
}
// Replaces the flags but keeps mfChildrenQueued; losing it would queue the children again each
// time an object is reclassified.
void SetFlags(GeoObject* o, uint8_t flags)
{
    o->moveFlags = static_cast<uint8_t>((o->moveFlags & mfChildrenQueued) | flags);
}

const uint8_t* PropagationRow(int construction)
{
    if (!DragPropagationRules || construction < 0 || construction >= kConstructionKindCount)
        return nullptr;
    return DragPropagationRules + kPropagationRowBytes * construction;
}

int MatchRowOf(int construction)
{
    const uint8_t* row = PropagationRow(construction);
    if (!row)
        return 0;
    // The match row number is a little-endian 16-bit value behind the three role groups: bytes 7
    // and 0 give 7.
    return static_cast<int16_t>(row[12] | (row[13] << 8));
}

// A link runs from a follower to the object that pulled it in, so following links upwards ends at
// the object whose motion started the tie.
GeoObject* GroupRoot(GeoObject* o)
{
    // Group links always end; the bound keeps a damaged tie from looping.
    for (int i = 0; i < 100000 && IsObjectLink(o->groupLink); ++i)
        o = o->groupLink;
    return o;
}

bool SameMoveGroupRoot(GeoObject* a, GeoObject* b)
{
    return GroupRoot(a) == GroupRoot(b);
}

template <class F>
void ForEachParentAt(const GeoObject* obj, F&& f)
{
    int position = 0;
    ForEachInChain(obj->parentChain, [&](GeoObject* p) { f(p, position++); });
}

struct Classification {
    std::array<uint8_t, 5> states{};
    bool conflict = false;
};

// Sums up the parents by role. One anchor visited and another not gives psMixed, which Touched
// counts as touched. A conflict means that a visited parent moves differently from the object: a
// preimage not tied to it, or another parent in a different move group; in modes above 2 a parent
// that leads itself or has another root also conflicts.
Classification Classify(GeoObject* object)
{
    Classification c;
    ForEachParentAt(object, [&](GeoObject* parent, int position) {
        ParentRole r = GetParentRole(object, position);
        if (r >= prNone)
            return;
        bool visited = Visited(parent);
        if (visited) {
            if (r == prPreimage) {
                if (parent->groupLink != object)
                    c.conflict = true;
            } else {
                if (parent->moveGroup != object->moveGroup)
                    c.conflict = true;
                if (PropagationMode > 2 &&
                    (parent->groupLink == OwnLeaderMark ||
                     (IsObjectLink(parent->groupLink) && !SameMoveGroupRoot(object, parent))))
                    c.conflict = true;
            }
        }
        uint8_t& s = c.states[r];
        if (s == psNone)
            s = visited ? psVisited : psUnvisited;
        else if (s == psUnvisited && visited)
            s = psMixed;
        else if (s == psVisited && !visited)
            s = psMixed;
    });
    return c;
}

void EnqueueMove(GeoObject* object, GeoObject* source, uint8_t mode, int group);

// Queues the parents whose role bit is in roleSet. A group of -1 leaves group and tie as they are;
// zero or more writes both before queueing, because EnqueueMove keeps them on a first visit only
// for mvWithGroup and clears the tie for other modes.
void EnqueueParents(GeoObject* object, uint8_t roleSet, uint8_t mode, int group)
{
    ForEachParentAt(object, [&](GeoObject* parent, int position) {
        if (mode == mvWithGroup && Visited(parent)) {
            if (parent->groupLink == object)
                return;
            if (IsObjectLink(parent->groupLink) && PropagationMode > 2 && !SameMoveGroupRoot(object, parent))
                mode = mvDirect;
        }
        ParentRole r = GetParentRole(object, position);
        if (r >= prNone || !(roleSet & (1u << r)))
            return;
        // A value parent is not pulled into the motion; it is handled only if something else has
        // already reached it.
        if (r == prValue && !Visited(parent))
            return;
        if (group >= 0 && (!Visited(parent) || !(parent->moveFlags & mfRecompute))) {
            parent->moveGroup = static_cast<int16_t>(group);
            parent->groupLink = object;
        }
        EnqueueMove(parent, nullptr, mode, group);
    });
}

// Puts an object in the queue, or merges the request with one already waiting. The source is the
// object whose change caused an mvDependant or mvRecompute request, null when the request goes to
// a parent or a selected object. The early returns matter for ending the pass: they drop requests
// that would change nothing.
void EnqueueMove(GeoObject* object, GeoObject* source, uint8_t mode, int group)
{
    if (FirstVisit(object)) {
        object->stamp = PassStamp;
        object->moveFlags = 0;
        if (mode != mvWithGroup) {
            object->groupLink = nullptr;
            object->moveGroup = 0;
        }
        object->pendingMove = 0;
    } else {
        uint8_t f = object->moveFlags;
        // A rigid object that leads itself or has no tie is settled, so further requests cannot
        // alter it.
        if ((f & mfRigid) && (object->groupLink == nullptr || object->groupLink == OwnLeaderMark))
            return;
        // Once marked for recomputation alone, an object cannot return to a direct or group move.
        // It is queued again only if the parents visited so far permit it.
        if ((f & mfRecompute) && !(f & mfDragged) && !(f & mfGroupMember)) {
            mode = mvRecompute;
            Classification c = Classify(object);
            if (!MovedParentRoles(c.states, c.conflict).allowed)
                return;
        }
        // The source moves in the same group. If it is a member too, the object already follows
        // that motion; otherwise a tied object is checked again as a group member.
        if (mode == mvDependant && (f & mfGroupMember) && source && source->moveGroup == object->moveGroup) {
            if ((source->moveFlags & mfGroupMember) &&
                (PropagationMode <= 2 || SameMoveGroupRoot(object, source)))
                return;
            if (object->groupLink != OwnLeaderMark)
                mode = mvWithGroup;
        }
        // The source was itself pulled in by this object, so its news would echo back. It matters
        // only when the groups differ and the source is also a parent in a role other than
        // preimage.
        if (mode == mvDependant && (f & mfChildrenQueued) && (f & mfGroupMember) && source &&
            source->groupLink == object) {
            if (source->moveGroup == object->moveGroup)
                return;
            bool found = false;
            ForEachParentAt(object, [&](GeoObject* p, int position) {
                if (p == source && GetParentRole(object, position) != prPreimage)
                    found = true;
            });
            if (!found)
                return;
        }
    }
    // A zero pendingMove means that the object is not in the queue; this keeps it from being
    // linked twice through its single moveNext field.
    if (object->pendingMove == 0) {
        object->moveNext = nullptr;
        if (MoveQueueTail)
            MoveQueueTail->moveNext = object;
        else
            MoveQueueHead = object;
        MoveQueueTail = object;
    } else {
        // Two requests for one object are combined. A dependant request in group 2 that meets a
        // group move for group 3 becomes a recomputation in group 0, since no single motion
        // satisfies both; with equal groups, or -1, it stays a group move. After that the higher
        // mode wins.
        uint8_t old = object->pendingMove;
        auto is = [&](uint8_t a, uint8_t b) { return (old == a && mode == b) || (old == b && mode == a); };
        if (is(mvDependant, mvWithGroup)) {
            if (group == -1 || group == object->moveGroup) {
                mode = mvWithGroup;
            } else {
                mode = mvRecompute;
                group = 0;
            }
        } else if (is(mvDependant, mvDirect)) {
            mode = mvRecompute;
            group = 0;
        }
        if (mode < old)
            return;
    }
    if (group != -1)
        object->moveGroup = static_cast<int16_t>(group);
    object->pendingMove = mode;
}

// Gives up moving the object by the drag step and derives it from its parents instead. The object
// it was tied to is queued first, because its own move relied on this one and the link is erased
// just below.
void PropagateRecompute(GeoObject* object)
{
    if (IsObjectLink(object->groupLink))
        EnqueueMove(object->groupLink, object, mvRecompute, 0);
    object->moveGroup = 0;
    object->groupLink = nullptr;
    SetFlags(object, mfRecompute);
    EnqueueParents(object, 1u << prCarried, mvDirect, 0);
    // Uses the states taken before the parents were queued above, not refreshed ones. Rigid here
    // marks the result as final, so EnqueueMove turns later requests away.
    MovedRoles m = MovedParentRoles(ParentStates, GroupConflict != 0);
    if (m.allowed && (ParentStates[4] == psNone || ParentStates[4] == psVisited))
        object->moveFlags |= mfRigid;
    EnqueueParents(object, m.roles, mvDirect, -1);
}

// Tries to make the object the leader of its own motion. That fails when an anchor, centre or
// value parent already moves, or when its preimage was visited without being tied to it; it is
// then recomputed.
void PropagateDirect(GeoObject* object)
{
    const auto& s = ParentStates;
    bool can;
    if (Touched(s[2]) || Touched(s[3]) || Touched(s[4])) {
        can = false;
    } else if (s[0] != psNone) {
        can = true;
        EnqueueParents(object, 1u << prCarried, mvWithGroup, 0);
    } else {
        GeoObject* first = GetNthParent(object, 1);
        can = s[1] <= psUnvisited || (s[1] == psVisited && first && first->groupLink == object);
    }
    if (!can) {
        PropagateRecompute(object);
        return;
    }
    if (IsObjectLink(object->groupLink)) {
        EnqueueMove(object->groupLink, object, mvRecompute, 0);
        object->groupLink = nullptr;
    }
    uint8_t flags = mfDragged | mfGroupMember | mfRecompute;
    if (s[2] == psNone && s[3] == psNone && s[4] == psNone)
        flags |= mfRigid;
    SetFlags(object, flags);
    object->groupLink = OwnLeaderMark;
    object->moveGroup = 0;
    // Without a preimage the work ends here. If no parent carries the object either, it takes the
    // drag step itself and becomes a starting point of the move list.
    if (s[1] == psNone) {
        if (s[0] == psNone)
            object->moveFlags |= mfSelfMoving;
        return;
    }
    // The preimage cannot simply share group 0, since its motion is the image's motion seen
    // through the construction. It gets the mover's group number and a tie to the image, and is
    // queued unless it is already in that group.
    int16_t g = RememberMover(object);
    object->moveFlags |= mfRemembered;
    GeoObject* first = GetNthParent(object, 1);
    if (!first)
        return;
    if (!(s[1] == psVisited && first->moveGroup == g)) {
        first->moveGroup = g;
        first->groupLink = object;
        EnqueueMove(first, nullptr, mvWithGroup, g);
    }
}

// Lets the object follow the motion of the group it was pulled into, and falls back to
// recomputation when its moving parents do not fit that group.
void PropagateWithGroup(GeoObject* object)
{
    const auto& s = ParentStates;
    bool conflict = GroupConflict != 0;
    // Nothing carries the object and none of its parents has moved, so it can take the group's
    // step without involving them.
    if (!conflict && s[0] == psNone && s[1] == psNone && s[2] <= psUnvisited && s[3] <= psUnvisited &&
        s[4] <= psUnvisited) {
        SetFlags(object, mfGroupMember | mfSelfMoving);
        return;
    }
    if (Touched(s[3]) || (Touched(s[2]) && s[1] != psNone)) {
        PropagateRecompute(object);
        return;
    }
    if (conflict || (Touched(s[2]) && PropagationMode > 2 && !SameMoveGroupRoot(object, object->groupLink))) {
        PropagateRecompute(object);
        return;
    }
    SetFlags(object, static_cast<uint8_t>(mfGroupMember | (object->moveGroup == 0 ? mfRecompute : 0)));
    EnqueueParents(object, 1u << prCarried, mvWithGroup, object->moveGroup);
    // The preimage goes into a group numbered after this object, one step further from the drag.
    // SetFlags then drops the mfRecompute bit given above to members of group 0.
    if (s[1] == psUnvisited) {
        EnqueueParents(object, 1u << prPreimage, mvWithGroup, RememberMover(object));
        SetFlags(object, mfGroupMember | mfRemembered);
    }
    bool valueOk = s[4] == psNone || s[4] == psVisited;
    // Some anchors or centres already move, so the rest must follow in the same group to keep the
    // shape consistent.
    if (Touched(s[2])) {
        EnqueueParents(object, (1u << prAnchor) | (1u << prCentre), mvWithGroup, object->moveGroup);
        if (object->moveGroup == 0 && valueOk)
            object->moveFlags |= mfRigid;
    } else if (s[2] == psNone && s[3] == psNone && valueOk && object->moveGroup == 0) {
        object->moveFlags |= mfRigid;
    }
    if (Touched(s[4]))
        EnqueueParents(object, 1u << prValue, mvWithGroup, object->moveGroup);
}

void PropagateDependant(GeoObject* object)
{
    // An ordinary dependant has no group flag and needs no marks. Its visit stamp is enough for
    // BuildMoveList to list it, and its children are still queued by ProcessQueuedMove.
    if (!(object->moveFlags & mfGroupMember))
        return;
    const auto& s = ParentStates;
    bool fallBack = Touched(s[2]) || Touched(s[3]) || Touched(s[4]);
    if (!fallBack)
        ForEachParentAt(object, [&](GeoObject* p, int position) {
            ParentRole r = GetParentRole(object, position);
            if (r == prCarried && p->moveGroup != object->moveGroup)
                fallBack = true;
            // The preimage's group must belong to a mover that itself moves in this object's
            // group. For an object in group 0 whose preimage is in group 2, MoverGroups[2] must
            // have moveGroup 0.
            if (r == prPreimage) {
                int g = p->moveGroup;
                if (g <= 0 || g > kMaxMoverGroups || !MoverGroups[g] ||
                    MoverGroups[g]->moveGroup != object->moveGroup)
                    fallBack = true;
            }
        });
    if (fallBack)
        PropagateRecompute(object);
}

// Tells how a child depends on this parent, using the first place the parent occupies. A locus
// counts its second parent as carrying it when the third is a free object, although the table
// gives that position no role; without this, moving that parent would not reach the locus.
uint8_t RoleAsParent(const GeoObject* child, const GeoObject* parent)
{
    if (child->construction == ckLocus && GetNthParent(child, 2) == parent) {
        const GeoObject* third = GetNthParent(child, 3);
        if (third && third->construction == ckFree)
            return prCarried;
    }
    uint8_t role = prNone;
    bool found = false;
    ForEachParentAt(child, [&](GeoObject* p, int position) {
        if (!found && p == parent) {
            found = true;
            role = GetParentRole(child, position);
        }
    });
    return role;
}

void ProcessQueuedMove(GeoObject* object, uint8_t mode)
{
    // Classified on leaving the queue rather than on entering it, because parents may have been
    // visited or regrouped in between.
    Classification c = Classify(object);
    ParentStates = c.states;
    GroupConflict = c.conflict ? 1 : 0;
    switch (mode) {
    case mvDirect: PropagateDirect(object); break;
    case mvWithGroup: PropagateWithGroup(object); break;
    case mvDependant: PropagateDependant(object); break;
    case mvRecompute: PropagateRecompute(object); break;
    default: break;
    }
    // Children are queued once per pass, even if the object is processed again with another mode.
    if (object->moveFlags & mfChildrenQueued)
        return;
    object->moveFlags |= mfChildrenQueued;
    ForEachInChain(object->childChain, [&](GeoObject* d) {
        if (RoleAsParent(d, object) <= prValue)
            EnqueueMove(d, object, mvDependant, -1);
    });
}

void DrainMoveQueue()
{
    while (MoveQueueHead) {
        GeoObject* o = MoveQueueHead;
        MoveQueueHead = o->moveNext;
        if (!MoveQueueHead)
            MoveQueueTail = nullptr;
        o->moveNext = nullptr;
        uint8_t mode = o->pendingMove;
        // Cleared before processing, so that the object can be queued again by the very changes it
        // causes.
        o->pendingMove = 0;
        ProcessQueuedMove(o, mode);
    }
}

// Takes the bounds as they are before the motion. Undefined and hidden objects add nothing, and an
// inverted label rectangle is skipped.
void AddToMovingArea(const GeoObject* o)
{
    if (!o->defined || o->hidden)
        return;
    IncludeRect(o->bounds, MovingArea);
    if (o->labelShown) {
        RECT label;
        GetLabelRect(*o, label);
        if (label.left <= label.right && label.top <= label.bottom)
            IncludeRect(label, MovingArea);
    }
}

// Builds the order of recomputation. Self-moving objects come first; then the list is walked while
// it grows, and a dependant is appended once none of its parents still carries stamp R. If C
// depends on A and B and only A is listed, C is passed over at A and appended when the walk
// reaches B. Parents the pass did not touch have older stamps and hold nothing up.
void BuildMoveList()
{
    Dravel& d = *CurrentDravel;
    const int16_t listed = d.stamp;           // R + 1
    const int16_t waiting = PassStamp;        // R
    d.moveList = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->stamp == waiting && (o->moveFlags & mfSelfMoving)) {
            o->stamp = listed;
            o->moveNext = d.moveList;
            d.moveList = o;
            if (!tail)
                tail = o;
        }
    }
    MovingArea = RECT{32700, 32700, -32700, -32700};
    for (GeoObject* o = d.moveList; o; o = o->moveNext)
        AddToMovingArea(o);
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        ForEachInChain(o->childChain, [&](GeoObject* dep) {
            if (dep->stamp != waiting)
                return;
            bool parentWaiting = false;
            bool tiedToParent = false;
            ForEachInChain(dep->parentChain, [&](GeoObject* p) {
                if (p->stamp == waiting)
                    parentWaiting = true;
                if (p->groupLink == dep)
                    tiedToParent = true;
            });
            if (parentWaiting)
                return;
            // No parent follows this object, so it has no motion to hand on. Dropping its tie and
            // group flags leaves it to be recomputed like any other dependant.
            if ((dep->moveFlags & mfGroupMember) && !tiedToParent) {
                dep->groupLink = nullptr;
                dep->moveFlags = static_cast<uint8_t>(dep->moveFlags & ~(mfGroupMember | mfDragged));
            }
            dep->stamp = listed;
            dep->moveNext = nullptr;
            if (tail)
                tail->moveNext = dep;
            else
                d.moveList = dep;
            tail = dep;
            AddToMovingArea(dep);
        });
    }
    ++MoveListGeneration;
}

bool IsPointOnPath(const GeoObject* p)
{
    switch (p->construction) {
    case ckPointOnStraight:
    case ckPointOnCircle:
    case ckPointOnArc:
    case ckPointOnLocus:
    case ckPointOnPerimeter:
        return true;
    default:
        return false;
    }
}

bool IsLineOrRayOrAxis(const GeoObject* path)
{
    if (path->kind == okAxis)
        return true;
    return path->kind == okStraight && AsStraight(path)->straightKind != strSegment;
}

// Returns true when the drag was converted into a drag of a locus driver.
bool CheckLocusDrag(GeoObject* p)
{
    DroppedLocusPath = nullptr;
    DroppedLocusDriver = nullptr;
    if (!IsPointOnPath(p)) {
        auto& traced = GetPropagationHooks().tracedObject;
        if (!traced)
            return false;
        int found = 0;
        GeoObject* locus = nullptr;
        ForEachInChain(p->childChain, [&](GeoObject* d) {
            if (d->kind == okPointLocus && traced(d) == p) {
                ++found;
                locus = d;
            }
        });
        if (found != 1)
            return false;
        GeoObject* path = GetNthParent(locus, 2);
        GeoObject* driver = GetNthParent(locus, 3);
        // The driver must lie on the same path that the locus uses, or moving it could not bring
        // the dragged point along the locus. More than one matching locus was refused above, as
        // the choice would be ambiguous.
        if (!path || !driver || !IsPointOnPath(driver) || GetNthParent(driver, 1) != path)
            return false;
        // A complete propagation of the driver, then the marks of a drag along the locus.
        driver->scratchNext = nullptr;
        // This nested call overwrites the whole pass state and builds the final list in
        // dmTranslate, whatever mode was asked for, so the outer call returns at once. It cannot
        // nest deeper: the driver is a point on a path and takes the other branch below.
        PropagateMove(driver, dmTranslate, 0);
        driver->moveFlags = mfAlongLocus | mfSelfMoving;
        p->moveFlags = mfAlongLocus | mfDragged | mfRecompute;
        locus->moveFlags |= mfAlongLocus;
        // The ties run from driver to dragged point to locus. The generation goes up again because
        // these marks were changed after the list was built.
        p->groupLink = locus;
        driver->groupLink = p;
        ++MoveListGeneration;
        return true;
    }
    GeoObject* path = GetNthParent(p, 1);
    if (!path || IsLineOrRayOrAxis(path))
        return false;
    ForEachInChain(p->childChain, [&](GeoObject* d) {
        if (d->construction == ckLocus && GetNthParent(d, 2) == path && GetNthParent(d, 3) == p) {
            DroppedLocusPath = path;
            DroppedLocusDriver = p;
        }
    });
    return false;
}

// Unlinks the loci noted for a dragged driver, leaving them as they stand during the drag. The
// list head is not tested, so moveList itself needs no change. Resetting the stamp makes the locus
// look unreached by this pass.
void DropDriverLoci()
{
    GeoObject* path = DroppedLocusPath;
    GeoObject* driver = DroppedLocusDriver;
    if (!path || IsLineOrRayOrAxis(path) || !CurrentDravel->moveList)
        return;
    GeoObject* prev = CurrentDravel->moveList;
    for (GeoObject* o = prev->moveNext; o;) {
        GeoObject* next = o->moveNext;
        if (o->construction == ckLocus && GetNthParent(o, 2) == path && GetNthParent(o, 3) == driver) {
            prev->moveNext = next;
            o->moveNext = nullptr;
            o->stamp = kFirstStamp;
        } else {
            prev = o;
        }
        o = next;
    }
}

} // namespace

bool LoadPropagationTables()
{
    FreePropagationTables();
    DragPropagationRules = static_cast<uint8_t*>(LoadResourceData(3, kPropagationTableBytes));
    PropagationMatchRules = static_cast<uint8_t*>(LoadResourceData(129, kMatchTableBytes));
    // Overwrites the twelve role bytes of the locus row, four for each mode group; the match row
    // number behind them is kept.
    if (DragPropagationRules)
        for (int group = 0; group < 3; ++group)
            std::memcpy(DragPropagationRules + kPropagationRowBytes * ckLocus + 4 * group, kLocusRowPatch, 4);
    // False if either table failed to load. A table that did load stays in place until the next
    // load or free.
    return DragPropagationRules && PropagationMatchRules;
}

void FreePropagationTables()
{
    FreeMemory(DragPropagationRules);
    FreeMemory(PropagationMatchRules);
    DragPropagationRules = nullptr;
    PropagationMatchRules = nullptr;
}

// Finds the role of the parent at a zero-based position. Bytes are swapped in pairs within each
// group of four: in dmRotate, position 2 reads byte 4 + 3 = 7 and position 3 reads byte 6. Later
// positions share the role of position 3, and a missing row or an unknown role gives prNone. The
// operands of a calculation are values whatever the table says.
ParentRole GetParentRole(const GeoObject* object, int position)
{
    if (object->construction == ckMeasurement && object->kind == okText && AsText(object)->isMeasurement &&
        AsMeasurement(object)->measureKind == mkCalculation)
        return prValue;
    const uint8_t* row = PropagationRow(object->construction);
    if (!row)
        return prNone;
    int group = PropagationMode == dmRotate ? 4 : PropagationMode == dmDilate ? 8 : 0;
    int p = position < 3 ? position : 3;
    uint8_t role = row[group + (p ^ 1)] & 0x0F;
    return role > prNone ? prNone : static_cast<ParentRole>(role);
}

VisitState GetVisitState(const GeoObject* object)
{
    // After PropagateMove the drawing's stamp is R + 1, so an object that was visited but never
    // listed also counts as untouched.
    if (!CurrentDravel || object->stamp < CurrentDravel->stamp)
        return vsUntouched;
    return (object->moveFlags & mfSelfMoving) ? vsSelfMoving : vsMoved;
}

// Decides which parents a recomputed object still has to move, as role bits, and whether
// recomputing is possible at all. With only states[2] touched the roles are 1, 2 and 3, bits
// 0b1110. A required role whose parents are all unvisited clears allowed. Carried parents are not
// considered here; PropagateRecompute queues them itself.
MovedRoles MovedParentRoles(const std::array<uint8_t, 5>& s, bool conflict)
{
    MovedRoles m;
    auto add = [&](std::initializer_list<int> roles) {
        for (int r : roles)
            m.roles = static_cast<uint8_t>(m.roles | (1u << r));
    };
    if (Touched(s[2]) || Touched(s[4]))
        add({1, 2, 3});
    else if (s[2] == psUnvisited || s[4] == psUnvisited)
        m.allowed = false;
    if (Touched(s[1]) && conflict)
        add({1, 3});
    else if (s[1] == psUnvisited)
        m.allowed = false;
    if (Touched(s[3]))
        add({1, 3});
    else if (s[3] == psUnvisited)
        m.allowed = false;
    if (Touched(s[4]))
        add({4});
    return m;
}

// Returns the group number for the preimage of this mover, reusing an earlier one when both apply
// the same transformation: same construction and group, equal parameters where the table asks for
// it, and the same further parents. With n = 2, parents 2 and 3 are compared. Preimages of two
// such images then share one motion.
int16_t RememberMover(GeoObject* object)
{
    int m = MatchRowOf(object->construction);
    int n = 0;
    bool param2 = false, param1 = false;
    if (PropagationMatchRules && m >= 1 && m <= 20) {
        const uint8_t* row = PropagationMatchRules + 4 * (m - 1);
        n = static_cast<int16_t>(row[0] | (row[1] << 8));
        param2 = row[2] != 0;
        param1 = row[3] != 0;
    }
    int last = NextMoverGroup - 1 < kMaxMoverGroups ? NextMoverGroup - 1 : kMaxMoverGroups;
    for (int g = 1; g <= last; ++g) {
        GeoObject* e = MoverGroups[g];
        if (!e || e->construction != object->construction || e->moveGroup != object->moveGroup)
            continue;
        if (param1 && e->param1.number != object->param1.number)
            continue;
        if (param2 && e->param2.number != object->param2.number)
            continue;
        GeoObject* first = GetNthParent(e, 1);
        // The earlier mover must still hold its preimage; a recomputation since then may have cut
        // the tie.
        if (!first || first->moveGroup != g || first->groupLink != e)
            continue;
        bool same = true;
        for (int i = 2; i <= n + 1 && same; ++i)
            same = GetNthParent(e, i) == GetNthParent(object, i);
        if (same)
            return static_cast<int16_t>(g);
    }
    int16_t g = NextMoverGroup;
    // Past the limit the number is still handed out but not stored. PropagateDependant finds no
    // mover for it and falls back to recomputation.
    if (g <= kMaxMoverGroups)
        MoverGroups[g] = object;
    NextMoverGroup = static_cast<int16_t>(NextMoverGroup + 1);
    return g;
}

// Takes the moving objects chained by scratchNext and leaves the result in the current drawing's
// moveList, with the marks on the objects. Each pass uses two stamps, R for visited and R + 1 for
// listed, so marks of earlier passes need no clearing. CurrentDravel must be set; an empty list
// gives an empty move list.
void PropagateMove(GeoObject* list, uint8_t mode, uint8_t includeMeasurements)
{
    Dravel& d = *CurrentDravel;
    PropagationMode = mode;
    MoveQueueHead = MoveQueueTail = nullptr;
    NextMoverGroup = 1;
    MoverGroups.fill(nullptr);
    BeginBusyCursor();
    d.stamp = static_cast<int16_t>(d.stamp + 1);
    PassStamp = d.stamp;
    bool checkedLocus = false;
    // Dragging along a locus applies only to a single point, which is why a following scratchNext
    // rules it out.
    if (list && list->kind == okPoint && !list->scratchNext) {
        checkedLocus = true;
        if (CheckLocusDrag(list)) {
            EndBusyCursor();
            return;
        }
    }
    auto isMeasurementText = [](const GeoObject* o) { return o->kind == okText && AsText(o)->isMeasurement; };
    for (GeoObject* o = list; o; o = o->scratchNext) {
        o->pendingMove = 0;
        if (includeMeasurements == 0 && isMeasurementText(o))
            continue;
        EnqueueMove(o, nullptr, mvDirect, 0);
    }
    DrainMoveQueue();
    // Measurement texts come after the queue is drained, since only then is it known whether
    // something they depend on moves. An unreached text becomes self-moving and is stamped R, so
    // BuildMoveList, called below, picks it up.
    for (GeoObject* o = list; o; o = o->scratchNext) {
        if (!isMeasurementText(o))
            continue;
        if (!Visited(o)) {
            o->stamp = PassStamp;
            o->moveFlags = mfRecompute | mfRigid | mfSelfMoving;
            o->groupLink = OwnLeaderMark;
        } else if (!(o->moveFlags & mfSelfMoving)) {
            // Recomputation puts the text back there and then applies the drag step.
            Measurement* m = AsMeasurement(o);
            m->pendingPlacement = includeMeasurements == 0 ? 1 : 0;
            m->pendingTopLeft[0] = o->bounds.left;
            m->pendingTopLeft[1] = o->bounds.top;
            o->groupLink = OwnLeaderMark;
        }
    }
    // Moves the drawing on to the listed stamp; PassStamp stays at R, and BuildMoveList tells
    // waiting objects from listed ones by the difference.
    d.stamp = static_cast<int16_t>(d.stamp + 1);
    BuildMoveList();
    if (checkedLocus && DroppedLocusPath)
        DropDriverLoci();
    EndBusyCursor();
}

} // namespace vistrel
