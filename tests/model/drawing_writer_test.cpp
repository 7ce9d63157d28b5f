// The writer's numbering against the passes it stands for, saving that never
// destroys the previous file, and the smaller services of the writer.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/list_walk_hints.h"
#include "model/messages.h"
#include "model/region_redraw.h"
#include "model/result_codes.h"
#include "drawing_file_fixture.h"

namespace vistrel {
namespace {

using testing::FileDrawingTest;
using testing::ReadBytes;
using testing::RecordingBox;
using testing::WriteBytes;

// The numbering as the passes over the list decide it, one pass after the
// other (quadratic on deep chains; fine for small drawings).
std::vector<GeoObject*> NumberByPasses(int16_t& leftOut)
{
    std::vector<GeoObject*> order;
    leftOut = 0;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next)
        o->fileNumber = 0;
    int32_t written = 0;
    for (bool complete = false; !complete;) {
        complete = true;
        for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
            if (o->fileNumber != 0)
                continue;
            bool wait = false, parentLeftOut = false;
            ForEachInChain(o->parentChain, [&](GeoObject* p) {
                wait |= p->fileNumber == 0;
                parentLeftOut |= p->fileNumber == -1;
            });
            if (wait) {
                complete = false;
                continue;
            }
            if (!o->defined && (parentLeftOut || o->construction == ckFree)) {
                o->fileNumber = -1;
                ++leftOut;
                complete = false;
                continue;
            }
            o->fileNumber = ++written;
            order.push_back(o);
        }
    }
    return order;
}

class DrawingWriterTest : public FileDrawingTest {
protected:
    // A random drawing: points, segments on earlier objects, midpoints, circles.
    void RandomDrawing(std::mt19937& rng, int count, double undefinedShare)
    {
        std::vector<PointObject*> points;
        std::vector<StraightObject*> segments;
        std::uniform_real_distribution<float> coord(-500, 500);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < count; ++i) {
            int what = points.size() < 2 ? 0 : static_cast<int>(rng() % 5);
            GeoObject* made = nullptr;
            if (what == 0 || what == 4) {
                PointObject* p = Point(coord(rng), coord(rng));
                points.push_back(p);
                made = p;
            } else if (what == 1) {
                PointObject* a = points[rng() % points.size()];
                PointObject* b = points[rng() % points.size()];
                StraightObject* s = Segment(a, b);
                segments.push_back(s);
                made = s;
            } else if (what == 2 && !segments.empty()) {
                PointObject* m = Midpoint(segments[rng() % segments.size()]);
                points.push_back(m);
                made = m;
            } else {
                PointObject* a = points[rng() % points.size()];
                PointObject* b = points[rng() % points.size()];
                made = Add(NewCircle(a->position, 10, 0, 0, RECT{}, tiCircle, ckCircleByPoint), {a, b});
            }
            if (unit(rng) < undefinedShare)
                made->defined = 0;
            made->hidden = static_cast<uint8_t>(rng() % 7 == 0);
            made->labelShown = static_cast<uint8_t>(rng() % 2);
            made->lineWeight = static_cast<uint8_t>(rng() % 3);
            snprintf(made->label.text, sizeof made->label.text, "o%d", i);
        }
    }
};

TEST_F(DrawingWriterTest, NumberingMatchesThePassesOnRandomDrawings)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        OpenAgain();
        std::mt19937 rng(seed);
        RandomDrawing(rng, 60, seed % 3 == 0 ? 0.3 : 0.05);
        int16_t leftOut = 0;
        std::vector<GeoObject*> expected = NumberByPasses(leftOut);
        std::vector<int32_t> expectedNumbers;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            expectedNumbers.push_back(o->fileNumber);
        WriteOrder order = NumberObjectsForWrite();
        EXPECT_EQ(order.records, expected);
        EXPECT_EQ(order.leftOut, leftOut);
        std::vector<int32_t> numbers;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            numbers.push_back(o->fileNumber);
        EXPECT_EQ(numbers, expectedNumbers);
    }
}

