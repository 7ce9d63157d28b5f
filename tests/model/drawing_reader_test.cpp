// The drawing reader on damaged, hostile and unusual files, and the parts of
// a read that go beyond the objects (selection, fonts, notices, placeholders).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <fstream>
#include <sstream>

#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/result_codes.h"
#include "drawing_file_fixture.h"

namespace vistrel {
namespace {

using testing::FileDrawingTest;
using testing::Le;
using testing::ReadBytes;
using testing::RecordingBox;
using testing::WriteBytes;

class DrawingReaderTest : public FileDrawingTest {
protected:
    // Reads a file into a new drawing; the result code.
    int16_t ReadFile(const std::string& name, bool* ok = nullptr)
    {
        OpenSecond();
        int16_t result = 1;
        bool read = OpenDravelFileByName(name.c_str(), result);
        if (ok)
            *ok = read;
        return result;
    }
    int16_t ReadBytesAsFile(const std::vector<uint8_t>& bytes, bool* ok = nullptr)
    {
        std::string name = dir.File("in.qdv");
        WriteBytes(name, bytes);
        return ReadFile(name, ok);
    }
    std::vector<uint8_t> SaveBytes()
    {
        std::string name = dir.File("out.qdv");
        EXPECT_TRUE(SaveDravelFile(name.c_str()));
        return ReadBytes(name);
    }
};

TEST_F(DrawingReaderTest, DamagedFilesGiveTheirCodes)
{
    std::string folder = std::string(VISTREL_TEST_DATA) + "/damaged/";
    std::ifstream manifest(folder + "expected.txt");
    ASSERT_TRUE(manifest.good());
    std::string line;
    int files = 0;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        int code = 0;
        words >> name >> code;
        SCOPED_TRACE(name);
        RecordingBox box;
        CloseDrawing();
        bool ok = false;
        EXPECT_EQ(ReadFile(folder + name, &ok), code);
        EXPECT_EQ(ok, code == rcOk || code == rcDroppedMacObjects || code == rcDroppedUnknown);
        // Reading past the end is never shown; the caller shows the code.
        EXPECT_TRUE(box.dialogs.empty());
        ++files;
    }
    EXPECT_GT(files, 40);
}

TEST_F(DrawingReaderTest, PlaceholderAndItsDependantsAreDropped)
{
    // The second file holds a segment from the unknown object and a point,
    // and the segment's midpoint: both go, and the point is left free.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"unknown_kind_dropped.qdv", {"A", "C"}},
        {"unknown_kind_with_dependants.qdv", {"A", "C"}},
    };
    for (const auto& [file, labels] : cases) {
        SCOPED_TRACE(file);
        CloseDrawing();
        bool ok = false;
        EXPECT_EQ(ReadFile(std::string(VISTREL_TEST_DATA) + "/damaged/" + file, &ok), rcDroppedUnknown);
        EXPECT_TRUE(ok);
        std::vector<std::string> read;
        for (GeoObject* o : ObjectsOldestFirst(second)) {
            read.push_back(o->label.text);
            EXPECT_EQ(o->kind, okPoint);
            EXPECT_EQ(o->childChain, 0);
        }
        EXPECT_EQ(read, labels);
        EXPECT_EQ(second.undoList, nullptr);
    }
}

TEST_F(DrawingReaderTest, UnknownKindBecomesPlaceholderLabelledX)
{
    // Kind 20 with a payload (4, 0) and its 4 bytes, then a segment on it:
    // both are dropped; the free point stays.
    PointObject* a = Point(1, 2, "A");
    (void)a;
    std::vector<uint8_t> file = SaveBytes();
    // Patch: make the point's record kind 20 with the unknown payload.
    std::vector<uint8_t> bytes(file.begin(), file.begin() + 326);
    bytes[4] = 2; // two objects
    Le unknown;
    unknown.i16(tiGeometric).i32(116 + 8).i16(116).zeros(8).i16(0).zeros(4).zeros(6).u8(20).zeros(7).f32(0).u8(0);
    unknown.zeros(33 + 39 + 3).i16(4).i16(0).zeros(4);
    bytes.insert(bytes.end(), unknown.b.begin(), unknown.b.end());
    Le seg;
    seg.i16(tiSegment).i32(116 + 30 + 2).i16(116).zeros(8).i16(1).zeros(4).zeros(6).u8(okStraight).u8(8).u8(ckJoin);
    seg.zeros(4).u8(1).f32(0).u8(0).text("s", 33).zeros(39 + 3);
    seg.f32(0).f32(0).f32(1).f32(1).f64(0.25).i16(6).i16(6).u8(0).u8(strSegment).i16(1);
    bytes.insert(bytes.end(), seg.b.begin(), seg.b.end());
    CloseDrawing();
    bool ok = false;
    EXPECT_EQ(ReadBytesAsFile(bytes, &ok), rcDroppedUnknown);
    EXPECT_TRUE(ok);
    EXPECT_EQ(second.objects, nullptr);
}

