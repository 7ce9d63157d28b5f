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
#include "commands/equation_components.h"
#include "commands/calculations.h"
#include "commands/measurements.h"
#include "geometry/coordinate_systems.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Holds two drawings, one to copy from and one to paste into. The model's functions work on the
// current drawing, so the rule between helper calls is that source is current. A test that looks
// at links or selection in the target has to switch to it and switch back.
class TransferBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadTypeTable();
        InstallGeometryHooks();
        InstallCoordinateSystemHooks();
        InstallPathHooks();
        InstallCommandsServices();
        InitDravel(source, 1);
        InitDravel(target, 1);
        SelectCurrentDravel(&source);
    }
    void TearDown() override
    {
        // The undo and redo lists are cleared through the current drawing, so each drawing is
        // selected in turn. This happens while both still hold their objects, before either one is
        // emptied.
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
        // EXPECT is used because an ASSERT cannot return from a function with a result; on failure
        // the caller gets null. The constructor may swap the two ends, and callers should not rely
        // on which one becomes parent 1.
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        return s;
    }
    // The distance of two points, measured as the Measure menu does.
    GeoObject* Distance(GeoObject* a, GeoObject* b)
    {
        PointerArray* ends = NewPointerArray(2);
        *PointerArrayAt(0, ends) = a;
        *PointerArrayAt(1, ends) = b;
        // The array only passes the two ends in and is freed here whatever the result. A new
        // object is put at the head of the drawing's list, which is why source.objects is the
        // measurement just made.
        const bool made = CreateMeasurement(ends, mkDistance);
        FreePointerArray(ends);
        return made ? source.objects : nullptr;
    }
    // The whole source drawing, oldest first; free objects travel free.
    std::vector<uint8_t> WriteAll()
    {
        std::vector<GeoObject*> all;
        // The list runs from newest to oldest. Putting each object at the front of the chain
        // reverses it: a list C, B, A becomes the chain A, B, C. Parents are older than what is
        // built on them, so they come first in the block.
        for (GeoObject* o = source.objects; o; o = o->next)
            all.push_back(o);
        const int16_t low = NextStamp(), root = NextStamp();
        GeoObject* chain = nullptr;
        for (GeoObject* o : all) {
            // The stamp tells the writer how an object travels. Those marked root are written
            // free, without parents; those marked low keep their construction. Both stamps are
            // drawn anew, so marks from earlier walks do not match.
            o->stamp = o->construction == ckFree ? root : low;
            o->scratchNext = chain;
            chain = o;
        }
        return WriteTransferBlock(chain, low, root);
    }
    // Rebuilt in the target drawing.
    TransferReadResult Paste(const std::vector<uint8_t>& block, int16_t dx = 20, int16_t dy = 20)
    {
        // Reading builds into the current drawing, so the target is selected for it. The block is
        // read only when the check has accepted it, because the reader works from the offsets the
        // check found. The returned pointers belong to the target, although source is current
        // again on return.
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
    // The thick line, the label and its shown flag are set only to see them arrive; none of them
    // follows from the construction.
    ab->lineWeight = lwThick;
    std::strcpy(a->label.text, "A");
    a->labelShown = 1;

    const std::vector<uint8_t> block = WriteAll();
    ASSERT_FALSE(block.empty());
    const TransferReadResult r = Paste(block);
    // Three points, two straight objects, the midpoint, the circle and the interior.
    ASSERT_EQ(r.built.size(), 8u);
    // In record order: the three points first, each before what is built on it.
    const PointObject* a2 = AsPoint(r.built[0]);
    EXPECT_EQ(a2->construction, ckFree);
    // Paste moves by 20 both ways unless told otherwise, so the point from (10, 10) lands at (30,
    // 30).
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
            // The midpoint is not moved itself but follows its moved parents: halfway between 10
            // and 110 is 60, and 20 more gives 80. The thick line of its parent shows that the
            // link leads to the copy of ab.
            EXPECT_FLOAT_EQ(AsPoint(o)->position.x, 80);
            EXPECT_FLOAT_EQ(AsPoint(o)->position.y, 30);
            EXPECT_EQ(GetNthParent(o, 1)->lineWeight, lwThick);
        }
        if (o->kind == okCircle) {
            // The radius comes from the copied points. Centre (10, 10) and (60, 90) are 50 and 80
            // apart, about 94.34, and a common offset does not change that.
            EXPECT_NEAR(AsCircle(o)->radius, std::hypot(50.0f, 80.0f), 0.01);
        }
        if (o->kind == okStraight && AsStraight(o)->straightKind == strRay) {
            // The ray is on the copies of b and c.
            const std::vector<GeoObject*> parents{GetNthParent(o, 1), GetNthParent(o, 2)};
            // Either order is accepted, because constructing a straight object may swap its ends.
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
    // The segment and its ends are neither stamped nor in the chain, so the block holds a single
    // record. Its place is taken as computed, x = 60, and the offset of 10 makes it 70.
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
    // Replaces the selection, copies it and gives the number of records in the block. A block that
    // fails the check gives 0, which no caller expects.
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
    // Point a is now shown but not selected, so it does not come along. Without it the segment
    // cannot be rebuilt, so the copy falls back to the midpoint alone.
    EXPECT_EQ(copied({mid}), 1);
    // Selected, it goes with the rest.
    EXPECT_EQ(copied({a, mid}), 4);
}

