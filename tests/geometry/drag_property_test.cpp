// Random figures, random drags, random undo and redo: after every step each
// object equals what a recomputation of the whole drawing from scratch gives,
// undo gives back exactly the state before the undone action and redo exactly
// the state after it. The seed of a failing run is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cstdio>
#include <cstdlib>

#include "drag_scene.h"
#include "geometry/drag_engine.h"
#include "model/object_list.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"

namespace vistrel::testing {
namespace {

using State = std::vector<std::vector<uint8_t>>;

// Runs one seeded sequence of actions on one scene. The history keeps a snapshot per undoable
// action, with position_ marking the current one: a new action cuts off everything after it and
// appends, undo and redo only step the position and compare. This works only while exactly one
// snapshot is added for each undo record pushed.
class RandomRun {
public:
    explicit RandomRun(uint32_t seed) : rng_(seed) {}

    void Go(int steps)
    {
        // These points are made without an undo record, so they form history entry 0, the state
        // that undo can reach but not pass.
        for (int i = 0; i < 6; ++i)
            s_.Point(U(60, 580), U(60, 420));
        history_.push_back(s_.State());
        // The leading colons are needed: inside vistrel::testing a plain testing would name this
        // namespace and not the one of GoogleTest.
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            // Out of ten, three values construct, four drag, two undo and one redoes, so the
            // history grows on average and still branches often.
            int what = I(0, 9);
            SCOPED_TRACE("step " + std::to_string(step) + (what <= 2 ? " construct" : what <= 6 ? " drag" : what <= 8 ? " undo" : " redo"));
            if (what <= 2)
                Construct();
            else if (what <= 6)
                Drag();
            else if (what <= 8)
                Undo();
            else
                Redo();
            ExpectConsistent();
        }
    }

private:
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    // Both ends are included. The standard does not fix how the distributions use the generator,
    // so a seed repeats a run only with the same standard library.
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

    template <class Pred>
    GeoObject* Pick(Pred pred)
    {
        std::vector<GeoObject*> c;
        for (GeoObject* o : s_.objects)
            if (!o->deletedTag && o->defined && pred(o))
                c.push_back(o);
        // An empty candidate list must return before the draw, since a range from 0 to -1 is not
        // valid for the distribution.
        return c.empty() ? nullptr : c[I(0, static_cast<int>(c.size()) - 1)];
    }
    GeoObject* PickPoint() { return Pick([](GeoObject* o) { return o->kind == okPoint; }); }
    GeoObject* PickStraight() { return Pick([](GeoObject* o) { return o->kind == okStraight; }); }
    GeoObject* PickCircle() { return Pick([](GeoObject* o) { return o->kind == okCircle; }); }

    // Before a new action: the constructions kept for redo, which go with
    // their records when the action pushes its own.
    void ForgetRedoable()
    {
        redoable_.clear();
        for (UndoRecord* r = s_.dravel().redoList; r; r = r->newer)
            if (r->action == uaConstruct)
                redoable_.push_back(r->plain()[0]);
    }

    void Record()
    {
        // The action just pushed has released these objects, and State reads every entry of the
        // list, so they must go first. They were the last ones made, so removing them leaves the
        // indexes of the older objects as the snapshots have them.
        for (GeoObject* gone : redoable_)
            s_.objects.erase(std::remove(s_.objects.begin(), s_.objects.end(), gone), s_.objects.end());
        redoable_.clear();
        // Drops the undone future. With five entries and position 2, entries 0 to 2 stay, the new
        // state becomes entry 3 and the position moves to 3.
        history_.resize(position_ + 1);
        history_.push_back(s_.State());
        ++position_;
    }

    // Draws one of twelve constructions and checks that making it leaves all other objects alone.
    // The parents are picked whether or not the chosen case uses them.
    void Construct()
    {
        GeoObject* made = nullptr;
        GeoObject* p = PickPoint();
        GeoObject* q = PickPoint();
        GeoObject* l = PickStraight();
        GeoObject* c = PickCircle();
        ForgetRedoable();
        int which = I(0, 11);
        SCOPED_TRACE("construction " + std::to_string(which));
        State before = s_.State();
        switch (which) {
        case 0: made = s_.Point(U(40, 600), U(40, 440)); break;
        case 1: if (p && q && p != q) made = s_.Join(p, q, I(0, 1) ? strSegment : strLine); break;
        case 2: if (l) made = s_.Midpoint(l); break;
        case 3: if (l && p) made = s_.Perpendicular(l, p); break;
        case 4: if (l && p) made = s_.Parallel(l, p); break;
        case 5: if (p && q && p != q) made = s_.CircleByPoint(p, q); break;
        // The range runs past 0 and 1 on purpose, so the parameter is not confined to the stretch
        // between the ends.
        case 6: if (l) made = s_.PointOnStraight(l, U(-0.5f, 1.5f)); break;
        case 7: if (c) made = s_.PointOnCircle(c, static_cast<int16_t>(I(-10000, 10000)), 5000); break;
        case 8: if (l && p) made = s_.Reflect(p, l); break;
        case 9: if (p && q && p != q) made = s_.RotateFixed(I(0, 1) && l ? l : p, q, U(-3, 3)); break;
        case 10: if (p && q && p != q) made = s_.DilateFixed(c ? c : p, q, U(-2, 2)); break;
        case 11: {
            GeoObject* l2 = PickStraight();
            if (l && l2 && l != l2) made = s_.IntersectLines(l, l2);
            break;
        }
        }
        // When the picked parents are missing or coincide, the step does nothing: no undo record
        // and no snapshot, so the two stay in step.
        if (!made)
            return;
        {
            State after = s_.State();
            // The new object is the last entry; cutting it off gives both states the same length,
            // which Difference requires.
            after.resize(before.size());
            EXPECT_EQ(s_.Difference(after, before), "") << "a construction changed other objects";
        }
        // Must come before the push, which discards the redo list this reads from.
        ForgetRedoable();
        PushObjectUndo(made, uaConstruct);
        Record();
    }