TEST_F(DrawingReaderTest, SelectionRecordKeepsOrderAndSkipsUnknownNumbers)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    PointObject* c = Point(3, 3, "C");
    std::vector<uint8_t> bytes = SaveBytes();
    std::vector<int32_t> numbers = {c->fileNumber, -1, 99, a->fileNumber};
    Le sel;
    sel.i16(2000).i32(16);
    for (int32_t n : numbers)
        sel.i32(n);
    bytes.insert(bytes.end(), sel.b.begin(), sel.b.end());
    (void)b;
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    // C selected first, A last: A heads the selection (newest first).
    ASSERT_NE(second.selection, nullptr);
    EXPECT_STREQ(second.selection->label.text, "A");
    ASSERT_NE(second.selection->selNext, nullptr);
    EXPECT_STREQ(second.selection->selNext->label.text, "C");
    EXPECT_EQ(second.selection->selNext->selNext, nullptr);
}

TEST_F(DrawingReaderTest, UnknownFontIsKeptAndWrittenAgain)
{
    PointObject* a = Point(1, 1, "A");
    a->textStyle.fontIndex = 7; // beyond the installed fonts and the drawing's names
    PointObject* b = Point(2, 2, "B");
    b->textStyle.fontIndex = 2;
    std::vector<uint8_t> bytes = SaveBytes();
    // Replace the font record with one naming an unknown face for index 7
    // and a known face, in another case, for index 2.
    size_t fontAt = bytes.size() - (6 + 2 * 34);
    bytes.resize(fontAt);
    Le fonts;
    fonts.i16(2001).i32(68).i16(7).text("Fancy Script", 32).i16(2).text("times new roman", 32);
    bytes.insert(bytes.end(), fonts.b.begin(), fonts.b.end());
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 2u);
    GeoObject* readA = std::string(objs[0]->label.text) == "A" ? objs[0] : objs[1];
    GeoObject* readB = readA == objs[0] ? objs[1] : objs[0];
    EXPECT_EQ(readA->textStyle.fontIndex, 3); // FontCount: the first name appended
    EXPECT_EQ(readB->textStyle.fontIndex, 2); // found in the installed list
    ASSERT_NE(second.fontNames, nullptr);
    EXPECT_STREQ(static_cast<StoredFontName*>(second.fontNames)->faceName, "Fancy Script");
    char name[32];
    FontNameForIndex(3, name);
    EXPECT_STREQ(name, "Fancy Script");
    // Saved again, index 3 carries the same name.
    std::vector<uint8_t> again = SaveBytes();
    std::string tail(again.end() - 68, again.end());
    EXPECT_NE(tail.find("Fancy Script"), std::string::npos);
}

TEST_F(DrawingReaderTest, FontMissingFromTheRecordGetsTheDefault)
{
    PointObject* a = Point(1, 1, "A");
    a->textStyle.fontIndex = 2;
    std::vector<uint8_t> bytes = SaveBytes();
    size_t fontAt = bytes.size() - (6 + 34);
    bytes.resize(fontAt);
    Le fonts;
    fonts.i16(2001).i32(34).i16(1).text("SimSun", 32);
    bytes.insert(bytes.end(), fonts.b.begin(), fonts.b.end());
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    EXPECT_EQ(second.objects->textStyle.fontIndex, 0);
}

