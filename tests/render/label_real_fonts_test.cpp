// A label drawn with the installed fonts: its glyphs appear in the box the
// measuring gave it, centred on the anchor, and erasing removes them.
#include <cstring>

#include "drawing_fixture.h"
#include "platform/qt/qt_device_context.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/text_styles.h"

namespace vistrel::test {
namespace {

// Draws a label through a Qt context into the fixture's image and compares the ink with the box
// that measuring gave. SetUp installs the fonts before any label is measured and points both
// CurrentDC and WindowDC at the context. Those are plain pointers, so TearDown releases the
// context last.
class RealFontLabelTest : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        InstallScreenFonts(QtFontEngine());
        qtDc_ = CreateQtDeviceContext(image_, false);
        qtDc_->SetBkMode(BkMode::Transparent);
        CurrentDC = qtDc_.get();
        WindowDC = qtDc_.get();
    }
    void TearDown() override
    {
        InstallScreenFonts(nullptr);
        DrawingFixture::TearDown();
        qtDc_.reset();
    }
    std::unique_ptr<RasterDeviceContext> qtDc_;
};

TEST_F(RealFontLabelTest, glyphs_of_a_chinese_label_lie_in_its_measured_box)
{
    PointObject* p = AddPoint(150, 150);
    // The literal is in two pieces because A is a hex digit and would otherwise be read as part of
    // the escape before it.
    ShowLabel(p, "\xB5\xE3" "A");  // "点A" in GBK
    ASSERT_GT(p->labelWidth, 4);
    ASSERT_GT(p->labelHeight, 4);
    DrawObject(p);
    const int cx = 150 + p->labelOffsetX;
    const int cy = 150 + p->labelOffsetY;
    const int left = cx - p->labelWidth / 2, top = cy - p->labelHeight / 2;
    int inside = 0, outside = 0;
    for (int y = 120; y < 200; ++y) {
        for (int x = 100; x < 220; ++x) {
            if (Pixel(x, y) != kBlack)
                continue;
            // One pixel of slack on each side: a box 30 wide with left at 145 accepts columns 144
            // to 175.
            const bool inBox = x >= left - 1 && x <= left + p->labelWidth && y >= top - 1 && y <= top + p->labelHeight;
            (inBox ? inside : outside) += 1;
        }
    }
    // Keeps the next check from passing on an empty image.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    EraseMode = 1;
    DrawObject(p);
    EraseMode = 0;
    EXPECT_EQ(CountNonWhite(), 0);
}

} // namespace
} // namespace vistrel::test