TEST_F(DrawingWriterTest, RandomDrawingsRoundTrip)
{
    for (unsigned seed = 100; seed < 112; ++seed) {
        SCOPED_TRACE(seed);
        OpenAgain();
        std::mt19937 rng(seed);
        RandomDrawing(rng, 80, 0);
        std::string name = dir.File("round.qdv");
        ASSERT_TRUE(SaveDravelFile(name.c_str()));
        std::vector<GeoObject*> written = NumberObjectsForWrite().records;
        // Parents are read while their drawing is current (its link cells).
        std::vector<std::vector<int32_t>> writtenParents;
        for (GeoObject* o : written) {
            writtenParents.emplace_back();
            for (GeoObject* p : Parents(o))
                writtenParents.back().push_back(p->fileNumber);
        }
        Dravel& d = OpenSecond();
        int16_t result = 1;
        ASSERT_TRUE(OpenDravelFileByName(name.c_str(), result));
        EXPECT_EQ(result, rcOk);
        std::vector<GeoObject*> read = ObjectsOldestFirst(d);
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); ++i) {
            testing::ExpectSameStoredObject(written[i], read[i]);
            const std::vector<int32_t>& wp = writtenParents[i];
            std::vector<GeoObject*> rp = Parents(read[i]);
            ASSERT_EQ(wp.size(), rp.size());
            for (size_t k = 0; k < wp.size(); ++k)
                EXPECT_EQ(rp[k], read[static_cast<size_t>(wp[k]) - 1]);
        }
        // Each object's dependants chain lists its dependants in read order.
        std::unordered_map<GeoObject*, std::vector<GeoObject*>> expectedDependants;
        for (GeoObject* o : read)
            for (GeoObject* p : Parents(o))
                expectedDependants[p].push_back(o);
        for (GeoObject* o : read) {
            std::vector<GeoObject*> got;
            ForEachInChain(o->childChain, [&](GeoObject* c) { got.push_back(c); });
            EXPECT_EQ(got, expectedDependants[o]);
        }
    }
}

TEST_F(DrawingWriterTest, DefinedDependantOfLeftOutObjectIsWrittenAndReadUndefined)
{
    // A is undefined and free: left out. The segment on it and the buttons
    // still say defined: they are written with -1 for A. The segment and the
    // Animate button cannot be rebuilt without A and read as undefined (the
    // button without its entry); the Hide button keeps B; a circle through
    // A, undefined, goes with A.
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    StraightObject* s = Segment(a, b, "s");
    CircleObject* c = Add(NewCircle(b->position, 1.5f, 0, 0, RECT{}, tiCircle, ckCircleByPoint), {b, a}, "c");
    ActionButton* animate = NewButtonRecord(tiActionButton, ckActionButton, 1, 0);
    animate->buttonType = abAnimate;
    animate->count = 1;
    ButtonEntries(animate)[0].point = a;
    ButtonEntries(animate)[0].path = s;
    Add(animate, {a, s}, "Go");
    ActionButton* hide = NewButtonRecord(tiActionButton, ckActionButton, 0, 0);
    hide->buttonType = abHide;
    hide->count = 2;
    Add(hide, {a, b}, "Hide");
    a->defined = 0;
    c->defined = 0;
    std::string name = dir.File("d.qdv");
    ASSERT_TRUE(SaveDravelFile(name.c_str()));
    EXPECT_EQ(a->fileNumber, -1);
    EXPECT_EQ(c->fileNumber, -1);
    EXPECT_GT(s->fileNumber, 0);
    EXPECT_GT(animate->fileNumber, 0);
    EXPECT_GT(hide->fileNumber, 0);
    OpenSecond();
    int16_t result = 1;
    EXPECT_TRUE(OpenDravelFileByName(name.c_str(), result));
    EXPECT_EQ(result, rcOk);
    std::map<std::string, GeoObject*> read;
    for (GeoObject* o : ObjectsOldestFirst(second))
        read[o->label.text] = o;
    ASSERT_EQ(read.size(), 4u);
    ASSERT_TRUE(read.count("B") && read.count("s") && read.count("Go") && read.count("Hide"));
    EXPECT_TRUE(read["B"]->defined);
    EXPECT_FALSE(read["s"]->defined);
    EXPECT_EQ(Parents(read["s"]), std::vector<GeoObject*>{read["B"]});
    EXPECT_FALSE(read["Go"]->defined);
    EXPECT_EQ(AsButton(read["Go"])->entryCount, 0);
    EXPECT_EQ(AsButton(read["Go"])->count, 0);
    EXPECT_TRUE(read["Hide"]->defined);
    EXPECT_EQ(AsButton(read["Hide"])->count, 1);
    EXPECT_EQ(Parents(read["Hide"]), std::vector<GeoObject*>{read["B"]});
}