TEST_F(DrawingReaderTest, ExtensionNoticeShowsAndDashedRecordIsAlwaysBigEndian)
{
    PointObject* a = Point(1, 1, "A");
    (void)a;
    std::vector<uint8_t> bytes = SaveBytes();
    Le more;
    more.i16(1500).i32(3).raw("Nxy");
    more.i16(2010).i32(8).i32(1).u8(0).u8(0).u8(0).u8(1); // 01 00 00 00 is 16777216: no object; then 1
    bytes.insert(bytes.end(), more.b.begin(), more.b.end());
    CloseDrawing();
    RecordingBox box;
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    ASSERT_EQ(box.simple.size(), 1u);
    EXPECT_EQ(box.simple[0].text, "N");
    EXPECT_EQ(box.simple[0].icon, smiExclamation);
    EXPECT_EQ(second.objects->lineWeight, lwDashed);
}

TEST_F(DrawingReaderTest, FreeRecordAlwaysReadsAsFreeAndHeaderValuesAreKeptInRange)
{
    PointObject* a = Point(1, 1, "A");
    a->construction = ckMidpoint; // no parents: stored without any
    a->lineWeight = 3;
    a->label.hasSubscript = 1;
    a->label.subscriptPos = 40;
    a->traced = 1;
    CircleObject* c = Add(NewCircle(RealPoint{0, 0}, 5, 0, 0, RECT{}, tiCircle, ckCircleByPoint), {a}, "c");
    c->traced = 1;
    std::vector<uint8_t> bytes = SaveBytes();
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0]->construction, ckFree);
    EXPECT_EQ(objs[0]->lineWeight, lwThin);
    EXPECT_EQ(objs[0]->label.subscriptPos, 0);
    EXPECT_EQ(objs[0]->traced, 1); // points keep 1
    EXPECT_EQ(objs[1]->traced, 3); // other kinds trace with 3
    EXPECT_EQ(objs[1]->construction, ckCircleByPoint);
}

TEST_F(DrawingReaderTest, EveryMeasureKindAndFormIsReadBack)
{
    // One measurement of each kind; coordinates and equations with a form.
    PointObject* a = Point(1, 1, "A");
    for (uint8_t kind = 0; kind < kMeasureKindCount; ++kind) {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, kind == mkCalculation ? 0 : -1);
        m->measureKind = kind;
        m->form = kind >= mkCoordinates && kind <= mkCircleEquation ? efCircleGeneral : 0;
        Add(m, {a}, "m");
    }
    std::vector<uint8_t> bytes = SaveBytes();
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 1u + kMeasureKindCount);
    std::vector<int> seen(kMeasureKindCount, 0);
    for (size_t i = 1; i < objs.size(); ++i) {
        const Measurement* m = AsMeasurement(objs[i]);
        ASSERT_LT(m->measureKind, kMeasureKindCount);
        ++seen[m->measureKind];
        EXPECT_EQ(m->form, m->measureKind >= mkCoordinates && m->measureKind <= mkCircleEquation ? efCircleGeneral : 0);
    }
    EXPECT_EQ(seen, std::vector<int>(kMeasureKindCount, 1));
    // A kind beyond the last is damage: the record after the point's.
    const size_t kindAt = 326 + 116 + 12 + 116 + 4;
    ASSERT_LT(bytes[kindAt], kMeasureKindCount);
    bytes[kindAt] = kMeasureKindCount;
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcDamaged);
}

