// Undo records on their own: sizes, lists, common types, menu texts and
// what is freed with a record.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/type_tree.h"
#include "model/undo_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"

namespace vistrel::test {
namespace {

// Gives each test a drawing with the type table loaded, since menu texts need type names, and with
// the undo hooks installed and recording switched on. The tests either build records directly or
// push them onto dravel.undoList.
class UndoRecords : public DrawingTest {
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
        // The drawing is torn down while the undo hooks are still installed; only then are they
        // replaced by empty ones, so that they do not carry over into the next test.
        DrawingTest::TearDown();
        GetUndoHooks() = UndoHooks{};
    }
    static std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }
};

TEST_F(UndoRecords, DeletingPointsNamesThemInThePlural)
{
    GeoObject* a = Point(1, 1);
    GeoObject* b = Point(2, 2);
    GeoObject* c = Point(3, 3);
    for (GeoObject* o : {a, b, c})
        AddToSelection(o);
    // A count of 0 means that the record takes its entries from the current selection. A non-zero
    // count only reserves entries, which the caller fills in.
    UndoRecord* r = NewUndoRecord(uaDelete, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 3);
    // A record counts 22 bytes for itself and 4 for each plain entry, here 22 + 3 * 4 = 34.
    EXPECT_EQ(r->size, 22 + 12);
    EXPECT_EQ(r->plain()[0], c);   // the selection, newest first
    EXPECT_EQ(r->commonType, tiPoint);
    EXPECT_EQ(FormatUndoActionText(r), Gbk("删除 ") + TypeName(tiPoint, true));
    FreeUndoRecord(r, false, false);
}

TEST_F(UndoRecords, APointAndASegmentMeetInTheirCommonType)
{
    GeoObject* p = Point(1, 1);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {p, Point(5, 5)});
    int16_t common = kNoCommonType;
    uint8_t plural = 0;
    MergeCommonType(p, common, plural);
    EXPECT_EQ(common, tiPoint);
    EXPECT_EQ(plural, 0);
    // The climb from tiPoint is 3, 2, 1 and from tiSegment 10, 4, 2, 1, so they first meet at 2,
    // tiGeometric. The second object also turns the plural flag on; the first one simply set its
    // own type.
    MergeCommonType(s, common, plural);
    EXPECT_EQ(common, tiGeometric);
    EXPECT_EQ(plural, 1);
}

TEST_F(UndoRecords, AHiddenConstructionIsNamedWithTheHiddenWord)
{
    GeoObject* p = Point(1, 1);
    p->hidden = 1;
    // With an explicit count the entry and the common type are set by hand, as the text is
    // formatted from both: the object tells whether it is hidden, the type gives the name.
    UndoRecord* r = NewUndoRecord(uaConstruct, 1);
    r->plain()[0] = p;
    r->commonType = tiPoint;
    // String 843 is not empty: the word goes after the verb.
    EXPECT_EQ(FormatUndoActionText(r), Gbk("画 ") + Gbk("隐藏的 ") + TypeName(tiPoint, false));
    FreeUndoRecord(r, false, false);
}

TEST_F(UndoRecords, ASegmentDrawnWithTwoNewEndsNamesTheSegmentAlone)
{
    GeoObject* a = Point(1, 1);
    GeoObject* b = Point(9, 9);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    RecordToolConstructionUndo(s, 1, 1, 1);
    UndoRecord* r = dravel.undoList;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->action, uaDrawWithPoints);
    EXPECT_EQ(r->count, 3);
    // The constructed object comes first and its new end points follow in parent order. These
    // entries are read through tagged(), not plain(), and the menu names only the first, so two
    // points and a segment do not become a plural of geometric objects.
    EXPECT_EQ(r->tagged()[0].object, s);
    EXPECT_EQ(r->tagged()[1].object, a);
    EXPECT_EQ(r->tagged()[2].object, b);
    EXPECT_EQ(FormatUndoActionText(r), ResString(816 + uaDrawWithPoints) + TypeName(tiSegment, false));
}