TEST_F(TransferBlockTest, MoreThanSixteenThousandTwoHundredFiftyObjectsAreRefused)
{
    test::RecordingMessageBox box;
    // One object over the limit, laid out in rows of 500. All of them are free points, so only
    // their number can be the reason for a refusal.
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
    // The message speaks of a round 16,000 and not of the exact constant, so the test looks for
    // that text.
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
    // Between the head and the records lies a table of four bytes for each of the three objects.
    // The two free points have no parents and no further data, so the segment's record starts
    // exactly two record heads later.
    const size_t records = kTransferBlockHead + 4 * 3;
    const size_t third = records + 2 * kTransferRecordHead;   // the segment, after two free points
    // Each row changes a single byte of a good block. The fields reached within a record are its
    // size at 0, the kind at 4, the type at 11 and the construction at 13, with the parent indexes
    // after the head. Records count from 0, so the segment is number 2, and a parent index of 2
    // names itself instead of an earlier record.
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
        // A new copy for each row, so one damage cannot hide behind another.
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(CheckTransferBlock(bad.data(), bad.size()));
    }
    // The cuts are an empty block, one ending early in the head, one ending inside the four-byte
    // field at 158, and one lacking just its last byte. Together with the extra byte below they
    // show that the length has to match exactly.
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
    // Six bytes hold the five letters and the closing zero. The buffer is handed to the caption,
    // so it is not freed here.
    ASSERT_TRUE(AllocMemorySized(text, 6));
    std::memcpy(text, "hello", 6);
    caption->text = static_cast<char*>(text);
    AddObject(caption);
    caption->scratchNext = nullptr;
    EXPECT_EQ(MakeSelectionText(caption), std::optional<std::string>("hello"));
    PointObject* p = Point(1, 1);
    // The chain is followed through scratchNext. A point ahead of the caption spoils the whole
    // selection rather than being skipped, and a point alone gives no text either.
    p->scratchNext = caption;
    EXPECT_FALSE(MakeSelectionText(p));
    p->scratchNext = nullptr;
    EXPECT_FALSE(MakeSelectionText(p));
}