// A measurement copied without its parents is saved with the value it
// stands for after its texts, as growth of its record, which a reader that
// does not know it skips: the fields before it are where they always were and
// the record's length counts it. The value comes back; one that does not hold
// together is passed over.
TEST_F(DrawingReaderTest, AMeasurementWithoutItsParentsIsReadWithTheValueItStandsFor)
{
    Measurement* m = NewMeasurementRecord(tiCoordinates, ckFree, -1);
    m->measureKind = mkCoordinates;
    m->form = efRectangular;
    std::strcpy(m->labelText, "P: ");
    KeptValue kept;
    kept.valueDefined = 1;
    kept.componentCount = kKeptComponentCount;
    for (int i = 0; i < kKeptComponentCount; ++i)
        kept.components[i] = i == 3 ? NAN : 1.25 * (i + 1);
    KeepValue(m, kept);
    Add(m, {}, "m");
    std::vector<uint8_t> bytes = SaveBytes();

    // The only record: header, then margins, kind, form, name flag, the
    // three counted texts (empty, "P: ", empty) and the value.
    const size_t record = 326, payload = record + 116, value = payload + 7 + 1 + 4 + 1;
    const size_t tail = KeptValueSize(kKeptComponentCount);
    ASSERT_EQ(bytes.size(), value + tail + 6 + 34);   // and the font names record
    EXPECT_EQ(bytes[payload + 4], mkCoordinates);
    EXPECT_EQ(bytes[payload + 5], efRectangular);
    EXPECT_EQ(bytes[payload + 8], 3);
    EXPECT_EQ(bytes[value], 1);
    EXPECT_EQ(bytes[value + 9], kKeptComponentCount);
    const int32_t recordLength = bytes[record + 2] | bytes[record + 3] << 8 | bytes[record + 4] << 16;
    EXPECT_EQ(recordLength, static_cast<int32_t>(116 + value - payload + tail));

    CloseDrawing();
    ASSERT_EQ(ReadBytesAsFile(bytes), rcOk);
    ASSERT_EQ(ObjectsOldestFirst(second).size(), 1u);
    const Measurement* read = AsMeasurement(ObjectsOldestFirst(second)[0]);
    EXPECT_EQ(read->construction, ckFree);
    EXPECT_TRUE(read->keepsValue);
    EXPECT_TRUE(read->valueDefined);
    EXPECT_STREQ(read->labelText, "P: ");
    for (int i = 0; i < kKeptComponentCount; ++i) {
        if (i == 3)
            EXPECT_TRUE(std::isnan(read->keptComponents[i]));
        else
            EXPECT_EQ(read->keptComponents[i], kept.components[i]) << i;
    }

    struct Damage {
        const char* what;
        size_t at;
        uint8_t byte;
    } cases[] = {
        {"more components than there are", value + 9, kKeptComponentCount + 1},
        {"components that a coordinates measurement does not have", value + 9, 2},
        {"no components for one that has them", value + 9, 0},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = bytes;
        bad[c.at] = c.byte;
        CloseDrawing();
        ASSERT_EQ(ReadBytesAsFile(bad), rcOk);
        ASSERT_EQ(ObjectsOldestFirst(second).size(), 1u);
        const Measurement* passed = AsMeasurement(ObjectsOldestFirst(second)[0]);
        EXPECT_FALSE(passed->keepsValue);
        EXPECT_STREQ(passed->labelText, "P: ");
    }
    // The record cut short before its value ends: the value is not there.
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(value + 5));
        const int32_t shorter = recordLength - static_cast<int32_t>(tail - 5);
        cut[record + 2] = static_cast<uint8_t>(shorter);
        cut[record + 3] = static_cast<uint8_t>(shorter >> 8);
        CloseDrawing();
        ASSERT_EQ(ReadBytesAsFile(cut), rcOk);
        ASSERT_EQ(ObjectsOldestFirst(second).size(), 1u);
        EXPECT_FALSE(AsMeasurement(ObjectsOldestFirst(second)[0])->keepsValue);
    }
}

