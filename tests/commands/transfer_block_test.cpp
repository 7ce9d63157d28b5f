// The transfer block: objects of every kind the program makes written and
// rebuilt in another drawing, parents before dependants, free roots, the
// selection's ancestors, the limit of 16250 objects, and the checks that
// refuse a block that does not hold together.
#include "commands/transfer_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

class TransferBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadTypeTable();
        InstallPathHooks();
        InstallCommandsServices();
        InitDravel(source, 1);
        InitDravel(target, 1);
        SelectCurrentDravel(&source);
    }
    void TearDown() override
    {
        for (Dravel* d : {&source, &target}) {
            SelectCurrentDravel(d);
            ClearUndoList();
            ClearRedoList();
        }
        ClearDravel(source);
        ClearDravel(target);
        SelectCurrentDravel(nullptr);
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    GeoObject* Straight(GeoObject* a, GeoObject* b, uint8_t kind)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        return s;
    }
    // The whole source drawing, oldest first; free objects travel free.
    std::vector<uint8_t> WriteAll()
    {
        std::vector<GeoObject*> all;
        for (GeoObject* o = source.objects; o; o = o->next)
            all.push_back(o);
        const int16_t low = NextStamp(), root = NextStamp();
        GeoObject* chain = nullptr;
        for (GeoObject* o : all) {
            o->stamp = o->construction == ckFree ? root : low;
            o->scratchNext = chain;
            chain = o;
        }
        return WriteTransferBlock(chain, low, root);
    }
    // Rebuilt in the target drawing.
    TransferReadResult Paste(const std::vector<uint8_t>& block, int16_t dx = 20, int16_t dy = 20)
    {
        SelectCurrentDravel(&target);
        TransferReadResult r;
        std::string why;
        const std::optional<TransferBlockInfo> info = CheckTransferBlock(block.data(), block.size(), &why);
        EXPECT_TRUE(info) << why;
        if (info) {
            EXPECT_TRUE(ReadTransferBlock(block, *info, dx, dy, r));
        }
        SelectCurrentDravel(&source);
        return r;
    }
    Dravel source{};
    Dravel target{};
};

TEST_F(TransferBlockTest, AFigureIsRebuiltWithItsConstructionsAndMovedByTheOffset)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    PointObject* c = Point(60, 90);
    GeoObject* ab = Straight(a, b, strSegment);
    GeoObject* bc = Straight(b, c, strRay);
    GeoObject* mid = nullptr;
    ASSERT_TRUE(ConstructMidpoint(ab, mid));
    GeoObject* circle = nullptr;
    ASSERT_TRUE(ConstructCircleByPoint(a, c, nullptr, circle));
    PointerArray* vertices = NewPointerArray(3);
    *PointerArrayAt(0, vertices) = a;
    *PointerArrayAt(1, vertices) = b;
    *PointerArrayAt(2, vertices) = c;
    GeoObject* interior = nullptr;
    ASSERT_TRUE(ConstructPolygonInterior(vertices, interior));
    FreePointerArray(vertices);
    ab->lineWeight = lwThick;
    std::strcpy(a->label.text, "A");
    a->labelShown = 1;

    const std::vector<uint8_t> block = WriteAll();
    ASSERT_FALSE(block.empty());
    const TransferReadResult r = Paste(block);
    ASSERT_EQ(r.built.size(), 8u);
    // In record order: the three points first, each before what is built on it.
    const PointObject* a2 = AsPoint(r.built[0]);
    EXPECT_EQ(a2->construction, ckFree);
    EXPECT_FLOAT_EQ(a2->position.x, 30);
    EXPECT_FLOAT_EQ(a2->position.y, 30);
    EXPECT_STREQ(a2->label.text, "A");
    EXPECT_EQ(a2->labelShown, 1);
    // Links live in the drawing's own cell table.
    SelectCurrentDravel(&target);
    int straights = 0, mids = 0, circles = 0, interiors = 0;
    for (GeoObject* o : r.built) {
        straights += o->kind == okStraight;
        circles += o->kind == okCircle;
        interiors += o->kind == okInterior;
        if (o->construction == ckMidpoint) {
            ++mids;
            EXPECT_FLOAT_EQ(AsPoint(o)->position.x, 80);
            EXPECT_FLOAT_EQ(AsPoint(o)->position.y, 30);
            EXPECT_EQ(GetNthParent(o, 1)->lineWeight, lwThick);
        }
        if (o->kind == okCircle) {
            EXPECT_NEAR(AsCircle(o)->radius, std::hypot(50.0f, 80.0f), 0.01);
        }
        if (o->kind == okStraight && AsStraight(o)->straightKind == strRay) {
            // The ray is on the copies of b and c.
            const std::vector<GeoObject*> parents{GetNthParent(o, 1), GetNthParent(o, 2)};
            EXPECT_TRUE((parents == std::vector<GeoObject*>{r.built[1], r.built[2]}) ||
                        (parents == std::vector<GeoObject*>{r.built[2], r.built[1]}));
        }
    }
    EXPECT_EQ(straights, 2);
    EXPECT_EQ(mids, 1);
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(interiors, 1);
    (void)bc;
    // Pasted objects are selected; the source is untouched.
    EXPECT_EQ(SelectionCount(), 8);
    SelectCurrentDravel(&source);
    EXPECT_FLOAT_EQ(a->position.x, 10);
}

