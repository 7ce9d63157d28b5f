#include "shell/blink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/geo_object.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"

namespace vistrel {
namespace {

struct Drawn {
    GeoObject* obj;
    bool erased;
};

class BlinkTest : public ::testing::Test {
protected:
    BlinkTest()
        : list(BlinkList::Services{
              [this](GeoObject* o, bool erased) { drawn.push_back({o, erased}); },
              [this](GeoObject*) { ++marks; },
              [this](int period) { timer = period; },
              [this] { timer = 0; },
              [this] { return clock; },
              [] {},
          })
    {
        InteractionModes = 0;
        BlinkDueTick = 0;
        point.kind = okPoint;
        text.kind = okText;
    }
    ~BlinkTest() override { InteractionModes = 0; BlinkDueTick = 0; }

    std::vector<Drawn> drawn;
    int marks = 0;
    int timer = 0;
    uint32_t clock = 1000;
    GeoObject point, text;
    BlinkList list;
};

TEST_F(BlinkTest, FastBlinkShowsFor450AndHidesFor50)
{
    list.Handle(boAddFast, &point);
    EXPECT_EQ(timer, 50);
    EXPECT_EQ(BlinkDueTick, 1450u);
    EXPECT_TRUE(InteractionModes & imBlinking);
    clock = 1449;
    list.Handle(boTick, nullptr);
    EXPECT_TRUE(drawn.empty());   // not yet due
    clock = 1450;
    EXPECT_EQ(list.Handle(boTick, nullptr), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0].erased);
    EXPECT_EQ(BlinkDueTick, 1500u);
    clock = 1500;
    list.Handle(boTick, nullptr);
    EXPECT_FALSE(drawn.back().erased);
    EXPECT_EQ(BlinkDueTick, 1950u);
}

TEST_F(BlinkTest, NormalBlinkShowsTheLabelAndRemovingRestoresTheObject)
{
    point.hidden = 1;
    point.labelShown = 0;
    text.labelShown = 1;
    list.Handle(boAdd, &point);
    list.Handle(boAdd, &text);
    EXPECT_EQ(list.HiddenTime(), 250);
    EXPECT_EQ(point.labelShown, 1);   // points blink with their labels
    EXPECT_EQ(text.labelShown, 0);    // texts without
    EXPECT_EQ(point.hidden, 0);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().obj, &point);   // the hidden point is drawn at once

    drawn.clear();
    list.Handle(boRemove, &point);
    EXPECT_EQ(point.hidden, 1);
    EXPECT_EQ(point.labelShown, 0);
    EXPECT_TRUE(drawn.back().erased);   // a hidden object is erased again
    EXPECT_EQ(list.Entries().size(), 1u);
    EXPECT_NE(timer, 0);
    list.Handle(boRemove, nullptr);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(timer, 0);
    EXPECT_EQ(text.labelShown, 1);
    EXPECT_FALSE(InteractionModes & imBlinking);
}

TEST_F(BlinkTest, PauseDrawsEverythingAndResumeRestartsTheTimer)
{
    GeoObject head;
    point.selPrev = &head;   // selected: its marks go off before erasing and on after drawing
    list.Handle(boAdd, &point);
    clock = 2000;
    list.Handle(boTick, nullptr);
    EXPECT_EQ(marks, 1);
    list.Handle(boPause, nullptr);
    EXPECT_TRUE(list.Phase());
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(timer, 0);
    list.Handle(boResume, nullptr);
    EXPECT_EQ(timer, 250);
    point.selPrev = nullptr;
    list.Handle(boRemove, nullptr);
}

// Stopping or pausing draws the objects back only from the erased phase:
// shown, they stand drawn with their marks, and a selected object's marks
// turned over again would vanish.
TEST_F(BlinkTest, StoppingInEitherPhaseLeavesTheMarksOnAndDrawsOnlyWhatWasErased)
{
    GeoObject head;
    point.selPrev = &head;
    struct Case {
        int ticks;
        int op;
        size_t drawnBack;
    };
    for (const Case c : {Case{0, boRemove, 0}, Case{1, boRemove, 1}, Case{2, boRemove, 0}, Case{0, boPause, 0},
                         Case{1, boPause, 1}, Case{2, boPause, 0}}) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks, op " << c.op);
        marks = 0;
        list.Handle(boAdd, &point);
        for (int i = 0; i < c.ticks; ++i) {
            clock += 1000;
            list.Handle(boTick, nullptr);
        }
        drawn.clear();
        list.Handle(c.op, nullptr);
        EXPECT_TRUE(list.Phase());
        EXPECT_EQ(drawn.size(), c.drawnBack);
        for (const Drawn& d : drawn)
            EXPECT_FALSE(d.erased);
        // Turned over as often off as on: the marks stand again.
        EXPECT_EQ(marks % 2, 0);
        list.Handle(boRemove, nullptr);
    }
    point.selPrev = nullptr;
}

} // namespace
} // namespace vistrel