// A table's column names its parent measurement by its place among the
// table's parents. When the writer leaves one of them out (undefined, its
// own parent gone), the table is read undefined without that column, the
// other columns keep their measurements, and the drawing saves and reads
// back as it is.
TEST_F(DrawingReaderTest, ATableLosesTheColumnsOfLeftOutParents)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* gone = Point(2, 2, "G");
    gone->defined = 0;   // undefined and free: left out, and what hangs on it
    Measurement* kept = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    kept->measureKind = mkCoordinates;
    Add(kept, {a}, "m");
    Measurement* lost = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    lost->measureKind = mkCoordinates;
    lost->defined = 0;
    Add(lost, {gone}, "n");
    TableObject* t = NewTableRecord(2, 1, 2 * 2 * kTableCellSize);
    ASSERT_NE(t, nullptr);
    t->typeId = tiTable;
    t->construction = ckTable;
    std::strcpy(TableHeader(t, 0), "m");
    std::strcpy(TableHeader(t, 1), "n");
    // Descriptor row: column 0 shows parent 2 (m), column 1 parent 1 (n);
    // the value row holds a mark per column.
    auto put = [&](int row, int column, int16_t v, uint8_t mark) {
        uint8_t* c = t->cells + kTableCellSize * (row * 2 + column);
        c[0] = static_cast<uint8_t>(v & 0xFF);
        c[1] = static_cast<uint8_t>(v >> 8);
        c[4] = mark;
    };
    put(0, 0, 2, 0);
    put(0, 1, 1, 0);
    put(1, 0, 0, 7);
    put(1, 1, 0, 9);
    Add(t, {lost, kept}, "T");

    std::vector<uint8_t> bytes = SaveBytes();
    CloseDrawing();
    ASSERT_EQ(ReadBytesAsFile(bytes), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 3u);   // A, m and the table
    TableObject* read = AsTable(objs[2]);
    ASSERT_EQ(read->kind, okTable);
    EXPECT_EQ(read->defined, 0);
    ASSERT_EQ(read->columnCount, 1);
    EXPECT_STREQ(TableHeader(read, 0), "m");
    EXPECT_EQ(read->cells[0] | read->cells[1] << 8, 1);   // its one parent
    EXPECT_EQ(read->cells[kTableCellSize + 4], 7);
    ASSERT_NE(LinkCellAt(read->parentChain), nullptr);
    EXPECT_EQ(LinkCellAt(read->parentChain)->first, objs[1]);

    // Saved again, it reads back the same.
    std::vector<uint8_t> again = SaveBytes();
    CloseDrawing();
    ASSERT_EQ(ReadBytesAsFile(again), rcOk);
    auto objs2 = ObjectsOldestFirst(second);
    ASSERT_EQ(objs2.size(), 3u);
    EXPECT_EQ(AsTable(objs2[2])->columnCount, 1);
}

TEST_F(DrawingReaderTest, RecordsLongerThanKnownAreSkipped)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(5, 5, "B");
    Segment(a, b, "s");
    std::vector<uint8_t> bytes = SaveBytes();
    // Grow the header by 10 bytes and the first record's payload by 6.
    std::vector<uint8_t> grown(bytes.begin(), bytes.begin() + 326);
    grown[12] = static_cast<uint8_t>(336 & 0xFF);
    grown[13] = static_cast<uint8_t>(336 >> 8);
    grown.insert(grown.end(), 10, 0xEE);
    size_t rec = 326;
    int32_t len = bytes[rec + 2] | bytes[rec + 3] << 8;
    std::vector<uint8_t> first(bytes.begin() + rec, bytes.begin() + rec + len);
    first[2] = static_cast<uint8_t>(len + 6);
    first.insert(first.begin() + 116 + 12, 6, 0xAB);
    grown.insert(grown.end(), first.begin(), first.end());
    grown.insert(grown.end(), bytes.begin() + rec + len, bytes.end());
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(grown), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 3u);
    EXPECT_EQ(Parents(objs[2]).size(), 2u);
}

TEST_F(DrawingReaderTest, ParentNumbersSkipMinusOneAndPairInCells)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    PointObject* c = Point(3, 3, "C");
    InteriorObject* p = NewInterior(ckPolygonInterior, 3);
    Add(p, {a, b, c}, "p");
    std::vector<uint8_t> bytes = SaveBytes();
    // The polygon's parent list (1, 2, 3 in some order) becomes (x, -1, y, z).
    size_t at = 326;
    for (int i = 0; i < 3; ++i)
        at += static_cast<size_t>(bytes[at + 2] | bytes[at + 3] << 8);
    int32_t len = bytes[at + 2] | bytes[at + 3] << 8;
    size_t numbers = at + static_cast<size_t>(len) - 6;
    std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + static_cast<long>(numbers));
    Le list;
    list.i16(1).i16(-1).i16(2).i16(3);
    changed.insert(changed.end(), list.b.begin(), list.b.end());
    changed.insert(changed.end(), bytes.begin() + static_cast<long>(at) + len, bytes.end());
    changed[at + 2] = static_cast<uint8_t>(len + 2);
    changed[at + 16] = 4; // refCount
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(changed), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 4u);
    LinkCell* first = LinkCellAt(objs[3]->parentChain);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->first, objs[0]);
    EXPECT_EQ(first->second, objs[1]);
    LinkCell* next = LinkCellAt(first->next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->first, objs[2]);
    EXPECT_EQ(next->second, nullptr);
}