TEST_F(TransferBlockTest, ACalculationIsCompiledAgainFromItsKeysWhateverTheBlockHoldsForItsProgram)
{
    GeoObject* distance = Distance(Point(10, 10), Point(40, 50));
    ASSERT_TRUE(distance);
    // The keys read as the first parent measurement times 2. kcMeasure - 1 stands for that first
    // parent, so the array of parents below needs exactly one entry.
    const std::vector<int16_t> keys = {static_cast<int16_t>(kcMeasure - 1), kcMultiply, 2};
    Calculation* c = static_cast<Calculation*>(NewMeasurementRecord(tiMeasurement, ckMeasurement, 3));
    std::copy(keys.begin(), keys.end(), CalculationKeys(c));
    PointerArray* one = NewPointerArray(1);
    *PointerArrayAt(0, one) = distance;
    ASSERT_TRUE(SetParentsFromArray(one, c));
    FreePointerArray(one);
    AddObject(c);
    // The keys are compiled before the value is computed, since the value comes from running the
    // program. With ends 30 and 40 apart the distance is 50 pixels.
    ASSERT_TRUE(CompileCalculation(c));
    UpdateMeasurementValue(c, 1, 1);
    const double value = c->value;
    ASSERT_GT(value, 0);
    const std::string shown = c->valueText;

    std::vector<uint8_t> block = WriteAll();
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(block.data(), block.size());
    ASSERT_TRUE(info);
    // Two points, the distance and the calculation, oldest first, so the calculation is record 3.
    ASSERT_EQ(info->count, 4);
    const size_t calc = info->recordOffsets[3];
    // What the writer leaves where the program's address was, and what another
    // program might leave there.
    for (uint32_t param1 : {0u, 0xDEADBEEFu, 0x00000008u}) {
        SCOPED_TRACE(param1);
        // Overwrites the four bytes at 103 with the low byte first. The result must be the same
        // for zero and for values that look like addresses, so the reader may not use what it
        // finds there.
        for (int i = 0; i < 4; ++i)
            block[calc + 103 + i] = static_cast<uint8_t>(param1 >> (8 * i));
        const TransferReadResult r = Paste(block);
        ASSERT_EQ(r.built.size(), 4u);
        const Measurement* pasted = AsMeasurement(r.built[3]);
        EXPECT_TRUE(IsCalculation(pasted));
        // The pasted calculation must own a program of its own; sharing the source's pointer would
        // tie the two drawings together.
        EXPECT_NE(pasted->param1.pointer, c->param1.pointer);
        EXPECT_DOUBLE_EQ(pasted->value, value);
        EXPECT_EQ(std::string(pasted->valueText), shown);
        // It follows its own parents: moved, the pasted distance changes it.
        SelectCurrentDravel(&target);
        // Either end may be record 1, since the order in which the two Point arguments are
        // evaluated is not fixed. The check holds both ways: a move of 30 makes the distance 40 or
        // about 72.1 instead of 50.
        AsPoint(r.built[1])->position.x += 30;
        // Recomputed from parent to dependant: point, distance, calculation. In another order the
        // calculation would use the old distance.
        RecomputeObject(*r.built[1]);
        RecomputeObject(*r.built[2]);
        RecomputeObject(*r.built[3]);
        EXPECT_NE(AsMeasurement(r.built[2])->value, AsMeasurement(distance)->value);
        EXPECT_DOUBLE_EQ(AsMeasurement(r.built[3])->value, 2 * AsMeasurement(r.built[2])->value);
        SelectCurrentDravel(&source);
    }
    EXPECT_DOUBLE_EQ(c->value, value);
}

TEST_F(TransferBlockTest, AMeasurementWithoutItsParentsKeepsItsValue)
{
    GeoObject* distance = Distance(Point(10, 10), Point(40, 50));
    ASSERT_TRUE(distance);
    const int16_t low = NextStamp(), root = NextStamp();
    distance->stamp = root;
    distance->scratchNext = nullptr;
    const TransferReadResult r = Paste(WriteTransferBlock(distance, low, root));
    ASSERT_EQ(r.built.size(), 1u);
    const Measurement* m = AsMeasurement(r.built[0]);
    // With no parents left there is nothing to measure, so the value and its text have to come
    // from the record itself and still count as defined.
    EXPECT_EQ(m->construction, ckFree);
    EXPECT_TRUE(m->defined);
    EXPECT_TRUE(m->valueDefined);
    EXPECT_DOUBLE_EQ(m->value, AsMeasurement(distance)->value);
    EXPECT_STREQ(m->valueText, AsMeasurement(distance)->valueText);
}

