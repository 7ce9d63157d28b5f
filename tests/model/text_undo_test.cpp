// The undo step of a change of how objects show: which objects it holds,
// the menu text that names them, and the exchange that undoes and redoes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drawing_fixture.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/text_undo.h"
#include "model/type_tree.h"
#include "model/undo_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"

namespace vistrel::test {
namespace {

class TextUndo : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        LoadTypeTable();
        InstallUndoRecordHooks();
        UndoRecording = 1;
    }
    void TearDown() override
    {
        DrawingTest::TearDown();
        GetUndoHooks() = UndoHooks{};
    }
    static void Relabel(GeoObject* o, const char* text) { std::strcpy(o->label.text, text); }
    int Records() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }
};

TEST_F(TextUndo, AChangedLabelIsOneStepThatSwapsBackAndForth)
{
    GeoObject* a = Point(1, 1);
    Relabel(a, "A");
    BeginTextChange(uaRelabel);
    NoteTextChange(a);
    Relabel(a, "A1");
    a->keepLabel = 1;
    a->textStyle.pointSize = 14;
    EndTextChange();
    ASSERT_EQ(Records(), 1);
    UndoRecord* r = dravel.undoList;
    EXPECT_EQ(r->action, uaRelabel);
    EXPECT_EQ(r->count, 1);
    EXPECT_EQ(FormatUndoActionText(r), Utf8ToGbk("重设 ") + TypeName(tiPoint, false) + Utf8ToGbk(" 的标签"));
    SwapTextSnapshots(r);
    EXPECT_STREQ(a->label.text, "A");
    EXPECT_EQ(a->keepLabel, 0);
    EXPECT_NE(a->textStyle.pointSize, 14);
    SwapTextSnapshots(r);
    EXPECT_STREQ(a->label.text, "A1");
    EXPECT_EQ(a->keepLabel, 1);
    EXPECT_EQ(a->textStyle.pointSize, 14);
}

// Nothing changed, a change dropped, a change made while undo is not being
// recorded: no step.
TEST_F(TextUndo, NoStepWithoutAChangeToKeep)
{
    GeoObject* a = Point(1, 1);
    Relabel(a, "A");
    struct Case {
        const char* name;
        bool change, drop, recording;
    } cases[] = {
        {"unchanged", false, false, true},
        {"dropped", true, true, true},
        {"not recording", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoRecording = c.recording ? 1 : 0;
        BeginTextChange(uaFormat);
        NoteTextChange(a);
        if (c.change)
            Relabel(a, c.name);
        if (c.drop)
            DropTextChange();
        else
            EndTextChange();
        EXPECT_EQ(Records(), 0);
        UndoRecording = 1;
    }
    // Outside a change nothing is noted.
    NoteTextChange(a);
    Relabel(a, "B");
    EndTextChange();
    EXPECT_EQ(Records(), 0);
}

// The menu names the objects the user changed, not the ones renamed after
// them; a measurement gets its texts back.
TEST_F(TextUndo, TheStepNamesWhatTheUserChangedAndGivesMeasurementsTheirTexts)
{
    GeoObject* a = Point(1, 1);
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    ASSERT_TRUE(m);
    AddObject(m);
    std::strcpy(m->labelText, "AB = ");
    std::strcpy(m->nameText, "AB = ");
    const std::string before = a->label.text;
    BeginTextChange(uaRelabel);
    NoteTextChange(a);
    Relabel(a, "A1");
    NoteTextChange(m, true);
    std::strcpy(m->labelText, "A1B = ");
    std::strcpy(m->nameText, "A1B = ");
    EndTextChange();
    ASSERT_EQ(Records(), 1);
    UndoRecord* r = dravel.undoList;
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(r->commonType, tiPoint);
    EXPECT_EQ(r->plural, 0);
    SwapTextSnapshots(r);
    EXPECT_STREQ(m->labelText, "AB = ");
    EXPECT_STREQ(m->nameText, "AB = ");
    EXPECT_EQ(std::string(a->label.text), before);
}

} // namespace
} // namespace vistrel::test