// The labels of an object's parents or dependants, in chain order.
std::vector<std::string> ChainLabels(LinkHandle head)
{
    std::vector<std::string> labels;
    ForEachInChain(head, [&](GeoObject* o) { labels.push_back(o->label.text); });
    return labels;
}

// A polygon on twenty vertices names more parents than a record usually does;
// one vertex has several dependants, made before and after the polygon. The
// parents are read in their order, the dependants in the order of their
// records.
TEST_F(DrawingReaderTest, ManyParentsAndManyDependantsAreLinkedInTheirOrder)
{
    std::vector<PointObject*> vertices;
    for (int i = 0; i < 20; ++i)
        vertices.push_back(Point(static_cast<float>(10 * i), static_cast<float>(i % 3), ("V" + std::to_string(i)).c_str()));
    Segment(vertices[0], vertices[5], "s1");
    InteriorObject* polygon = NewInterior(ckPolygonInterior, 20);
    RealPoint* v = InteriorWorldVertices(polygon);
    for (int i = 0; i < 20; ++i)
        v[i] = vertices[static_cast<size_t>(i)]->position;
    Add(polygon, std::vector<GeoObject*>(vertices.begin(), vertices.end()), "P");
    Segment(vertices[7], vertices[0], "s2");
    Midpoint(Segment(vertices[0], vertices[9], "s3"), "M");
    const std::vector<std::string> parents = ChainLabels(polygon->parentChain);
    ASSERT_EQ(parents.size(), 20u);
    std::vector<uint8_t> bytes = SaveBytes();
    std::vector<std::pair<int32_t, std::string>> numbered;
    ForEachInChain(vertices[0]->childChain, [&](GeoObject* o) { numbered.push_back({o->fileNumber, o->label.text}); });
    ASSERT_EQ(numbered.size(), 4u);
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> dependants;
    for (auto& [number, label] : numbered)
        dependants.push_back(label);
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    GeoObject* readPolygon = nullptr;
    GeoObject* readFirst = nullptr;
    for (GeoObject* o = second.objects; o; o = o->next) {
        if (std::string(o->label.text) == "P")
            readPolygon = o;
        if (std::string(o->label.text) == "V0")
            readFirst = o;
    }
    ASSERT_NE(readPolygon, nullptr);
    ASSERT_NE(readFirst, nullptr);
    EXPECT_EQ(ChainLabels(readPolygon->parentChain), parents);
    EXPECT_EQ(ChainLabels(readFirst->childChain), dependants);
    // Every vertex has the polygon among its dependants.
    for (GeoObject* p : Parents(readPolygon)) {
        const std::vector<std::string> d = ChainLabels(p->childChain);
        EXPECT_NE(std::find(d.begin(), d.end(), "P"), d.end()) << p->label.text;
    }
}

// Objects whose fonts change from one to the next: each gets the index its
// own font has now, whether known, new to the drawing or missing from the
// record.
TEST_F(DrawingReaderTest, FontsOfNeighbouringObjectsAreEachMappedOnTheirOwn)
{
    const int16_t stored[] = {2, 7, 7, 2, 5, 2, 7};
    for (size_t i = 0; i < std::size(stored); ++i)
        Point(static_cast<float>(i), 1, ("A" + std::to_string(i)).c_str())->textStyle.fontIndex = stored[i];
    std::vector<uint8_t> bytes = SaveBytes();
    // The font record now names 7 (an unknown face) and 2 (a known one); 5 is
    // not in it.
    const size_t fontAt = bytes.size() - (6 + 3 * 34);
    bytes.resize(fontAt);
    Le fonts;
    fonts.i16(2001).i32(68).i16(7).text("Fancy Script", 32).i16(2).text("times new roman", 32);
    bytes.insert(bytes.end(), fonts.b.begin(), fonts.b.end());
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    // 7 becomes the first name appended after the installed fonts, 2 stays
    // and 5 takes the default.
    const std::map<int16_t, int16_t> now{{7, 3}, {2, 2}, {5, 0}};
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), std::size(stored));
    for (GeoObject* o : objs) {
        const size_t i = static_cast<size_t>(std::stoi(o->label.text + 1));
        EXPECT_EQ(o->textStyle.fontIndex, now.at(stored[i])) << o->label.text;
    }
}

