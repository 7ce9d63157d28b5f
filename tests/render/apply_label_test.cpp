// Relabelling objects on the screen and the text of the Relabel command.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "drawing_fixture.h"
#include "geometry/screen_geometry.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "render/auto_labels.h"
#include "render/markup/markup_chars.h"
#include "render/name_builders.h"
#include "render/text_styles.h"

namespace vistrel::test {
namespace {

// Relabels objects in a drawn image and checks the outcome by pixels, record fields and values
// caught by hooks. SetUp builds the drawing before it loads markup characters and label classes,
// then hooks the preference style into a member. The tests call ApplyObjectLabel or
// SetLabelCommandText and read back what changed. TearDown empties both hook tables, since the
// lambdas refer to the fixture or to a test's locals.
class ApplyLabel : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_TRUE(InitMarkupChars());
        ASSERT_TRUE(InitLabelClasses());
        GetLabelServiceHooks().setPreferenceLabelStyle = [this](const TextStyle& s) { preferred = s; };
    }
    void TearDown() override
    {
        GetLabelServiceHooks() = LabelServiceHooks{};
        GetNameServiceHooks() = NameServiceHooks{};
        DrawingFixture::TearDown();
    }
    static ObjectLabel Plain(const char* text)
    {
        ObjectLabel l;
        std::strcpy(l.text, text);
        return l;
    }
    int NonWhiteIn(const RECT& r) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += !IsWhite(x, y);
        return n;
    }
    std::optional<TextStyle> preferred;
};

TEST_F(ApplyLabel, a_shown_label_is_erased_replaced_and_drawn_with_the_merged_style)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    p->textStyle = TextStyle{0x0001, 0, 12};
    DrawObject(p);
    RECT before;
    GetLabelRect(*p, before);
    // Proves the old label left ink, so the final pixel comparison has something to beat.
    ASSERT_GT(NonWhiteIn(before), 0);

    ApplyObjectLabel(p, Plain("WWWW"), TextStyle{0x0006, -1, 0}, 0x0006);
    EXPECT_STREQ(p->label.text, "WWWW");
    EXPECT_EQ(p->labelShown, 1);
    // The mask 0x0006 takes bits 1 and 2 from the new style and keeps bit 0 of the old one: 0x0001
    // + 0x0006 = 0x0007.
    EXPECT_EQ(p->textStyle.styleBits, 0x0007) << "bits under the mask replaced, others kept";
    EXPECT_EQ(p->textStyle.fontIndex, 0) << "-1 keeps the font";
    EXPECT_EQ(p->textStyle.pointSize, 12) << "0 keeps the size";
    ASSERT_TRUE(preferred.has_value());
    EXPECT_EQ(preferred->styleBits, 0x0007);
    RECT after;
    GetLabelRect(*p, after);
    EXPECT_GT(after.right - after.left, before.right - before.left) << "measured again";
    EXPECT_GT(NonWhiteIn(after), NonWhiteIn(before));
}

TEST_F(ApplyLabel, a_relabel_renames_the_automatic_names_that_use_the_label)
{
    PointObject* p = AddPoint(100, 100);
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    m->measureKind = 16;
    m->nameIsAutomatic = 1;
    m->defined = 0;  // not on the screen
    // The parent list is linked through this field, so null ends it after p and the measurement
    // gets one parent.
    p->scratchNext = nullptr;
    ASSERT_TRUE(SetParentsFromList(p, m));
    AddObject(m);
    int built = 0;
    GetNameServiceHooks().buildMeasurementName = [&](GeoObject* obj, uint8_t, uint8_t& automatic) {
        EXPECT_EQ(obj, m);
        ++built;
        automatic = 1;
    };
    // Zero mask, font -1 and size 0 leave the style alone, so the rename follows from the new
    // text.
    ApplyObjectLabel(p, Plain("Q"), TextStyle{0, -1, 0}, 0);
    EXPECT_EQ(built, 1);
}

TEST_F(ApplyLabel, the_relabel_command_names_the_selected_type)
{
    std::string text;
    bool enabled = false;
    GetLabelServiceHooks().setMenuCommandText = [&](int32_t command, const std::string& t, bool e) {
        EXPECT_EQ(command, cmDisplayRelabel);
        text = t;
        enabled = e;
    };
    SetLabelCommandText(cmDisplayRelabel, true, true, "");
    EXPECT_EQ(text, ResString(3100));
    EXPECT_TRUE(enabled);
    SetLabelCommandText(cmDisplayRelabel, false, true, "X");
    EXPECT_EQ(text, ResString(3101) + " X" + ResString(3102));
    // The third argument both enables the command and lets the name in: when it is false, the "X"
    // passed here is dropped.
    SetLabelCommandText(cmDisplayRelabel, false, false, "X");
    EXPECT_EQ(text, ResString(3101) + ResString(3102));
    EXPECT_FALSE(enabled);
}

} // namespace
} // namespace vistrel::test