    POINT ScreenOf(GeoObject* o)
    {
        if (o->kind == okPoint)
            return AsPoint(o)->screenPos;
        if (o->kind == okStraight)
            return AsStraight(o)->screenPos;
        if (o->kind == okCircle)
            return AsCircle(o)->screenPos;
        return POINT{320, 240};
    }

    // Drags a random point or straight by one to four moves, in one of three modes. Besides the
    // snapshot it checks that a drag ending where it began leaves every surviving object bit for
    // bit as it was.
    void Drag()
    {
        GeoObject* target = Pick([](GeoObject* o) { return o->kind == okPoint || o->kind == okStraight; });
        if (!target)
            return;
        ForgetRedoable();
        Dravel& d = s_.dravel();
        int mode = I(0, 9);
        // Values 0 to 5 translate, 6 and 7 rotate, 8 and 9 dilate.
        d.dragMode = mode < 6 ? dmTranslate : mode < 8 ? dmRotate : dmDilate;
        POINT press = ScreenOf(target);
        s_.Select({target});
        if (d.dragMode != dmTranslate) {
            GeoObject* centre = Pick([&](GeoObject* o) { return o->kind == okPoint && o != target; });
            if (!centre) {
                d.dragMode = dmTranslate;
            } else {
                d.marks[msCentre] = centre;
                // Rotating and dilating need a centre other than the target and a successful
                // preparation. If either is missing, the step falls back to a translation with no
                // centre marked and the target selected afresh.
                if (!PrepareTransformDrag(press)) {
                    d.dragMode = dmTranslate;
                    d.marks[msCentre] = nullptr;
                    s_.Select({target});
                }
            }
        }
        std::vector<POINT> moves;
        int n = I(1, 4);
        for (int i = 0; i < n; ++i)
            moves.push_back(POINT{static_cast<int16_t>(press.x + I(-120, 120)),
                                  static_cast<int16_t>(press.y + I(-120, 120))});
        bool back = I(0, 3) == 0;
        if (back)
            moves.push_back(press);
        // A drag may end without pushing a record; comparing the head of the undo list afterwards
        // tells whether a snapshot is due.
        UndoRecord* head = d.undoList;
        // The objects that stay whatever the drag frees, with their geometry.
        std::vector<std::pair<GeoObject*, std::vector<uint8_t>>> before;
        for (GeoObject* o : s_.objects)
            if (std::find(redoable_.begin(), redoable_.end(), o) == redoable_.end())
                before.emplace_back(o, o->deletedTag ? std::vector<uint8_t>{0xDE} : GeometryBytes(o));
        s_.Drag(press, moves);
        // Mode and centre belong to the scene and would otherwise leak into the next drag.
        d.dragMode = dmTranslate;
        d.marks[msCentre] = nullptr;
        if (d.undoList != head)
            Record();
        if (back) {
            for (auto& [o, bytes] : before)
                EXPECT_EQ(o->deletedTag ? std::vector<uint8_t>{0xDE} : GeometryBytes(o), bytes)
                    << "dragging back to the press point moved an object of construction " << int(o->construction);
        }
    }

    // The test for an empty list also guards position_, which is unsigned and would wrap below 0.
    void Undo()
    {
        if (!s_.dravel().undoList)
            return;
        UndoSteps(true);
        --position_;
        EXPECT_EQ(Compare(history_[position_]), "") << "after undo";
    }

    void Redo()
    {
        if (!s_.dravel().redoList)
            return;
        RedoSteps(true);
        ++position_;
        EXPECT_EQ(Compare(history_[position_]), "") << "after redo";
    }

    // The objects made since the state was taken must all be deleted.
    std::string Compare(const State& expected)
    {
        State now = s_.State();
        // Undone constructions stay in the object list, marked as deleted, so the present state
        // may be longer. With 7 objects expected and 9 present, the first 7 are compared and the
        // last 2 must be marked deleted.
        State head(now.begin(), now.begin() + std::min(now.size(), expected.size()));
        std::string diff = s_.Difference(head, expected);
        if (!diff.empty())
            return diff;
        for (size_t i = expected.size(); i < now.size(); ++i)
            if (now[i] != std::vector<uint8_t>{0xDE})
                return "object " + std::to_string(i) + " should not be in the drawing";
        return "";
    }

    void ExpectConsistent()
    {
        // Taken first, because the recomputation writes into the live objects.
        State now = s_.State();
        EXPECT_EQ(s_.Difference(now, s_.RecomputedFromScratch()), "") << "against a recomputation from scratch";
    }

    std::mt19937 rng_;
    DragScene s_;
    std::vector<State> history_;
    std::vector<GeoObject*> redoable_;
    // Index in history_ of the state the drawing is in now, which equals the number of actions
    // that can be undone.
    size_t position_ = 0;
};

// Each seed gets a fresh scene and up to 80 steps. The loop ends at the first failing seed, whose
// number the trace adds to the message.
TEST(DragProperty, RandomConstructionsDragsUndoAndRedoMatchARecomputationFromScratch)
{
    for (uint32_t seed = 1; seed <= 80 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRun run(seed);
        run.Go(80);
    }
}

} // namespace
} // namespace vistrel::testing