// A table whose second column's measurement was left out of the file keeps
// its first column, named by its new place among the parents, and is saved
// so that it reads again. (It used to name a parent it no longer had, and the
// program could not open what it had saved.)
TEST_F(DrawingReaderTest, ATableKeepsTheColumnsOfTheParentsRead)
{
    Measurement* kept = NewMeasurementRecord(tiMeasurement, ckFree, -1);
    Add(kept, {}, "m1");
    Measurement* gone = NewMeasurementRecord(tiMeasurement, ckFree, -1);
    gone->defined = 0;   // free and undefined: left out of the file
    Add(gone, {}, "m2");
    TableObject* t = NewTableRecord(2, 1, 20);
    std::strcpy(TableHeader(t, 0), "gone");
    std::strcpy(TableHeader(t, 1), "kept");
    t->cells[0] = 2;   // column 1 shows parent 2, the one left out
    t->cells[5] = 1;   // column 2 shows parent 1
    t->cells[10] = 0xAA;
    t->cells[15] = 0xBB;
    t->typeId = tiTable;
    t->construction = ckTable;
    Add(t, {kept, gone}, "T");
    std::vector<uint8_t> bytes = SaveBytes();
    CloseDrawing();
    ASSERT_EQ(ReadBytesAsFile(bytes), rcOk);
    auto objs = ObjectsOldestFirst(second);
    ASSERT_EQ(objs.size(), 2u);
    TableObject* read = AsTable(objs[1]);
    ASSERT_EQ(read->columnCount, 1);
    EXPECT_STREQ(TableHeader(read, 0), "kept");
    EXPECT_EQ(read->cells[0], 1);
    EXPECT_EQ(read->cells[5], 0xBB);
    EXPECT_EQ(read->cellsSize, 10);
    EXPECT_EQ(read->defined, 0);

    std::string again = dir.File("again.qdv");
    ASSERT_TRUE(SaveDravelFile(again.c_str()));
    CloseDrawing();
    bool ok = false;
    EXPECT_EQ(ReadFile(again, &ok), rcOk);
    EXPECT_TRUE(ok);
    EXPECT_EQ(AsTable(ObjectsOldestFirst(second)[1])->columnCount, 1);
}

TEST_F(DrawingReaderTest, OnlySelectedButtonBecomesThePendingButton)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    StraightObject* s = Segment(a, b, "s");
    ActionButton* btn = NewButtonRecord(tiActionButton, ckActionButton, 0, 0);
    btn->buttonType = abShow;
    btn->count = 1;
    Add(btn, {s}, "Show");
    AddToSelection(btn);
    std::vector<uint8_t> bytes = SaveBytes();
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    ASSERT_NE(second.pendingButton, nullptr);
    EXPECT_EQ(second.pendingButton->kind, okButton);
    EXPECT_EQ(AsButton(second.pendingButton)->outerSeries, nullptr);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(DrawingReaderTest, WithHistoryEveryObjectReadGetsItsUndoInReadOrder)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    StraightObject* s = Segment(a, b, "s");
    CaptionObject* t = NewCaption(tiCaption, ckFree);
    Add(t, {}, "t");
    PointObject* r = Add(NewPoint(RealPoint{3, 3}, tiPoint, ckReflect), {a, s}, "R");
    r->hidden = 1;
    std::string name = dir.File("h.qdv");
    ASSERT_TRUE(SaveDravelFile(name.c_str()));
    std::vector<std::pair<std::string, uint8_t>> pushed;
    GetUndoHooks().pushObjectUndo = [&](GeoObject* o, uint8_t action) { pushed.push_back({o->label.text, action}); };
    GetDrawingFileHooks().hideObjects = [&](GeoObject* chain) {
        for (GeoObject* o = chain; o; o = o->scratchNext) {
            pushed.push_back({std::string("hide ") + o->label.text, 0});
            o->hidden = 1;
        }
    };
    Dravel& d = OpenSecond();
    auto stream = OpenFileStream(name.c_str(), smOpenRead, 1024, 1);
    int16_t result = 1;
    ASSERT_TRUE(ReadDravelFile(*stream, d, 1, 0, result));
    EXPECT_EQ(result, rcOk);
    // Captions are written, free objects drawn, reflections drawn reflected,
    // other constructions constructed; the hidden ones are hidden again last.
    std::vector<std::pair<std::string, uint8_t>> expected = {
        {"t", 20}, {"B", 1}, {"A", 1}, {"s", 3}, {"R", 2}, {"hide R", 0}};
    EXPECT_EQ(pushed, expected);
    EXPECT_EQ(d.anyHidden, 1);
}

