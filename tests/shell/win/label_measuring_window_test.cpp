// Labels that are not shown are measured when they are first needed, not
// while the drawing is read: in the real program, a drawing opened from a
// file leaves its hidden labels unmeasured, and showing one from the menu
// measures it with the installed fonts and draws it inside its rectangle.
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

GeoObject* WithLabel(const Dravel& d, const char* text)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (std::strcmp(o->label.text, text) == 0)
            return o;
    return nullptr;
}

class LabelMeasuringWindowTest : public RealFrameTest {
protected:
    std::string WriteDrawing()
    {
        const std::string name = PathOf("labels.qdv");
        Dravel* previous = CurrentDravel;
        Dravel d;
        InitDravel(d, 1);
        SelectCurrentDravel(&d);
        auto point = [](float x, float y, const char* label, uint8_t shown) {
            PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
            std::snprintf(p->label.text, sizeof p->label.text, "%s", label);
            p->labelShown = shown;
            AddObject(p);
        };
        point(100, 100, "Q12", 0);
        point(300, 120, "R7", 1);
        EXPECT_TRUE(SaveDravelFile(name.c_str()));
        FreeStoredFontNames(d);
        ClearDravel(d);
        SelectCurrentDravel(previous);
        return name;
    }
    bool Choose(int32_t id) { return ChooseMenuCommand(frame_, id); }
    MainFrame* frame_ = nullptr;
};

int MeasuredWidth(const GeoObject* o)
{
    return TextWidthOf(StyleToLogFont(o->textStyle), o->label.text);
}

TEST_F(LabelMeasuringWindowTest, AHiddenLabelIsMeasuredWhenItIsShown)
{
    frame_ = Start();
    const std::string name = WriteDrawing();
    test::RecordingMessageBox box;
    ASSERT_TRUE(frame_->OpenDocumentFile(name, false));
    Pump(10);
    DravelWindow* w = frame_->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(520, 420);
    Pump(10);
    Dravel& d = w->dravel;
    GeoObject* hidden = WithLabel(d, "Q12");
    GeoObject* shown = WithLabel(d, "R7");
    ASSERT_TRUE(hidden && shown);
    // Read, opened and painted: only the shown label was measured.
    EXPECT_EQ(hidden->labelUnmeasured, 1);
    EXPECT_EQ(shown->labelUnmeasured, 0);
    EXPECT_EQ(shown->labelWidth, MeasuredWidth(shown));
    EXPECT_GT(shown->labelWidth, 4);

    // Display > Show Labels on the hidden one.
    Click(w->Pane()->viewport(), QPoint(100 - d.visibleRect.left, 100 - d.visibleRect.top));
    ASSERT_EQ(d.selection, hidden);
    ASSERT_TRUE(Choose(308));
    ASSERT_TRUE(hidden->labelShown);
    EXPECT_EQ(hidden->labelUnmeasured, 0);
    EXPECT_EQ(hidden->labelWidth, MeasuredWidth(hidden));
    EXPECT_GT(hidden->labelWidth, shown->labelWidth);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*hidden, r);
    ASSERT_EQ(r.right - r.left, hidden->labelWidth + 1);
    const QImage image = w->Pane()->Backing().Image();
    int inside = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            inside += QColor(image.pixel(x - d.visibleRect.left, y - d.visibleRect.top)) != QColor(Qt::white);
    EXPECT_GT(inside, 10);
    EXPECT_TRUE(box.shown().empty());
}

} // namespace
} // namespace vistrel