// A measurement copied without its parents stands for a length or an angle,
// not for a number: pasted into a drawing of other units it shows that
// length and that angle in them, and again when the drawing's units change.
TEST_F(TransferBlockTest, AMeasurementWithoutItsParentsShowsItsQuantityInTheDrawingsUnits)
{
    source.units.distanceUnit = duInches;
    source.units.angleUnit = auDegrees;
    PointObject* a = Point(10, 10);
    PointObject* b = Point(40, 50);   // 50 pixels away
    PointObject* c = Point(10, 50);
    GeoObject* distance = Distance(a, b);
    // The vertex goes in the middle. From c at (10, 50), b lies straight to the right and a
    // straight up on the screen, which makes the right angle checked below.
    PointerArray* corner = NewPointerArray(3);
    *PointerArrayAt(0, corner) = b;
    *PointerArrayAt(1, corner) = c;
    *PointerArrayAt(2, corner) = a;
    ASSERT_TRUE(CreateMeasurement(corner, mkAngle));
    FreePointerArray(corner);
    GeoObject* angle = source.objects;
    ASSERT_TRUE(distance && IsMeasurementText(angle) && AsMeasurement(angle)->measureKind == mkAngle);
    // Turned into radians before comparing, because the stored value is in the source's degrees
    // while the target shows other units.
    const double radians = static_cast<double>(AngleFromUnits(auDegrees, AsMeasurement(angle)->value));
    ASSERT_NEAR(radians, std::acos(0.0), 1e-9);   // a right angle at c
    const int16_t low = NextStamp(), root = NextStamp();
    distance->stamp = angle->stamp = root;
    distance->scratchNext = angle;
    angle->scratchNext = nullptr;
    const std::vector<uint8_t> block = WriteTransferBlock(distance, low, root);

    struct Units {
        uint8_t distanceUnit, angleUnit;
        const char* lengthUnit;
    } cases[] = {
        {duCentimetres, auRadians, "cm"},
        {duPixels, auDirectedDegrees, nullptr},
    };
    target.units.distancePrecision = target.units.anglePrecision = 3;
    // The target has centimetres and radians before the paste, so the first round checks the units
    // it was pasted into and the second a later change.
    target.units.distanceUnit = duCentimetres;
    target.units.angleUnit = auRadians;
    const TransferReadResult r = Paste(block);
    ASSERT_EQ(r.built.size(), 2u);
    SelectCurrentDravel(&target);
    for (const Units& u : cases) {
        SCOPED_TRACE(int(u.distanceUnit));
        // The drawing's units as the preferences change them: every measurement updated.
        target.units.distanceUnit = u.distanceUnit;
        target.units.angleUnit = u.angleUnit;
        // Changing the units does not touch the texts by itself; each measurement has to be
        // updated to show its quantity in them.
        for (GeoObject* o : r.built)
            UpdateMeasurementValue(o, 1, 1);
        const Measurement* length = AsMeasurement(r.built[0]);
        // The length is still the 50 pixels of the source, converted anew for each unit.
        // Converting an already converted value would let rounding and the old unit creep in.
        EXPECT_NEAR(length->value, DistanceToUnits(u.distanceUnit, 50), 1e-9);
        if (u.lengthUnit) {
            EXPECT_NE(std::string(length->valueText).find(u.lengthUnit), std::string::npos) << length->valueText;
        }
        EXPECT_NEAR(AsMeasurement(r.built[1])->value, AngleToUnits(u.angleUnit, radians, true), 1e-9);
    }
    SelectCurrentDravel(&source);
}

// What a measurement that travels free stands for follows its texts. A
// block without it (an older one) still pastes; one whose value there does
// not hold together, or that gives one to a record with parents, is refused.
TEST_F(TransferBlockTest, TheValueAFreeMeasurementStandsForMustHoldTogether)
{
    PointObject* a = Point(10, 10);
    GeoObject* distance = Distance(a, Point(40, 50));
    ASSERT_TRUE(distance);
    const int16_t low = NextStamp(), root = NextStamp();
    distance->stamp = root;
    distance->scratchNext = nullptr;
    const std::vector<uint8_t> free = WriteTransferBlock(distance, low, root);
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(free.data(), free.size());
    ASSERT_TRUE(info);
    // With one measurement in the block, its kept value forms the very end. It is one byte for
    // valueDefined, eight for the value and then the number of components, hence the count at
    // offset 9.
    const size_t value = free.size() - KeptValueSize(0);
    ASSERT_EQ(free[value], 1);   // valueDefined, then the value, then no components
    ASSERT_EQ(free[value + 9], 0);

    // Puts four bytes together with the lowest first. The top byte is made unsigned before the
    // shift, so that a set high bit does not shift into the sign of an int.
    auto get32 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    // The block with bytes added to (or taken from) the end of its last
    // record, its record size and payload length made to fit them.
    auto resized = [&](std::vector<uint8_t> block, const std::vector<uint8_t>& extra, size_t cut) {
        const std::optional<TransferBlockInfo> at = CheckTransferBlock(block.data(), block.size());
        EXPECT_TRUE(at);
        // Only the last record can be resized this way, since any record after it would move and
        // the offset table would no longer match.
        const size_t record = at->recordOffsets.back();
        // Signed, because cutting without adding makes it negative.
        const int32_t grown = static_cast<int32_t>(extra.size()) - static_cast<int32_t>(cut);
        // The record states its length twice, as its whole size at 0 and as the payload length at
        // 115. Both change by the same amount; otherwise the block would be refused for the
        // mismatch and not for the case being tested.
        for (size_t field : {record, record + 115})
            put32(block, field, get32(block, field) + grown);
        // This field holds the largest record size. It is only ever raised here, so after a cut it
        // keeps the larger former value, which the check still accepts.
        put32(block, 158, std::max(get32(block, 158), get32(block, record)));
        block.resize(block.size() - cut);
        block.insert(block.end(), extra.begin(), extra.end());
        return block;
    };
    const std::vector<uint8_t> older = resized(free, {}, KeptValueSize(0));
    {
        SCOPED_TRACE("an older block");
        const TransferReadResult r = Paste(older);
        ASSERT_EQ(r.built.size(), 1u);
        // The shown value still arrives, as it is stored apart from the kept one, but the
        // measurement is not marked as standing for a quantity.
        EXPECT_FALSE(AsMeasurement(r.built[0])->keepsValue);
        EXPECT_DOUBLE_EQ(AsMeasurement(r.built[0])->value, AsMeasurement(distance)->value);
    }
    std::vector<uint8_t> tooMany = free;
    tooMany[value + 9] = kKeptComponentCount + 1;
    std::vector<uint8_t> unheld = free;
    // Claims one component while no bytes follow for it. The count alone is within the limit, so
    // this reaches the check against the record's length.
    unheld[value + 9] = 1;
    // A well-formed kept value, put below on a measurement that has its parents. Its bytes are in
    // order, so only its place can cause the refusal.
    const std::vector<uint8_t> tail(free.begin() + static_cast<std::ptrdiff_t>(value), free.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"more components than there are", tooMany},
        {"a component the record does not hold", unheld},
        {"a byte after it", resized(free, {0}, 0)},
        {"half of it", resized(free, {}, KeptValueSize(0) / 2)},
        {"on a measurement that travels with its parents", resized(WriteAll(), tail, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CheckTransferBlock(c.block.data(), c.block.size()));
    }
}