TEST_F(DrawingReaderTest, CalculationProgramIsNeverTakenFromTheFile)
{
    PointObject* a = Point(1, 1, "A");
    PointObject* b = Point(2, 2, "B");
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, 2);
    int16_t keys[2] = {-12, -13};
    std::memcpy(CalculationKeys(AsCalculation(m)), keys, sizeof keys);
    Add(m, {a, b}, "c");
    std::vector<uint8_t> bytes = SaveBytes();
    // Put bytes into the calculation's param1 slot of the file.
    size_t at = 326;
    for (int i = 0; i < 2; ++i)
        at += static_cast<size_t>(bytes[at + 2] | bytes[at + 3] << 8);
    ASSERT_EQ(bytes[at + 28], okText);
    bytes[at + 18] = 0xEF;
    bytes[at + 19] = 0xBE;
    bytes[at + 20] = 0xAD;
    bytes[at + 21] = 0xDE;
    int compiled = 0;
    GetDrawingFileHooks().compileCalculation = [&](GeoObject* o) {
        EXPECT_EQ(o->param1.pointer, nullptr);
        ++compiled;
        return true;
    };
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    EXPECT_EQ(compiled, 1);
    EXPECT_EQ(second.objects->param1.pointer, nullptr);
}

TEST_F(DrawingReaderTest, CalculationThatDoesNotCompileDamagesTheFile)
{
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckFree, 1);
    CalculationKeys(AsCalculation(m))[0] = -12;
    Add(m, {}, "c");
    std::vector<uint8_t> bytes = SaveBytes();
    GetDrawingFileHooks().compileCalculation = [](GeoObject*) { return false; };
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcDamaged);
}

TEST_F(DrawingReaderTest, CustomTransformationsTravelInRecord2005)
{
    Point(1, 1, "A");
    auto& hooks = GetDrawingFileHooks();
    hooks.getTransformationsRecordSize = [](int16_t& count) {
        count = 1;
        return int32_t{6};
    };
    hooks.writeTransformationsRecord = [](int16_t count, FileStream& stream) {
        uint8_t body[6] = {static_cast<uint8_t>(count), 0, 'r', 'o', 't', '!'};
        stream.Write(body, sizeof body);
        return stream.status == stOk;
    };
    std::vector<uint8_t> bytes = SaveBytes();
    std::vector<uint8_t> tail(bytes.end() - 12, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0xD5, 0x07, 6, 0, 0, 0, 1, 0, 'r', 'o', 't', '!'}));
    std::string got;
    hooks.readTransformationsRecord = [&](const uint8_t* body, int32_t length, const PointerArrayView& map,
                                          bool macForm) {
        EXPECT_EQ(length, 6);   // exactly the body, nothing of what follows
        got.assign(reinterpret_cast<const char*>(body) + 2, 2);
        EXPECT_FALSE(macForm);
        EXPECT_NE(map.At(1), nullptr);
        return true;
    };
    CloseDrawing();
    EXPECT_EQ(ReadBytesAsFile(bytes), rcOk);
    EXPECT_EQ(got, "ro");
}

} // namespace
} // namespace vistrel
