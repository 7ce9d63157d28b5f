// The installed faces in the running program: the font menu names each
// family once, and Chinese text shows in every one of them, drawn with a face
// that has its glyphs and measured with that same face.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>

#include <cstring>
#include <set>

#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/qt/qt_device_context.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

std::string Folded(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

TEST_F(RealFrameTest, TheFontMenuNamesEachFamilyOnceWithoutItsFoundry)
{
    Start();
    ASSERT_TRUE(FontPopup);
    std::vector<std::string> names;
    for (size_t i = 2; i < FontPopup->items.size(); ++i)
        names.push_back(GbkToUtf8(FontPopup->items[i].text));
    ASSERT_FALSE(names.empty());
    std::set<std::string> distinct;
    for (const std::string& n : names) {
        EXPECT_NE(n.back(), ']') << n;
        EXPECT_TRUE(distinct.insert(Folded(n)).second) << n << " is listed twice";
    }
    // A family that the font system lists once per foundry is there by its name.
    for (const QString& family : QFontDatabase::families()) {
        const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
        if (open > 0 && family.endsWith(']')) {
            EXPECT_TRUE(distinct.count(Folded(family.left(open).toStdString()))) << family.toStdString();
        }
    }
}

// The ink of a bitmap or image in a rectangle, as a pattern cut to its own box.
struct Ink {
    QRect box;
    std::vector<bool> pixels;   // box.width() x box.height()
    int count = 0;
    bool operator==(const Ink& o) const { return box.size() == o.box.size() && pixels == o.pixels; }
};

template <typename IsInk>
Ink InkIn(QRect area, IsInk isInk)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(x, y))
                ink.box |= QRect(x, y, 1, 1);
    for (int y = ink.box.top(); y <= ink.box.bottom() && !ink.box.isEmpty(); ++y)
        for (int x = ink.box.left(); x <= ink.box.right(); ++x) {
            ink.pixels.push_back(isInk(x, y));
            ink.count += isInk(x, y);
        }
    return ink;
}

TEST_F(RealFrameTest, AChineseLabelShowsWholeInEveryFaceOfTheFontMenu)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(420, 320);
    Pump(10);
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));   // the point tool
    Click(w->Pane()->viewport(), QPoint(60, 60));
    GeoObject* p = w->dravel.selection;
    ASSERT_TRUE(p);
    ASSERT_EQ(p->kind, okPoint);
    const char* text = "\xBC\xD7\xD2\xD2\xB1\xFB";   // 甲乙丙

    ASSERT_GT(FontCount, 0);
    for (int16_t face = 0; face < FontCount; ++face) {
        const std::string name = GbkToUtf8(FontList[static_cast<size_t>(face)].logFont.lfFaceName);
        SCOPED_TRACE(name);
        TextStyle style = p->textStyle;
        style.fontIndex = face;
        ObjectLabel label{};
        std::strcpy(label.text, text);
        ApplyObjectLabel(p, label, style, 0);
        p->labelShown = 1;
        AsPoint(p)->labelOffsetX = 40;   // clear of the point and its marks
        AsPoint(p)->labelOffsetY = 30;
        BackingImage& backing = w->Pane()->Backing();
        backing.Invalidate({0, 0, backing.Size().cx, backing.Size().cy});
        w->Pane()->RefreshInvalid();
        RECT r{};
        GetLabelRect(*p, r);
        const QImage shown = backing.Image();
        const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
        auto inked = [&](int x, int y) { return QColor(shown.pixel(x, y)) != QColor(Qt::white); };
        const Ink drawn = InkIn(box, inked);
        // Nothing of it spills out of its box.
        EXPECT_EQ(InkIn(box.adjusted(-8, -8, 8, 8), inked).count, drawn.count);

        // The glyphs are the Chinese face's, whole, and the box is its measure;
        // a face with Chinese glyphs of its own shows those.
        LogFont chinese = StyleToLogFont(p->textStyle);
        const QFont own(QString::fromStdString(name));
        if (!QFontMetrics(own).inFontUcs4(0x7532))   // 甲
            chinese.lfFaceName = kCjkFallbackFace;
        auto dc = CreateQtDeviceContext(Bitmap::Create(200, 80), false);
        dc->SelectFont(chinese);
        dc->SetBkMode(BkMode::Transparent);
        dc->TextOut({10, 10}, text);
        const Bitmap& b = dc->CurrentBitmap();
        const Ink expected = InkIn(QRect(0, 0, 200, 80), [&](int x, int y) { return b.PixelAt(x, y) != kWhite; });
        ASSERT_GT(expected.count, 30);
        EXPECT_EQ(drawn.count, expected.count);
        EXPECT_TRUE(drawn == expected);
        EXPECT_EQ(p->labelWidth, dc->GetTextExtent(text).cx);
        EXPECT_GE(p->labelHeight, dc->GetTextMetrics().tmHeight);
    }
}

} // namespace
} // namespace vistrel
