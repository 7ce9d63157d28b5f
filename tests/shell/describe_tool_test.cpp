// The status text and cursor that the tool location gives, with the pick
// routines of the tools replaced by a table of what lies under the cursor.
#include <gtest/gtest.h>

#include <memory>

#include "model/dravel.h"
#include "commands/tools_palette.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/status_prompt.h"

namespace vistrel {
namespace {

// Replaces mouse, keyboard and picking with the members below. A test sets what lies under the
// cursor, calls Describe, and checks the text and the cursor number. The cursor position plays no
// part, as the replaced pick routines ignore it.
class DescribeToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStatusPrompt();
        InteractionModes = 0;
        CurrentDravel = &dravel;
        ToolLocationHooks& h = GetToolLocationHooks();
        h = {};
        GetKeyStateServices().mouseButtonDown = [this] { return down; };
        GetKeyStateServices().shiftHeld = [this] { return shift; };
        // A picked object always reports poNone, so pickOutcome has an effect only while picked is
        // null. Tests of intersections must clear picked first.
        h.pickObjectAt = [this](Dravel*, POINT, PickOutcome& outcome) {
            outcome = picked ? poNone : pickOutcome;
            return picked;
        };
        h.findObjectOrLabelAt = [this](Dravel*, POINT, bool& onLabel) {
            onLabel = labelHit;
            return labelHit ? labelled : picked;
        };
        h.objectName = [](const GeoObject* o) { return std::string(o->label.text); };
        h.toolFirstPoint = [this] { return first; };
        GetToolsPaletteHooks().setCursor = [this](Dravel*, int c) { cursor = c; };
        a = Make(okPoint, "A");
        b = Make(okPoint, "B");
        circle = Make(okCircle, "c1");
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they must be gone before it is destroyed.
        GetToolLocationHooks() = {};
        GetKeyStateServices() = {};
        GetToolsPaletteHooks().setCursor = nullptr;
        CurrentDravel = nullptr;
        InteractionModes = 0;
        ResetStatusPrompt();
    }
    GeoObject* Make(uint8_t kind, const char* label)
    {
        objs.emplace_back(std::make_unique<GeoObject>());
        GeoObject* o = objs.back().get();
        o->kind = kind;
        std::snprintf(o->label.text, sizeof o->label.text, "%s", label);
        return o;
    }
    // Returns the last status text as it stands after the call, so a call that leaves the panel
    // alone gives back the earlier text.
    std::string Describe(int tool)
    {
        DescribeToolLocation(&dravel, tool);
        return GbkToUtf8(LastStatusText);
    }

    Dravel dravel;
    // Held by pointer so that a, b and circle stay valid when the vector grows.
    std::vector<std::unique_ptr<GeoObject>> objs;
    GeoObject *a = nullptr, *b = nullptr, *circle = nullptr;
    GeoObject* picked = nullptr;
    GeoObject* labelled = nullptr;
    GeoObject* first = nullptr;
    PickOutcome pickOutcome = poNone;
    bool labelHit = false;
    bool down = false, shift = false;
    // A start value that differs from the cursor numbers the tests expect, so a tool that sets
    // none is noticed.
    int cursor = -99;
};

TEST_F(DescribeToolTest, ArrowNamesTheObjectAndShiftSaysReleaseOrAlsoSelect)
{
    picked = a;
    EXPECT_EQ(Describe(tkTranslateArrow), "选 择 A");
    EXPECT_EQ(cursor, 9);
    shift = true;
    EXPECT_EQ(Describe(tkTranslateArrow), "并 选 择 A");
    // A non-null selPrev is what marks an object as selected. The head is local, so the link is
    // taken out again before it goes out of scope.
    GeoObject head;
    a->selPrev = &head;   // selected
    EXPECT_EQ(Describe(tkTranslateArrow), "释 放A");
    a->selPrev = nullptr;
    EXPECT_TRUE(InteractionModes & imToolPrompt);
}