// An object outside the list (as one an undo record holds) keeps the number
// an earlier save gave it; the numbering must not take it for the listed
// object that number once stood for.
TEST_F(DrawingWriterTest, AParentOutsideTheListIsLeftOutWhateverNumberItCarries)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    PointObject* c = Point(3, 3, "C");
    StraightObject* s = Segment(b, c, "s");
    std::string name = dir.File("outside.qdv");
    ASSERT_TRUE(SaveDravelFile(name.c_str()));
    // b leaves the list but keeps its links; every listed object's place in
    // the list, counted from 1, is what b might carry.
    RECT area{};
    UnlinkObject(b, area);
    int listed = 0;
    for (GeoObject* o = dravel.objects; o; o = o->next)
        ++listed;
    for (int32_t stale = 1; stale <= listed; ++stale) {
        SCOPED_TRACE(stale);
        b->fileNumber = stale;
        WriteOrder order = NumberObjectsForWrite();
        EXPECT_EQ(order.leftOut, 1);
        EXPECT_EQ(s->fileNumber, -1);
        EXPECT_GT(a->fileNumber, 0);
        EXPECT_GT(c->fileNumber, 0);
        EXPECT_EQ(b->fileNumber, stale) << "an object outside the list keeps its number";
    }
    AddObject(b);
}

TEST_F(DrawingWriterTest, SameDrawingGivesSameBytes)
{
    BuildOneOfEachKind();
    std::string a = dir.File("a.qdv"), b = dir.File("b.qdv");
    ASSERT_TRUE(SaveDravelFile(a.c_str()));
    ASSERT_TRUE(SaveDravelFile(b.c_str()));
    EXPECT_EQ(ReadBytes(a), ReadBytes(b));
}

// A save remembers the order of the list, so that the next one can ask for
// the records ahead; objects made and taken out since move every place. What
// is written must not depend on it: the same bytes as a save that remembers
// nothing.
TEST_F(DrawingWriterTest, ASaveAfterObjectsCameAndWentWritesWhatAFreshSaveWrites)
{
    for (unsigned seed = 200; seed < 206; ++seed) {
        SCOPED_TRACE(seed);
        OpenAgain();
        std::mt19937 rng(seed);
        RandomDrawing(rng, 80, 0.05);
        std::string first = dir.File("first.qdv");
        ASSERT_TRUE(SaveDravelFile(first.c_str()));
        // Some objects go out of the list (their dependants then name an
        // object outside it), and new ones come at its head.
        std::vector<GeoObject*> out;
        int place = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next, ++place)
            if (place % 9 == 4)
                out.push_back(o);
        for (GeoObject* o : out) {
            RECT area{0, 0, -1, -1};
            UnlinkObject(o, area);
        }
        RandomDrawing(rng, 12, 0.05);
        std::string remembered = dir.File("remembered.qdv"), fresh = dir.File("fresh.qdv");
        ASSERT_TRUE(SaveDravelFile(remembered.c_str()));
        ForgetListOrder(dravel);
        ASSERT_TRUE(SaveDravelFile(fresh.c_str()));
        EXPECT_EQ(ReadBytes(remembered), ReadBytes(fresh));
        EXPECT_NE(ReadBytes(remembered), ReadBytes(first));
        for (GeoObject* o : out)
            AddObject(o);
    }
}

