// The metafile recorder and reader: records read back as they were made,
// the 16-bit limits of the device, objects released only when nothing uses
// them, the placeable header, and damaged metafiles refused.
#include "platform/metafile_device_context.h"
#include "platform/metafile_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/fixed_text_metrics.h"

namespace vistrel {
namespace {

MetafileDeviceContext Recorder() { return MetafileDeviceContext(std::make_shared<FixedTextMetrics>()); }

// Returns an empty metafile after a failure, since a function with a result cannot use ASSERT.
// Callers that index the records should check their number first.
ParsedMetafile Parse(const std::vector<uint8_t>& bytes)
{
    std::string why;
    std::optional<ParsedMetafile> m = ParseMetafile(bytes.data(), bytes.size(), &why);
    EXPECT_TRUE(m) << why;
    return m ? *m : ParsedMetafile{};
}

std::vector<uint16_t> Functions(const ParsedMetafile& m)
{
    std::vector<uint16_t> f;
    for (const MetafileRecord& r : m.records)
        f.push_back(r.function);
    return f;
}

int CountOf(const ParsedMetafile& m, uint16_t function)
{
    const std::vector<uint16_t> f = Functions(m);
    return static_cast<int>(std::count(f.begin(), f.end(), function));
}

TEST(MetafileTest, RecordsReadBackWithTheirParametersInTheFormatsOrder)
{
    MetafileDeviceContext dc = Recorder();
    dc.SetWindowOrg({10, 20});
    dc.SetWindowExt({300, 200});
    dc.MoveTo({15, 25});
    dc.LineTo({115, -30});
    EXPECT_TRUE(dc.Ellipse({1, 2, 41, 52}));
    const DevPoint tri[3] = {{0, 0}, {10, 0}, {5, 8}};
    dc.Polygon(tri, 3);
    dc.TextOut({7, 9}, "AB\xd6\xd0");
    const std::vector<uint8_t> bytes = dc.Close();
    const ParsedMetafile m = Parse(bytes);
    // The header counts the whole file in words.
    EXPECT_EQ(bytes[6] | (bytes[7] << 8) | (bytes[8] << 16), int(bytes.size() / 2));
    // Guards the fixed indexes below. Seven calls give seven records: the end record is not in the
    // list.
    ASSERT_EQ(Functions(m), (std::vector<uint16_t>{wmfSetWindowOrg, wmfSetWindowExt, wmfMoveTo, wmfLineTo, wmfEllipse,
                                                   wmfPolygon, wmfExtTextOut}));
    // Parameters are stored last one first, so y comes before x, and a rectangle runs bottom,
    // right, top, left: {1, 2, 41, 52} becomes 52, 41, 2, 1. Polygon points are the exception:
    // after their count they keep x before y.
    EXPECT_EQ(m.records[0].params, (std::vector<int16_t>{20, 10}));
    EXPECT_EQ(m.records[1].params, (std::vector<int16_t>{200, 300}));
    EXPECT_EQ(m.records[3].params, (std::vector<int16_t>{-30, 115}));
    EXPECT_EQ(m.records[4].params, (std::vector<int16_t>{52, 41, 2, 1}));
    EXPECT_EQ(m.records[5].params, (std::vector<int16_t>{3, 0, 0, 10, 0, 5, 8}));
    // y, x, the byte count, the options, then the GBK bytes two by two.
    const std::vector<int16_t>& text = m.records[6].params;
    // Four words of position, count and options, and two words for the four bytes of text.
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[2], 4);
    // The first byte of each pair is the low one: 'A' 0x41 and 'B' 0x42 make 0x4241.
    EXPECT_EQ(uint16_t(text[4]), 0x4241);
    EXPECT_EQ(uint16_t(text[5]), 0xD0D6);
    // The window is the origin plus the extent: 10 + 300 = 310 and 20 + 200 = 220.
    EXPECT_EQ(MetafileWindow(m), (DevRect{10, 20, 310, 220}));
}

TEST(MetafileTest, CurvesBeyondTheDevicesCoordinatesAreRefusedAndNotRecorded)
{
    // Both the edges and the size must fit in 16 signed bits. In the second case each edge fits,
    // but 16384 + 16384 is one more than 32767; the last case has a height of exactly 32767 and
    // still passes.
    struct Case {
        DevRect r;
        bool fits;
    } cases[] = {
        {{-16000, -16000, 16000, 16000}, true},
        {{-16384, 0, 16384, 10}, false},    // 32768 wide
        {{0, 0, 40000, 10}, false},          // a coordinate beyond 32767
        {{-40000, 0, -39000, 10}, false},
        {{0, -32767, 10, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.right);
        MetafileDeviceContext dc = Recorder();
        EXPECT_EQ(dc.Ellipse(c.r), c.fits);
        EXPECT_EQ(dc.Arc(c.r, {0, 0}, {1, 1}), c.fits);
        EXPECT_EQ(dc.Pie(c.r, {0, 0}, {1, 1}), c.fits);
        EXPECT_EQ(dc.Chord(c.r, {0, 0}, {1, 1}), c.fits);
        // Each accepted curve makes one record, and a refused one leaves nothing behind.
        EXPECT_EQ(dc.RecordCount(), c.fits ? 4u : 0u);
    }
    // An arc whose end lies beyond the device.
    MetafileDeviceContext dc = Recorder();
    EXPECT_FALSE(dc.Arc({0, 0, 10, 10}, {50000, 0}, {1, 1}));
}

TEST(MetafileTest, LineCoordinatesAreClampedToSixteenBits)
{
    MetafileDeviceContext dc = Recorder();
    dc.MoveTo({-100000, 5});
    dc.LineTo({100000, 40000});
    const ParsedMetafile m = Parse(dc.Close());
    ASSERT_EQ(m.records.size(), 2u);
    // Lines are clamped where curves are refused. The lower limit is -32767, not -32768, so the
    // range is the same on both sides.
    EXPECT_EQ(m.records[0].params, (std::vector<int16_t>{5, -32767}));
    EXPECT_EQ(m.records[1].params, (std::vector<int16_t>{32767, 32767}));
}

// Plays the object records: which slot holds what, and whether a selected
// slot was ever deleted while a state still used it.
struct SlotCheck {
    // A deleted slot stays in the map as false, which makes its number free for the next object.
    std::map<int, bool> live;
    // The slot named by the last select record, whatever kind of object it holds; -1 before the
    // first.
    int selectedPen = -1;
    bool deletedInUse = false;
    // The largest number of slots in use at one time.
    size_t most = 0;
    void Run(const ParsedMetafile& m)
    {
        std::vector<int> saved;
        for (const MetafileRecord& r : m.records) {
            if (r.function == wmfCreatePenIndirect || r.function == wmfCreateBrushIndirect ||
                r.function == wmfCreateFontIndirect) {
                // A player gives a new object the lowest free slot, and later records name it by
                // that number. With slots 0 and 1 taken and 0 deleted, the next object becomes 0
                // again.
                int slot = 0;
                while (live.count(slot) && live[slot])
                    ++slot;
                live[slot] = true;
                size_t n = 0;
                for (auto& [s, l] : live)
                    n += l;
                most = std::max(most, n);
            } else if (r.function == wmfDeleteObject) {
                // A slot held by a saved state counts as used, because a restore would select it
                // again.
                if (r.params[0] == selectedPen ||
                    std::find(saved.begin(), saved.end(), r.params[0]) != saved.end())
                    deletedInUse = true;
                live[r.params[0]] = false;
            } else if (r.function == wmfSelectObject) {
                selectedPen = r.params[0];
            } else if (r.function == wmfSaveDC) {
                // Keeps the selection for the matching restore. Run takes each restore as one
                // level back and does not look at its parameter.
                saved.push_back(selectedPen);
            } else if (r.function == wmfRestoreDC) {
                if (!saved.empty()) {
                    selectedPen = saved.back();
                    saved.pop_back();
                }
            }
        }
    }
};

TEST(MetafileTest, ObjectsAreDeletedOnlyWhenNoStateUsesThem)
{
    MetafileDeviceContext dc = Recorder();
    // Fifty different pens in turn: if the replaced ones were not deleted, they would fill fifty
    // slots and break the limit of three below.
    for (int i = 0; i < 50; ++i)
        dc.SelectPen(Pen::Solid(Rgb(uint8_t(i), 0, 0)));
    dc.SelectPen(Pen::Solid(kBlack, 3));
    // The saved state now holds the black pen of width 3. The next two pens replace it and each
    // other, yet its slot must outlive both so that the restore finds it.
    const int level = dc.SaveDC();
    dc.SelectPen(Pen::Solid(kWhite));
    dc.SelectPen(Pen::Solid(Rgb(1, 2, 3)));
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(dc.CurrentPen(), Pen::Solid(kBlack, 3));
    dc.LineTo({5, 5});
    const std::vector<uint8_t> bytes = dc.Close();
    const ParsedMetafile m = Parse(bytes);
    SlotCheck check;
    check.Run(m);
    EXPECT_FALSE(check.deletedInUse);
    // Three slots leave room for the pen of the saved state, the current pen and a new one made
    // before the current one is deleted.
    EXPECT_LE(check.most, 3u);
    EXPECT_LE(m.objectCount, 3);
    // A player sizes its object table from this header field, so it must not be less than the
    // peak.
    EXPECT_GE(m.objectCount, check.most);
}

TEST(MetafileTest, ThePlaceableHeaderCarriesTheBoxAndItsChecksum)
{
    const std::vector<uint8_t> h = PlaceableMetafileHeader({-5, 10, 300, 200}, 96);
    ASSERT_EQ(h.size(), 22u);
    EXPECT_EQ((std::vector<uint8_t>(h.begin(), h.begin() + 4)), (std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A}));
    // The checksum is the exclusive or of the first ten words, kept in the eleventh at bytes 20
    // and 21.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(h[i] | (h[i + 1] << 8));
    EXPECT_EQ(sum, uint16_t(h[20] | (h[21] << 8)));
    MetafileDeviceContext dc = Recorder();
    dc.LineTo({1, 1});
    std::vector<uint8_t> file = h;
    const std::vector<uint8_t> bits = dc.Close();
    // A placeable file is this header with an ordinary metafile straight after it.
    file.insert(file.end(), bits.begin(), bits.end());
    const ParsedMetafile m = Parse(file);
    EXPECT_TRUE(m.placeable);
    EXPECT_EQ(m.box, (DevRect{-5, 10, 300, 200}));
    EXPECT_EQ(m.unitsPerInch, 96);
}

TEST(MetafileTest, DamagedMetafilesAreRefused)
{
    MetafileDeviceContext dc = Recorder();
    dc.MoveTo({1, 2});
    dc.LineTo({3, 4});
    const std::vector<uint8_t> good = dc.Close();
    std::vector<uint8_t> placeable = PlaceableMetafileHeader({0, 0, 10, 10}, 96);
    placeable.insert(placeable.end(), good.begin(), good.end());
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only, cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    // The end record is three words, so six bytes less leaves whole records with nothing to close
    // them.
    cases.push_back({"no end record", std::vector<uint8_t>(good.begin(), good.end() - 6)});
    auto zeroSize = good;
    // The header takes 18 bytes, so bytes 18 to 21 are the first record's size in words. A reader
    // that accepted zero would never move on.
    zeroSize[18] = zeroSize[19] = zeroSize[20] = zeroSize[21] = 0;
    cases.push_back({"record of no size", zeroSize});
    auto beyond = good;
    // Makes that size 0x7FFF words, far more than the file holds.
    beyond[18] = 0xFF;
    beyond[19] = 0x7F;
    cases.push_back({"record beyond the data", beyond});
    auto version = good;
    version[4] = 0x77;
    cases.push_back({"unknown version", version});
    auto checksum = placeable;
    // Flipping one bit spoils only the checksum; the box and the metafile behind it are unchanged.
    checksum[20] ^= 1;
    cases.push_back({"placeable checksum", checksum});
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ParseMetafile(c.bytes.data(), c.bytes.size()));
    }
    // The undamaged bytes are read, so each refusal above comes from its damage.
    EXPECT_TRUE(ParseMetafile(good.data(), good.size()));
    EXPECT_TRUE(ParseMetafile(placeable.data(), placeable.size()));
}

TEST(MetafileTest, DrawTextLaysLinesOutAsTheRasterContextDoes)
{
    MetafileDeviceContext dc = Recorder();
    DevRect r{0, 0, 200, 100};
    // With kCalcRect the text is only measured: the height of two lines comes back and nothing is
    // recorded.
    const int h = dc.DrawText("one\r\ntwo", r, DrawTextFlag::kCalcRect);
    EXPECT_EQ(h, 2 * FixedTextMetrics::Height(SystemLogFont()));
    EXPECT_EQ(dc.RecordCount(), 0u);
    DevRect box{0, 0, 200, 100};
    dc.DrawText("one\r\ntwo", box, DrawTextFlag::kNoClip);
    const ParsedMetafile m = Parse(dc.Close());
    // The pair \r\n counts as one line break, so there are two text records, with none for an
    // empty line between.
    EXPECT_EQ(CountOf(m, wmfExtTextOut), 2);
}

} // namespace
} // namespace vistrel