TEST_F(UndoRecords, PushingAfterUndoFreesTheRedoableRecordsAndTheirObjects)
{
    // Two created objects taken out by undo: only their records hold them.
    for (int i = 0; i < 2; ++i) {
        PointObject* p = NewPoint(RealPoint{float(i), 0}, tiPoint, ckFree);
        PushObjectUndo(p, uaDraw);
    }
    UndoRecord* newest = dravel.undoList;
    // Sets up the state after both steps were undone. The older record is the next one to redo, so
    // it heads the redo list, and the undo list is empty.
    dravel.redoList = newest->older;
    dravel.undoList = nullptr;
    ASSERT_NE(dravel.redoList, nullptr);
    PushObjectUndo(Point(5, 5), uaDraw);
    EXPECT_EQ(dravel.redoList, nullptr);
    EXPECT_EQ(dravel.undoList->older, nullptr);
    // The sanitizer reports the two points if they were not freed.
}

TEST_F(UndoRecords, ARecordFromAnEmptySelectionHasNoEntries)
{
    // The same 0 that stands for the selection is valid when nothing is selected: the result is a
    // record of the bare 22 bytes, not null. Freeing it with both flags set must cope with having
    // no objects.
    UndoRecord* r = NewUndoRecord(uaHide, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->size, 22);
    FreeUndoRecord(r, true, true);
}

TEST_F(UndoRecords, ARecordBeyondTheSizeLimitIsNotMade)
{
    // The limit is 65528 bytes. (65528 - 22) / 4 rounds down to 16376 entries, giving 65526 bytes;
    // one more entry would need 65530 and is refused with null.
    EXPECT_EQ(NewUndoRecord(uaDelete, (65528 - 22) / 4 + 1), nullptr);
    UndoRecord* r = NewUndoRecord(uaDelete, (65528 - 22) / 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 22 + 4 * ((65528 - 22) / 4));
    FreeUndoRecord(r, false, false);
}

TEST_F(UndoRecords, AFailedAllocationBeepsAndPushesNothing)
{
    GeoObject* p = Point(1, 1);
    // Armed after the point exists, so that the failure hits the allocation for the undo record.
    // It is set back to 0 before the checks so that nothing later fails by accident.
    FailNextAllocations(1);
    PushObjectUndo(p, uaDraw);
    FailNextAllocations(0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(dravel.undoList, nullptr);
}

TEST_F(UndoRecords, ScriptToolRecordsCarryTheirNameAsMenuText)
{
    GeoObject* p = Point(1, 1);
    UndoRecord* r = NewScriptToolUndoRecord(1, "Tool");
    ASSERT_NE(r, nullptr);
    r->plain()[0] = p;
    EXPECT_EQ(FormatUndoActionText(r), "Tool");
    // The counter proves that the callback ran exactly once; without it, the check inside would
    // pass unnoticed if no entry were visited.
    int n = 0;
    ForEachEntryObject(r, 0, [&](GeoObject* o) {
        EXPECT_EQ(o, p);
        ++n;
    });
    EXPECT_EQ(n, 1);
    FreeUndoRecord(r, false, false);
}

} // namespace
} // namespace vistrel::test

namespace vistrel::test {
namespace {

TEST_F(UndoRecords, AnObjectsNameIsCutBetweenCharacters)
{
    GeoObject* a = Point(1, 1);
    const std::string hanzi = Gbk("点");
    struct Case {
        std::string name;
        size_t kept;
    };
    // The limit is 256 bytes, and the Chinese character takes two bytes in GBK. After 255 letters
    // it would end at 257 and is dropped whole; after 254 it just fits, and the b behind it is
    // cut.
    const std::vector<Case> cases = {
        {std::string(255, 'a') + hanzi, 255},             // the character would pass 256: left out
        {std::string(254, 'a') + hanzi + "b", 256},       // it ends at 256 exactly
        {std::string(300, 'a'), 256},
        {std::string(10, 'a'), 10},
    };
    for (const Case& c : cases) {
        GetUndoServiceHooks().formatKindAndName = [&](GeoObject*) { return c.name; };
        EXPECT_EQ(GetObjectLabel(a), c.name.substr(0, c.kept)) << c.name.size();
    }
    // The hook refers to the loop variable c, which no longer exists here, and this fixture's
    // TearDown resets GetUndoHooks but not these hooks.
    GetUndoServiceHooks().formatKindAndName = nullptr;
}

} // namespace
} // namespace vistrel::test