// A calculation copied without the measurements it is made of has nothing to
// follow: it becomes the number it showed, which compiles in any drawing and
// file, and keeps its exact value and its dimension through every
// recomputation. One of numbers alone travels as it is and is computed again.
TEST_F(TransferBlockTest, ACalculationWithoutItsMeasurementsBecomesTheNumberItShowed)
{
    // The ends are 30 and 41 apart, the square root of 2581. Three times that has no exact float,
    // and the assertion on the float conversion below confirms it; with a round distance the test
    // could not tell a kept double from a float.
    GeoObject* distance = Distance(Point(10, 10), Point(40, 51));
    ASSERT_TRUE(distance);
    GeoObject* over = nullptr;
    const int16_t thrice[] = {static_cast<int16_t>(kcMeasure - 1), kcMultiply, 3};
    PointerArray* one = NewPointerArray(1);
    *PointerArrayAt(0, one) = distance;
    ASSERT_TRUE(CreateCalculation(one, thrice, over, "", nullptr, 0));
    FreePointerArray(one);
    GeoObject* numbers = nullptr;
    // This one reads 2 + 3 and has no parents, so it is free from the start and loses nothing by
    // travelling alone.
    const int16_t sum[] = {2, kcAdd, 3};
    ASSERT_TRUE(CreateCalculation(nullptr, sum, numbers, "", nullptr, 0));
    ASSERT_EQ(numbers->construction, ckFree);
    const double value = AsMeasurement(over)->value;
    ASSERT_NEAR(value, 3 * AsMeasurement(distance)->value, 1e-9);
    ASSERT_NE(static_cast<double>(static_cast<float>(value)), value);

    const int16_t low = NextStamp(), root = NextStamp();
    // Both are written as roots. The first loses the distance it was made from, while the second
    // had no parents to lose.
    over->stamp = numbers->stamp = root;
    over->scratchNext = numbers;
    numbers->scratchNext = nullptr;
    const TransferReadResult r = Paste(WriteTransferBlock(over, low, root));
    ASSERT_EQ(r.built.size(), 2u);
    SelectCurrentDravel(&target);
    const Calculation* fixed = AsCalculation(r.built[0]);
    ASSERT_TRUE(IsCalculation(fixed));
    EXPECT_EQ(fixed->construction, ckFree);
    EXPECT_TRUE(fixed->keepsValue);
    EXPECT_TRUE(fixed->param1.pointer);
    const std::span<const int16_t> keys = CalculationKeyList(fixed);
    // A real number takes three keys: the marker kcReal and the two 16-bit halves of a float.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], kcReal);
    EXPECT_EQ(KeysToReal(keys[1], keys[2]), static_cast<float>(value));
    EXPECT_EQ(fixed->unit.lengthPower, AsCalculation(over)->unit.lengthPower);
    UpdateMeasurementValue(r.built[0], 1, 1);
    // Exact equality is intended. The keys hold only the float, so a recomputation that relied on
    // them would miss the last digits; the kept value has to win.
    EXPECT_EQ(fixed->value, value);
    EXPECT_STREQ(fixed->valueText, AsMeasurement(over)->valueText);

    const Calculation* plain = AsCalculation(r.built[1]);
    EXPECT_FALSE(plain->keepsValue);
    const std::span<const int16_t> same = CalculationKeyList(plain);
    // A calculation of numbers alone keeps its keys, so it arrives as 2 + 3 and not as the
    // finished 5.
    EXPECT_EQ(std::vector<int16_t>(same.begin(), same.end()), std::vector<int16_t>(std::begin(sum), std::end(sum)));
    EXPECT_EQ(plain->value, 5);
    SelectCurrentDravel(&source);
}