TEST_F(DescribeToolTest, NothingUnderTheCursorShowsTheToolsOwnPrompt)
{
    // tkNone falls back on the drawing's own tool, here the compass. A tool passed explicitly wins
    // over it, as the arrow does next.
    dravel.tool = tkCompass;
    EXPECT_EQ(Describe(tkNone), "画 圆 ");
    EXPECT_EQ(cursor, kCursorDrawing);
    EXPECT_EQ(Describe(tkTranslateArrow), "选 择 & 平 移");
    EXPECT_EQ(cursor, 0);
}

TEST_F(DescribeToolTest, SegmentToolDraggingNamesTheTargetOrItsPath)
{
    // With the button down and a first point set, a point under the cursor is named as the target
    // and a circle as the path the new point will lie on. The first point cannot be its own
    // target. With the button up, the compass describes where its centre would go instead.
    down = true;
    first = a;
    picked = b;
    EXPECT_EQ(Describe(tkSegment), "到 B");
    picked = circle;
    EXPECT_EQ(Describe(tkSegment), "到 点 位 于 c1");
    picked = a;   // over the first point itself: the tool's own prompt
    EXPECT_EQ(Describe(tkSegment), "画 线 段");
    picked = b;
    EXPECT_EQ(Describe(tkRay), "经 过 B");
    down = false;
    EXPECT_EQ(Describe(tkCompass), "建 立 中 心 于 B");
}

TEST_F(DescribeToolTest, PointToolOffersPathsOnlyAndIntersectionsAreNamed)
{
    picked = circle;
    EXPECT_EQ(Describe(tkPoint), "点 位 于 c1");
    picked = nullptr;
    pickOutcome = poSingleIntersection;
    EXPECT_EQ(Describe(tkInfo), "信 息 是 有 关 交 点");
    pickOutcome = poAmbiguous;
    EXPECT_EQ(Describe(tkInfo), "定 义 不 明 确 的 交 点 ");
}

TEST_F(DescribeToolTest, TextToolAndLabelsUnderTheArrow)
{
    picked = a;
    a->labelShown = 1;
    EXPECT_EQ(Describe(tkText), "隐 藏 标 签");
    EXPECT_EQ(cursor, 11);
    a->labelShown = 0;
    EXPECT_EQ(Describe(tkText), "显 示 标 签 ");
    picked = nullptr;
    // The label hit returns its own object, b, with nothing picked, so the arrow must tell a label
    // from the object it belongs to.
    labelHit = true;
    labelled = b;
    EXPECT_EQ(Describe(tkTranslateArrow), "原 点 &  编 辑 标 签");
    EXPECT_EQ(cursor, 10);
}

TEST_F(DescribeToolTest, HeldButtonWithTheArrowNamesTheSelectionAndTypedCommandsKeepThePanel)
{
    down = true;
    GeoObject head;
    // The selection is a chain through selNext. With a alone its name is shown; once b is linked
    // behind it, the text turns to the general word for objects.
    dravel.selection = a;
    a->selPrev = &head;
    EXPECT_EQ(Describe(tkRotateArrow), "旋 转 A");
    a->selNext = b;
    EXPECT_EQ(Describe(tkRotateArrow), "旋 转 对 象");
    a->selNext = nullptr;
    a->selPrev = nullptr;
    dravel.selection = nullptr;

    down = false;
    SetStatusPrompt(std::string("typed"), 1);
    // While this mode is on, the text already in the panel stays, even with b under the cursor.
    InteractionModes |= imTypedCommand;
    picked = b;
    EXPECT_EQ(Describe(tkTranslateArrow), "typed");
}

TEST_F(DescribeToolTest, NoDrawingIsReportedNotFollowed)
{
    DefaultMessageBox& box = DefaultMessageBoxInstance();
    const SimpleMessageRequest before = box.lastSimple;
    // A null drawing must end in a message box, before any of its fields is read.
    DescribeToolLocation(nullptr, tkNone);
    EXPECT_EQ(box.lastSimple.text, "nil Dravel in Idle:DescribeToolLocation");
    EXPECT_EQ(box.lastSimple.title, "help!");
    (void)before;
}

} // namespace
} // namespace vistrel