TEST_F(TransferBlockTest, ARootTravelsFreeAtItsPlace)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    GeoObject* ab = Straight(a, b, strSegment);
    GeoObject* mid = nullptr;
    ASSERT_TRUE(ConstructMidpoint(ab, mid));
    // Only the midpoint travels, as a root.
    const int16_t low = NextStamp(), root = NextStamp();
    mid->stamp = root;
    mid->scratchNext = nullptr;
    const std::vector<uint8_t> block = WriteTransferBlock(mid, low, root);
    const TransferReadResult r = Paste(block, 10, 10);
    ASSERT_EQ(r.built.size(), 1u);
    EXPECT_EQ(r.built[0]->construction, ckFree);
    EXPECT_EQ(r.built[0]->parentChain, 0u);
    EXPECT_FLOAT_EQ(AsPoint(r.built[0])->position.x, 70);
}

TEST_F(TransferBlockTest, CopyWithAncestorsTakesHiddenParentsAndMakesVisibleOnesFree)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    GeoObject* ab = Straight(a, b, strSegment);
    GeoObject* mid = nullptr;
    ASSERT_TRUE(ConstructMidpoint(ab, mid));
    auto copied = [&](std::initializer_list<GeoObject*> selected) {
        DeselectAll();
        for (GeoObject* o : selected)
            AddToSelection(o);
        const std::vector<uint8_t> block = CopyWithAncestors();
        const std::optional<TransferBlockInfo> info = CheckTransferBlock(block.data(), block.size());
        EXPECT_TRUE(info);
        return info ? info->count : 0;
    };
    // The segment is shown and not selected: the midpoint travels alone, free.
    EXPECT_EQ(copied({mid}), 1);
    // A hidden segment on hidden free ends comes along whole.
    ab->hidden = a->hidden = b->hidden = 1;
    EXPECT_EQ(copied({mid}), 4);
    // A shown end that is not selected makes the hidden segment unbuildable.
    a->hidden = 0;
    EXPECT_EQ(copied({mid}), 1);
    // Selected, it goes with the rest.
    EXPECT_EQ(copied({a, mid}), 4);
}

TEST_F(TransferBlockTest, MoreThanSixteenThousandTwoHundredFiftyObjectsAreRefused)
{
    test::RecordingMessageBox box;
    for (int i = 0; i < kMaxTransferRecords + 1; ++i)
        Point(float(i % 500), float(i / 500));
    std::vector<GeoObject*> all;
    for (GeoObject* o = source.objects; o; o = o->next)
        all.push_back(o);
    const int16_t low = NextStamp(), root = NextStamp();
    GeoObject* chain = nullptr;
    for (GeoObject* o : all) {
        o->stamp = root;
        o->scratchNext = chain;
        chain = o;
    }
    EXPECT_TRUE(WriteTransferBlock(chain, low, root).empty());
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().TextUtf8().find("16,000"), std::string::npos);
    // One fewer is copied.
    EXPECT_FALSE(WriteTransferBlock(chain->scratchNext, low, root).empty());
}

TEST_F(TransferBlockTest, ABlockThatDoesNotHoldTogetherIsRefused)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    Straight(a, b, strSegment);
    const std::vector<uint8_t> good = WriteAll();
    ASSERT_TRUE(CheckTransferBlock(good.data(), good.size()));
    const size_t records = kTransferBlockHead + 4 * 3;
    const size_t third = records + 2 * kTransferRecordHead;   // the segment, after two free points
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"no records", 0, 0},
        {"coordinate use out of range", 2, 9},
        {"a record size beyond the largest", records, 0xF0},
        {"an unknown kind", records + 4, 200},
        {"a type beyond the tree", records + 11, 77},
        {"a construction beyond the table", records + 13, 99},
        {"a parent index ahead of its record", third + kTransferRecordHead, 2},
        {"a free record with parents", third + 13, 0},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(CheckTransferBlock(bad.data(), bad.size()));
    }
    for (size_t cut : {size_t(0), size_t(10), size_t(161), good.size() - 1})
        EXPECT_FALSE(CheckTransferBlock(good.data(), cut)) << cut;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(CheckTransferBlock(longer.data(), longer.size()));
}

TEST_F(TransferBlockTest, SelectionTextIsACaptionOrMeasurementLinesOnly)
{
    CaptionObject* caption = NewCaption(tiCaption, ckFree);
    ASSERT_TRUE(caption);
    void* text = nullptr;
    ASSERT_TRUE(AllocMemorySized(text, 6));
    std::memcpy(text, "hello", 6);
    caption->text = static_cast<char*>(text);
    AddObject(caption);
    caption->scratchNext = nullptr;
    EXPECT_EQ(MakeSelectionText(caption), std::optional<std::string>("hello"));
    PointObject* p = Point(1, 1);
    p->scratchNext = caption;
    EXPECT_FALSE(MakeSelectionText(p));
    p->scratchNext = nullptr;
    EXPECT_FALSE(MakeSelectionText(p));
}

} // namespace
} // namespace vistrel
