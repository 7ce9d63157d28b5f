// The stream of embedded, linked and static objects: each form built and
// read back whole; streams of other programs read by their layout; every
// cut and every overlong length refused; presentations found as metafiles
// or bitmaps.
#include "platform/ole_stream_format.h"

#include <gtest/gtest.h>

#include "platform/dib.h"
#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"

namespace vistrel {
namespace {

void Put(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void PutString(std::vector<uint8_t>& v, const std::string& s)
{
    Put(v, static_cast<uint32_t>(s.size() + 1));
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

std::vector<uint8_t> SmallMetafile()
{
    MetafileDeviceContext dc(std::make_shared<FixedTextMetrics>());
    dc.SetWindowExt({40, 30});
    dc.Rectangle({2, 2, 38, 28});
    return dc.Close();
}

OleStreamObject Embedded()
{
    OleStreamObject o;
    o.type = otEmbedded;
    o.className = "VistrelImage";
    o.topic = "";
    o.item = "part";
    o.native = {1, 2, 3, 4, 5};
    o.presentation = BitmapPresentation(Bitmap::Create(3, 2, false, Rgb(10, 20, 30)), 79, 53);
    return o;
}

TEST(OleStreamFormatTest, EachFormReadsBackAsItWasBuilt)
{
    OleStreamObject link;
    link.type = otLink;
    link.className = "VistrelFile";
    link.topic = "/home/teacher/notes.pdf";
    link.networkName = "";
    link.updateOption = 2;
    link.presentation = MetafilePresentation(SmallMetafile(), {0, 0, 40, 30}, 1058, 794);
    OleStreamObject still;
    still.type = otStatic;
    still.presentation = BitmapPresentation(Bitmap::Create(1, 1), 26, 26);
    still.className = still.presentation.className;
    OleStreamObject bare = Embedded();
    bare.presentation = OlePresentation{};
    for (const OleStreamObject& o : {Embedded(), link, still, bare}) {
        const std::vector<uint8_t> bytes = BuildOleStream(o);
        size_t used = 0;
        const std::optional<OleStreamObject> back = ParseOleStream(bytes.data(), bytes.size(), &used);
        ASSERT_TRUE(back) << o.className;
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(*back, o) << o.className;
        EXPECT_EQ(BuildOleStream(*back), bytes);
    }
}

TEST(OleStreamFormatTest, AStreamOfAnotherProgramIsReadByItsLayout)
{
    // An embedded object of a paint program: strings with their zero, the
    // native data, a DIB presentation, and bytes that follow the object.
    std::vector<uint8_t> s;
    Put(s, 0x0501);
    Put(s, 2);
    PutString(s, "PBrush");
    PutString(s, "");
    PutString(s, "");
    Put(s, 3);
    s.insert(s.end(), {7, 8, 9});
    Put(s, 0x0501);
    Put(s, 5);
    PutString(s, "DIB");
    Put(s, 2540);
    Put(s, 2540);
    const std::vector<uint8_t> dib = EncodeDib24(Bitmap::Create(2, 2, false, Rgb(0, 128, 0)));
    Put(s, static_cast<uint32_t>(dib.size()));
    s.insert(s.end(), dib.begin(), dib.end());
    s.insert(s.end(), {0xEE, 0xEE});
    size_t used = 0;
    const std::optional<OleStreamObject> o = ParseOleStream(s.data(), s.size(), &used);
    ASSERT_TRUE(o);
    EXPECT_EQ(used, s.size() - 2);
    EXPECT_EQ(o->className, "PBrush");
    EXPECT_EQ(o->native, (std::vector<uint8_t>{7, 8, 9}));
    const Bitmap b = PresentationBitmap(o->presentation);
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(b.PixelAt(1, 1), Rgb(0, 128, 0));
}

TEST(OleStreamFormatTest, EveryCutOfAStreamIsRefused)
{
    const std::vector<uint8_t> bytes = BuildOleStream(Embedded());
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ParseOleStream(cut.data(), cut.size())) << n;
    }
}

TEST(OleStreamFormatTest, LengthsBeyondTheDataOrTheLimitsAreRefused)
{
    struct Case {
        const char* name;
        size_t at;        // where the length stands
        uint32_t length;
    };
    const std::vector<uint8_t> good = BuildOleStream(Embedded());
    // Offsets: class name length at 8, its 13 bytes; topic at 25 (empty);
    // item at 29 ("part", 5); native size at 38.
    const Case cases[] = {
        {"class name past the end", 8, 0x7FFFFFF0},
        {"class name over the string limit", 8, 5000},
        {"item past the end", 29, 0xFFFFFFFF},
        {"native past the end", 38, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i)
            bad[c.at + i] = static_cast<uint8_t>(c.length >> (8 * i));
        EXPECT_FALSE(ParseOleStream(bad.data(), bad.size())) << c.name;
    }
    std::vector<uint8_t> format = good;
    format[4] = 9;  // no such form
    EXPECT_FALSE(ParseOleStream(format.data(), format.size()));
}

TEST(OleStreamFormatTest, MetafilePresentationsGiveTheirWindowWithOrWithoutPictureFields)
{
    const std::vector<uint8_t> m = SmallMetafile();
    const OlePresentation p = MetafilePresentation(m, {0, 0, 40, 30}, 1058, 794);
    EXPECT_EQ(p.height, -794);
    DevRect window;
    ASSERT_TRUE(PresentationMetafile(p, &window));
    EXPECT_EQ(window, (DevRect{0, 0, 40, 30}));
    OlePresentation bare = p;
    bare.data.assign(m.begin(), m.end());
    ASSERT_TRUE(PresentationMetafile(bare, &window));
    EXPECT_TRUE(PresentationBitmap(p).IsNull());
}

TEST(OleStreamFormatTest, AMetafileWithoutAWindowIsGivenOne)
{
    MetafileDeviceContext dc(std::make_shared<FixedTextMetrics>());
    dc.Rectangle({0, 0, 10, 10});
    const std::vector<uint8_t> m = dc.Close();
    ASSERT_FALSE(MetafileWindow(*ParseMetafile(m.data(), m.size())));
    const OlePresentation p = MetafilePresentation(m, {5, 6, 105, 56}, 100, 50);
    DevRect window;
    const std::optional<ParsedMetafile> parsed = PresentationMetafile(p, &window);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(window, (DevRect{5, 6, 105, 56}));
    EXPECT_EQ(parsed->records.size(), 3u);
}

} // namespace
} // namespace vistrel
