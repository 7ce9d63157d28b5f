// A rotate or dilate drag that cannot go on tells why, in the real program
// offscreen: with no centre to turn about, and with the marked centre as the
// only selected object. Each message has its own text under its title.
#include <string>

#include "geometry/drag_propagation.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "shell/win/tools_palette_widget.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The text as the message shows it: ^0 the centre's label, ^3 the mode's name.
std::string Expanded(int32_t id, const std::string& centre, uint8_t mode)
{
    std::string text = ResString(id);
    const std::string name = ResString(928 + mode);
    for (auto [mark, with] : {std::pair<std::string, std::string>{"^0", centre}, {"^3", name}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
            text.replace(at, mark.size(), with);
    return text;
}

class TransformDragMessagesTest : public DrawingWindowTest {};

struct MissingCase {
    uint8_t tool;
    uint8_t mode;
    bool centreMarked;
    int16_t title;
    int16_t text;
};

TEST_F(TransformDragMessagesTest, ADragWithoutAUsableCentreSaysWhyUnderItsTitle)
{
    const MissingCase cases[] = {
        {tkRotateArrow, dmRotate, false, 1622, 1623},
        {tkDilateArrow, dmDilate, false, 1622, 1623},
        {tkRotateArrow, dmRotate, true, 1614, 1615},
        {tkDilateArrow, dmDilate, true, 1614, 1615},
    };
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    // One point alone: it cannot be its own centre, and no other point is
    // there to be chosen.
    auto made = MakePoints(w, {QPoint(200, 200)});
    ASSERT_EQ(made.size(), 1u);
    GeoObject* a = made[0];
    ASSERT_TRUE(a);
    ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(&d);
    ASSERT_TRUE(palette);
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.text);
        d.marks[msCentre] = c.centreMarked ? a : nullptr;
        DeselectAll();
        palette->palette().SelectTool(c.tool);
        ASSERT_EQ(d.dragMode, c.mode);
        test::RecordingMessageBox box;
        Drag(pane, QPoint(200, 200), {QPoint(230, 220)}, QPoint(260, 240));
        // Once: the moves after it do not try the drag again.
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.last().title, ResString(c.title));
        EXPECT_FALSE(ResString(c.text).empty());
        EXPECT_EQ(box.last().text, Expanded(c.text, c.centreMarked ? a->label.text : "", c.mode));
        // Nothing moved.
        EXPECT_FLOAT_EQ(AsPoint(a)->position.x, 200);
        EXPECT_FLOAT_EQ(AsPoint(a)->position.y, 200);
    }
    palette->palette().SelectTool(tkTranslateArrow);
}

} // namespace
} // namespace vistrel