TEST_F(DrawingWriterTest, FailedWriteLeavesThePreviousFile)
{
    RecordingBox box;
    BuildOneOfEachKind();
    std::string name = dir.File("d.qdv");
    WriteBytes(name, {'o', 'l', 'd'});
    auto stream = OpenFileStream(name.c_str(), smCreate, 1024, 1);
    stream->SetWriteLimitForTest(700);
    EXPECT_FALSE(WriteDravelFile(*stream));
    EXPECT_EQ(stream->status, stWriteError);
    EXPECT_FALSE(stream->Commit());
    stream.reset();
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_EQ(box.dialogs.size(), 1u);
    EXPECT_NE(box.dialogs[0].text.find(ResString(916)), std::string::npos);
}

TEST_F(DrawingWriterTest, PictureThatCannotBeSavedFailsTheSave)
{
    RecordingBox box;
    BuildOneOfEachKind();
    GetDrawingFileHooks().oleObjectData = [](GeoObject*, int32_t&, const uint8_t*&) { return false; };
    std::string name = dir.File("d.qdv");
    WriteBytes(name, {'o', 'l', 'd'});
    EXPECT_FALSE(SaveDravelFile(name.c_str()));
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_EQ(box.dialogs.size(), 1u);
    EXPECT_EQ(box.dialogs[0].title, ResString(1273));
    EXPECT_EQ(box.dialogs[0].text, ResString(1274));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(DrawingWriterTest, SaveToMissingFolderFails)
{
    RecordingBox box;
    Point(1, 1, "A");
    EXPECT_FALSE(SaveDravelFile(dir.File("none/d.qdv").c_str()));
    EXPECT_EQ(box.dialogs.size(), 1u);
}

TEST_F(DrawingWriterTest, OleDataMovesInChunksWithinSegments)
{
    std::string name = dir.File("ole.bin");
    auto stream = OpenFileStream(name.c_str(), smCreate, 1024, 1);
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31);
    std::vector<int32_t> chunks;
    EXPECT_EQ(TransferOleStreamData(*stream, data.data(), 100000, true, 0x9000, &chunks), 100000);
    EXPECT_EQ(chunks, (std::vector<int32_t>{0x7000, 0x8000, 0x8000, 0x16A0}));
    ASSERT_TRUE(stream->Commit());
    stream = OpenFileStream(name.c_str(), smOpenRead, 1024, 1);
    std::vector<uint8_t> back(100000);
    EXPECT_EQ(TransferOleStreamData(*stream, back.data(), 100000, false), 100000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(TransferOleStreamData(*stream, back.data(), 10, false), 0);
}

TEST_F(DrawingWriterTest, LinesOrRaysAreFound)
{
    PointObject* a = Point(0, 0, "A");
    PointObject* b = Point(1, 1, "B");
    StraightObject* s = Segment(a, b, "s");
    EXPECT_FALSE(DrawingHasLinesOrRays(false));
    StraightObject* ray = Add(NewStraight(a->position, b->position, strRay, tiRay, ckJoin), {a, b}, "r");
    EXPECT_TRUE(DrawingHasLinesOrRays(false));
    EXPECT_FALSE(DrawingHasLinesOrRays(true));
    AddToSelection(s);
    EXPECT_FALSE(DrawingHasLinesOrRays(true));
    AddToSelection(ray);
    EXPECT_TRUE(DrawingHasLinesOrRays(true));
}

} // namespace
} // namespace vistrel