// A source drawing with axes at (200, 150), unit 40, the x axis named "t"
// and shown with its name, the y axis hidden, and a point plotted at (1, 2).
class TransferCoordinatesTest : public TransferBlockTest {
protected:
    void SetUp() override
    {
        TransferBlockTest::SetUp();
        source.visibleRect = target.visibleRect = RECT{0, 0, 400, 300};
        CoordinatePlacement at{200, 150, 40};
        EnsureCoordinateSystem(false, nullptr, &at);
        ASSERT_TRUE(source.coordSystem);
        // The flag of GetAxis chooses the x axis with true and the y axis with false. The two are
        // made to look different, so an exchange of the axes would show.
        GeoObject* x = GetAxis(source.coordSystem, true);
        std::strcpy(x->label.text, "t");
        x->labelShown = 1;
        GetAxis(source.coordSystem, false)->hidden = 1;
        // The position given here is a placeholder. Once the system is its parent, RecomputeObject
        // places the point at x = 200 + 1 * 40 = 240 and y = 150 - 2 * 40 = 70, as y grows
        // downwards on the screen.
        plotted = NewPoint(RealPoint{0, 0}, tiPoint, ckPlotFixedPoint);
        plotted->param1.real = 1;
        plotted->param2.real = 2;
        PointerArray* system = NewPointerArray(1);
        *PointerArrayAt(0, system) = source.coordSystem;
        EXPECT_TRUE(SetParentsFromArray(system, plotted));
        FreePointerArray(system);
        AddObject(plotted);
        RecomputeObject(*plotted);
    }
    // The plotted point, the system travelling free (cuDravelSystem), or
    // with its origin and unit point (cuOwnSystem).
    std::vector<uint8_t> Copy(bool ownSystem)
    {
        DeselectAll();
        AddToSelection(plotted);
        // Parents 1 and 2 of the system are its origin and unit point. Selecting them lets the
        // system be rebuilt from its own parts; otherwise it travels free and only its place is
        // known.
        if (ownSystem) {
            AddToSelection(GetNthParent(source.coordSystem, 1));
            AddToSelection(GetNthParent(source.coordSystem, 2));
        }
        return CopyWithAncestors();
    }
    GeoObject* plotted = nullptr;
};

TEST_F(TransferCoordinatesTest, TheBlockCarriesTheSystemsPlaceAndHowItsAxesLook)
{
    const std::vector<uint8_t> block = Copy(false);
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(block.data(), block.size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->coordinateUse, cuDravelSystem);
    // Index 1 of the axis records is the x axis and index 0 the y axis, as the label "t" and the
    // hidden flag show.
    EXPECT_EQ(info->axes.axes[1].visible, 1);
    EXPECT_EQ(info->axes.axes[1].labelShown, 1);
    EXPECT_STREQ(info->axes.axes[1].label.text, "t");
    EXPECT_EQ(info->axes.axes[0].visible, 0);
    // The system's record: origin x, origin y and unit in its bounds.
    bool found = false;
    for (size_t at : info->recordOffsets) {
        if (block[at + 4] != okCoordSystem)
            continue;
        found = true;
        EXPECT_EQ(block[at + 13], ckFree);
        // Each number takes two bytes with the low one first. Since the system is free here, these
        // three values are all that is left of its place and scale.
        EXPECT_EQ(block[at + 95] | block[at + 96] << 8, 200);
        EXPECT_EQ(block[at + 97] | block[at + 98] << 8, 150);
        EXPECT_EQ(block[at + 99] | block[at + 100] << 8, 40);
    }
    EXPECT_TRUE(found);

    const std::vector<uint8_t> own = Copy(true);
    const std::optional<TransferBlockInfo> ownInfo = CheckTransferBlock(own.data(), own.size());
    ASSERT_TRUE(ownInfo);
    EXPECT_EQ(ownInfo->coordinateUse, cuOwnSystem);
    EXPECT_STREQ(ownInfo->axes.axes[1].label.text, "t");
}

