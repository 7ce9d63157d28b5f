// Where the information balloon goes beside the point it explains.
#include "shell/info_balloon.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(InfoBalloonPlacement, the_first_side_the_view_shows_whole_wins_else_the_one_it_shows_most_of)
{
    const RECT view{0, 0, 400, 300};
    struct Row {
        POINT anchor;
        bool placed;
        uint8_t orientation;
        DevRect balloon;
    };
    // Text 80 x 40: the balloon is 100 x 60.
    const Row rows[] = {
        {{100, 100}, true, boBelowRight, {105, 105, 205, 165}},
        {{380, 100}, true, boBelowLeft, {275, 105, 375, 165}},
        {{380, 280}, true, boAboveLeft, {275, 215, 375, 275}},
        {{20, 280}, true, boAboveRight, {25, 215, 125, 275}},
        // Nowhere whole: below right shows most.
        {{-50, -30}, true, boBelowRight, {-45, -25, 55, 35}},
        // Nowhere at all.
        {{2000, 2000}, false, boBelowRight, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.anchor.x << "," << row.anchor.y);
        const BalloonPlacement p = PlaceBalloon(80, 40, row.anchor, view);
        EXPECT_EQ(p.placed, row.placed);
        // An anchor far outside gets no placement, so there is no side or box to compare.
        if (!row.placed)
            continue;
        EXPECT_EQ(p.orientation, row.orientation);
        EXPECT_EQ(p.balloon, row.balloon);
        EXPECT_EQ(p.text.Width(), 80);
        EXPECT_EQ(p.text.Height(), 40);
    }
}

TEST(InfoBalloonPlacement, the_text_keeps_clear_of_the_tail)
{
    const RECT view{0, 0, 400, 300};
    const BalloonPlacement below = PlaceBalloon(80, 40, {100, 100}, view);
    // The margin is 15 on the sides facing the anchor and 5 on the others, which makes 5 + 80 + 15
    // = 100 across and 5 + 40 + 15 = 60 down.
    EXPECT_EQ(below.text.left - below.balloon.left, 15);
    EXPECT_EQ(below.text.top - below.balloon.top, 15);
    const BalloonPlacement above = PlaceBalloon(80, 40, {380, 280}, view);
    // Above and to the left of the anchor, the wide margins move to the right and bottom, leaving
    // 5 here.
    EXPECT_EQ(above.text.left - above.balloon.left, 5);
    EXPECT_EQ(above.text.top - above.balloon.top, 5);
}

} // namespace
} // namespace vistrel