// Objects made on a coordinate system travel only in a block that names
// one; the same block claiming none is refused, not pasted as lines and
// points computed from a system that is not there.
TEST_F(TransferCoordinatesTest, ABlockWithoutASystemHoldingObjectsMadeOnOneIsRefused)
{
    std::vector<uint8_t> block = Copy(false);
    ASSERT_TRUE(CheckTransferBlock(block.data(), block.size()));
    // Only the two bytes of the coordinate use are changed; the records stay as they were. The
    // reason is compared as well, to be sure that the block is refused for this and not for some
    // other damage.
    block[2] = static_cast<uint8_t>(cuNone);
    block[3] = 0;
    std::string why;
    EXPECT_FALSE(CheckTransferBlock(block.data(), block.size(), &why));
    EXPECT_EQ(why, "coordinate construction without a coordinate system");
}

TEST_F(TransferCoordinatesTest, TheSystemIsMadeUsedOrBuiltAsTheBlockAndTheDrawingAsk)
{
    struct Case {
        const char* what;
        bool ownSystem;
        bool targetHasSystem;
        // What the paste made of a system, which its undo takes with it: the
        // drawing's origin, unit point, system and axes, or the block's own
        // system and its axes.
        size_t systemObjects;
        // Five are made when the target has no system: origin, unit point, system and two axes. In
        // the last row the origin and unit point are ordinary pasted objects, so three remain, and
        // an existing system needs none.
        bool plottedPasted;
    } cases[] = {
        {"the drawing's system, made where it stood", false, false, 5, true},
        {"the drawing's system, the one already there", false, true, 0, true},
        {"its own system, built with new axes", true, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectCurrentDravel(&target);
        // The target is used again for each row. Its undo lists are cleared while it is current
        // and still filled, then the drawing is emptied and initialised for the next paste.
        ClearUndoList();
        ClearRedoList();
        ClearDravel(target);
        InitDravel(target, 1);
        SelectCurrentDravel(&target);
        target.visibleRect = RECT{0, 0, 400, 300};
        if (c.targetHasSystem) {
            CoordinatePlacement elsewhere{100, 100, 20};
            EnsureCoordinateSystem(false, nullptr, &elsewhere);
        }
        GeoObject* before = target.coordSystem;
        SelectCurrentDravel(&source);
        // Copy runs with source current, and Paste switches to the target by itself. The zero
        // offset lets the positions below be compared with the system directly.
        const TransferReadResult r = Paste(Copy(c.ownSystem), 0, 0);
        SelectCurrentDravel(&target);
        ASSERT_TRUE(target.coordSystem);
        EXPECT_EQ(before != nullptr, c.targetHasSystem);
        if (before)
            EXPECT_EQ(target.coordSystem, before);
        EXPECT_EQ(r.coordinateSystem.size(), c.systemObjects);
        int systems = 0, axes = 0;
        for (GeoObject* o = target.objects; o; o = o->next) {
            systems += o->kind == okCoordSystem;
            axes += o->kind == okAxis;
        }
        // One system and two axes in every row, so a paste neither adds a second system nor leaves
        // one without axes.
        EXPECT_EQ(systems, 1);
        EXPECT_EQ(axes, 2);
        const CoordSystemObject* cs = AsCoordSystem(target.coordSystem);
        if (!c.targetHasSystem) {
            EXPECT_FLOAT_EQ(cs->origin.x, 200);
            EXPECT_FLOAT_EQ(cs->origin.y, 150);
            EXPECT_DOUBLE_EQ(cs->unitLength, 40);
            GeoObject* x = GetAxis(target.coordSystem, true);
            EXPECT_STREQ(x->label.text, "t");
            EXPECT_EQ(x->labelShown, 1);
            EXPECT_EQ(GetAxis(target.coordSystem, false)->hidden, 1);
        }
        GeoObject* pasted = nullptr;
        for (GeoObject* o : r.built)
            if (o->construction == ckPlotFixedPoint)
                pasted = o;
        ASSERT_TRUE(pasted);
        EXPECT_EQ(GetNthParent(pasted, 1), target.coordSystem);
        // The point keeps its coordinates (1, 2) and takes its place from the target's system.
        // That gives (240, 70) with the copied placement and (120, 60) on the existing system at
        // (100, 100) with unit 20.
        EXPECT_FLOAT_EQ(AsPoint(pasted)->position.x, float(cs->origin.x + cs->unitLength));
        EXPECT_FLOAT_EQ(AsPoint(pasted)->position.y, float(cs->origin.y - 2 * cs->unitLength));
        SelectCurrentDravel(&source);
    }
}

TEST_F(TransferCoordinatesTest, APlottedPointMovesWithThePasteOnTheDrawingsSystem)
{
    // With the drawing's system in both, the plotted point moves by the offset too.
    SelectCurrentDravel(&target);
    CoordinatePlacement same{200, 150, 40};
    EnsureCoordinateSystem(false, nullptr, &same);
    SelectCurrentDravel(&source);
    const TransferReadResult r = Paste(Copy(false), 20, -40);
    GeoObject* pasted = nullptr;
    for (GeoObject* o : r.built)
        if (o->construction == ckPlotFixedPoint)
            pasted = o;
    ASSERT_TRUE(pasted);
    // The offset is turned into coordinates, since recomputing would undo a plain shift of the
    // position. With a unit of 40, 20 pixels right add 0.5 to 1, and 40 pixels up add 1 to 2.
    EXPECT_FLOAT_EQ(pasted->param1.real, 1.5f);
    EXPECT_FLOAT_EQ(pasted->param2.real, 3);
    EXPECT_FLOAT_EQ(AsPoint(pasted)->position.x, AsPoint(plotted)->position.x + 20);
    EXPECT_FLOAT_EQ(AsPoint(pasted)->position.y, AsPoint(plotted)->position.y - 40);
}

// The polar coordinates of the plotted point copied without it: pasted where
// there is no coordinate system, they keep their components, and theta
// follows the drawing's angle unit.
TEST_F(TransferCoordinatesTest, CoordinatesWithoutTheirPointKeepTheirComponentsAndThetaFollowsTheUnit)
{
    PointerArray* point = NewPointerArray(1);
    *PointerArrayAt(0, point) = plotted;
    ASSERT_TRUE(CreateMeasurement(point, mkCoordinates));
    FreePointerArray(point);
    GeoObject* coordinates = source.objects;
    ASSERT_TRUE(IsMeasurementText(coordinates));
    AsMeasurement(coordinates)->form = efPolar;
    // The form was changed after the measurement had been made, so its text has to be produced
    // again before it is copied.
    UpdateMeasurementValue(coordinates, 1, 1);
    const int16_t low = NextStamp(), root = NextStamp();
    coordinates->stamp = root;
    coordinates->scratchNext = nullptr;
    const TransferReadResult r = Paste(WriteTransferBlock(coordinates, low, root));
    ASSERT_EQ(r.built.size(), 1u);
    // Confirms the premise: with no system in the target, the components can only come from what
    // the record kept.
    ASSERT_FALSE(target.coordSystem);
    SelectCurrentDravel(&target);
    GeoObject* pasted = r.built[0];
    EXPECT_STREQ(AsMeasurement(pasted)->valueText, AsMeasurement(coordinates)->valueText);
    uint8_t undefined = 0;
    for (int16_t c : {ecX, ecY, ecR})
        EXPECT_NEAR(static_cast<double>(GetComponentValue(pasted, c, undefined)), c == ecX ? 1 : c == ecY ? 2 : std::sqrt(5.0),
                    1e-6)
            << c;
    target.units.angleUnit = auRadians;
    // Read directly after the unit was changed, without an update first, so the conversion takes
    // place when the component is asked for. For (1, 2) the angle is about 1.107 radians.
    EXPECT_NEAR(static_cast<double>(GetComponentValue(pasted, ecTheta, undefined)), std::atan2(2.0, 1.0), 1e-6);
    // Components a point has not: a slope.
    EXPECT_FALSE(undefined);
    // Asking for a component a point does not have raises the flag, so a caller must look at it
    // before using the number.
    GetComponentValue(pasted, ecM, undefined);
    EXPECT_TRUE(undefined);
    SelectCurrentDravel(&source);
}

TEST_F(TransferBlockTest, ABlockThatPairsAConstructionWithAnotherKindIsRefused)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    GeoObject* ab = Straight(a, b, strSegment);
    GeoObject* mid = nullptr;
    ASSERT_TRUE(ConstructMidpoint(ab, mid));
    const std::vector<uint8_t> good = WriteAll();
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(good.data(), good.size());
    ASSERT_TRUE(info);
    // Two points and the segment come first, which makes the midpoint record 3.
    const size_t midpoint = info->recordOffsets[3];
    struct Case {
        const char* what;
        uint8_t kind;
    } cases[] = {
        {"a midpoint as a circle", okCircle},
        {"a midpoint as a locus", okPointLocus},
        {"a midpoint as a coordinate system", okCoordSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // Only the kind is replaced; the record still names the midpoint construction. Both values
        // are valid alone, so the refusal has to come from checking them as a pair.
        bad[midpoint + 4] = c.kind;
        EXPECT_FALSE(CheckTransferBlock(bad.data(), bad.size()));
    }
}

} // namespace
} // namespace vistrel
