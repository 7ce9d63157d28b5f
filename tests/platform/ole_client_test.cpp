// The object library on real files: images and other files embedded and
// linked, their streams saved and loaded byte for byte (also those it cannot
// read), drawn into pixels and into metafiles, opened in the default program
// as a private copy or at their path, and their changes taken back; static
// pictures from the clipboard; what would start a program refused.
#include "platform/ole_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/file_opener.h"
#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/raster_device_context.h"
#include "tests/support/recording_opener.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> BmpFile(int w, int h, ColourRef colour)
{
    const std::vector<uint8_t> dib = EncodeDib24(Bitmap::Create(w, h, false, colour));
    std::vector<uint8_t> f = {'B', 'M'};
    for (uint32_t v : {uint32_t(14 + dib.size()), 0u, 54u})
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

// A client that counts what it hears.
struct CountingClient : OleClient {
    int changed = 0;
    int closed = 0;
    CountingClient()
    {
        static const OleClientVtbl table{[](OleClient* c, OleNotification n, OleObject*) -> int32_t {
            auto* self = static_cast<CountingClient*>(c);
            if (n == oleChanged)
                ++self->changed;
            if (n == oleClosed)
                ++self->closed;
            return 1;
        }};
        vtbl = &table;
    }
};

// Streams over a byte vector.
struct VectorStream : OleStream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    VectorStream()
    {
        static const OleStreamVtbl table{
            [](OleStream* s, uint8_t* b, int32_t n) -> int32_t {
                auto* v = static_cast<VectorStream*>(s);
                const size_t k = std::min<size_t>(v->bytes.size() - v->at, static_cast<size_t>(n));
                std::copy_n(v->bytes.begin() + static_cast<std::ptrdiff_t>(v->at), k, b);
                v->at += k;
                return static_cast<int32_t>(k);
            },
            [](OleStream* s, const uint8_t* b, int32_t n) -> int32_t {
                static_cast<VectorStream*>(s)->bytes.insert(static_cast<VectorStream*>(s)->bytes.end(), b, b + n);
                return n;
            }};
        vtbl = &table;
    }
};

class OleClientTest : public test::RecordingOpenerTest {
protected:
    void SetUp() override
    {
        RecordingOpenerTest::SetUp();
        // The type database's answers for the names these tests use.
        GetFileTypeServices().fileTypes = [](const std::string& path, bool byContent) -> std::vector<std::string> {
            const std::string ext = FileExtension(path);
            if (byContent)
                return {};
            if (ext == ".bmp" || ext == ".png")
                return {"image/" + ext.substr(1)};
            if (ext == ".txt")
                return {"text/plain"};
            if (ext == ".desktop")
                return {"application/x-desktop", "text/plain"};
            return {};
        };
        previousClipboard_ = InstallClipboard(&clipboard);
        ASSERT_EQ(OleRegisterClientDoc("Vistrel", "test", &doc), oleOk);
    }
    void TearDown() override
    {
        for (OleObject* o : made)
            OleDelete(o);
        OleRevokeClientDoc(doc);
        OleRemoveCopies();
        InstallClipboard(previousClipboard_);
        RecordingOpenerTest::TearDown();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // A new version of a file: another modification time even on coarse clocks.
    void Rewrite(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        const auto before = fs::last_write_time(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fs::last_write_time(path, before + std::chrono::seconds(2));
    }
    OleObject* Keep(OleObject* o)
    {
        if (o)
            made.push_back(o);
        return o;
    }
    void Forget(OleObject* o) { made.erase(std::remove(made.begin(), made.end(), o), made.end()); }
    std::vector<uint8_t> Saved(OleObject* o)
    {
        VectorStream s;
        EXPECT_EQ(OleSaveToStream(o, &s), oleOk);
        int32_t size = 0;
        EXPECT_EQ(OleQuerySize(o, &size), oleOk);
        EXPECT_EQ(size_t(size), s.bytes.size());
        return s.bytes;
    }
    OleObject* Loaded(const std::vector<uint8_t>& bytes, OleClient* client)
    {
        VectorStream s;
        s.bytes = bytes;
        OleObject* o = nullptr;
        EXPECT_EQ(OleLoadFromStream(&s, kStdFileEditing, client, doc, "2", &o), oleOk);
        return Keep(o);
    }
    static ColourRef DrawnColour(OleObject* o, DevRect box, DevPoint at)
    {
        Bitmap target = Bitmap::Create(200, 200, false, kWhite);
        RasterDeviceContext dc(target, std::make_shared<FixedTextMetrics>(), true);
        if (OleDraw(o, dc, box) != oleOk)
            return kWhite;
        return target.PixelAt(at.x, at.y);
    }

    std::vector<OleObject*> made;
    MemoryClipboard clipboard;
    Clipboard* previousClipboard_ = nullptr;
    OleClientDoc* doc = nullptr;
    CountingClient client;
};

const ColourRef kRed = Rgb(200, 0, 0), kBlue = Rgb(0, 0, 200);

TEST_F(OleClientTest, AnEmbeddedImageKeepsItsFileDrawsAndTakesItsOwnSize)
{
    const std::string path = Write("photo.bmp", BmpFile(40, 30, kRed));
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, kImageClass, path, doc, "1", &o), oleOk);
    Keep(o);
    int32_t type = 0;
    ASSERT_EQ(OleQueryType(o, &type), oleOk);
    EXPECT_EQ(type, otEmbedded);
    OleBounds b;
    ASSERT_EQ(OleQueryBounds(o, &b), oleOk);
    EXPECT_EQ(b.right - b.left, 1058);   // 40 pixels at 96 per inch
    EXPECT_EQ(b.top - b.bottom, 794);
    EXPECT_EQ(DrawnColour(o, {10, 10, 90, 70}, {50, 40}), kRed);
    std::vector<char> owner;
    ASSERT_EQ(OleGetData(o, OleDataFormat::ownerLink, owner), oleOk);
    EXPECT_EQ(std::string(owner.data()), kImageClass);
    // The native data is the file's name and bytes.
    const std::vector<uint8_t> stream = Saved(o);
    const std::optional<OleStreamObject> parts = ParseOleStream(stream.data(), stream.size());
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->type, otEmbedded);
    const std::vector<uint8_t> file = BmpFile(40, 30, kRed);
    EXPECT_NE(std::search(parts->native.begin(), parts->native.end(), file.begin(), file.end()), parts->native.end());
    // The first report of the new object comes at the next poll, once.
    OlePollObjects();
    OlePollObjects();
    EXPECT_EQ(client.changed, 1);
}

TEST_F(OleClientTest, ALargeImageArrivesSmaller)
{
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, "", Write("wide.bmp", BmpFile(1000, 500, kBlue)), doc, "1",
                                &o),
              oleOk);
    Keep(o);
    OleBounds b;
    OleQueryBounds(o, &b);
    EXPECT_EQ(b.right - b.left, 12700);   // 480 pixels
    EXPECT_EQ(b.top - b.bottom, 6350);    // 240 pixels
}

// The stream of an embedded image of the file's bytes, with a small presentation.
std::vector<uint8_t> EmbeddedImageStream(const std::string& name, const std::vector<uint8_t>& file)
{
    OleStreamObject parts;
    parts.type = otEmbedded;
    parts.className = kImageClass;
    auto put = [&parts](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            parts.native.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(name.size()));
    parts.native.insert(parts.native.end(), name.begin(), name.end());
    put(static_cast<uint32_t>(file.size()));
    parts.native.insert(parts.native.end(), file.begin(), file.end());
    parts.presentation = BitmapPresentation(Bitmap::Create(4, 2, false, kBlue), 106, 53);
    return BuildOleStream(parts);
}

// Pictures are drawn from no more pixels than they are shown at, and a
// document's pictures hold no more than the budget between them: one
// beyond it stays a placeholder until room is made.
TEST_F(OleClientTest, PicturesAreDecodedAtTheSizeShownAndWithinTheDocumentsBudget)
{
    const std::vector<uint8_t> stream = EmbeddedImageStream("big.bmp", BmpFile(2048, 1024, kRed));
    auto draw = [](OleObject* o, int w, int h) {
        Bitmap target = Bitmap::Create(w, h, false, kWhite);
        RasterDeviceContext dc(target, std::make_shared<FixedTextMetrics>(), true);
        return OleDraw(o, dc, {0, 0, w, h});
    };
    OleObject* first = Loaded(stream, &client);
    ASSERT_TRUE(first);
    EXPECT_EQ(OleDecodedBytes(doc), 0);
    EXPECT_EQ(DrawnColour(first, {0, 0, 200, 100}, {10, 10}), kRed);
    EXPECT_EQ(OleDecodedBytes(doc), 2 * 200 * 100 * 4);   // decoded at 200 x 100, and that drawing
    ASSERT_EQ(draw(first, 2048, 1024), oleOk);
    const int64_t whole = int64_t(2048) * 1024 * 4;
    EXPECT_EQ(OleDecodedBytes(doc), 2 * whole);

    std::vector<OleObject*> more;
    int drawn = 1;
    OleObject* waiting = nullptr;
    for (int i = 0; i < 6 && !waiting; ++i) {
        OleObject* o = Loaded(stream, &client);
        ASSERT_TRUE(o);
        if (draw(o, 2048, 1024) == oleOk)
            ++drawn;
        else
            waiting = o;
        EXPECT_LE(OleDecodedBytes(doc), kOlePictureBudgetBytes);
    }
    EXPECT_EQ(drawn, int(kOlePictureBudgetBytes / (2 * whole)));
    ASSERT_TRUE(waiting);
    // Another document has a budget of its own.
    OleClientDoc* other = nullptr;
    ASSERT_EQ(OleRegisterClientDoc("Vistrel", "other", &other), oleOk);
    VectorStream s;
    s.bytes = stream;
    OleObject* elsewhere = nullptr;
    ASSERT_EQ(OleLoadFromStream(&s, kStdFileEditing, &client, other, "9", &elsewhere), oleOk);
    EXPECT_EQ(draw(elsewhere, 2048, 1024), oleOk);
    OleDelete(elsewhere);
    OleRevokeClientDoc(other);
    // Room made, the waiting one is drawn.
    OleDelete(first);
    Forget(first);
    EXPECT_EQ(draw(waiting, 2048, 1024), oleOk);
    EXPECT_LE(OleDecodedBytes(doc), kOlePictureBudgetBytes);
}

TEST_F(OleClientTest, AnyOtherFileIsAnIconWithItsName)
{
    const std::string path = Write("lesson.pdf", {'%', 'P', 'D', 'F'});
    OleObject* o = nullptr;
    EXPECT_EQ(OleCreateFromFile(kStdFileEditing, &client, kImageClass, path, doc, "1", &o), oleErrorFormat);
    EXPECT_FALSE(o);
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, "", path, doc, "1", &o), oleOk);
    Keep(o);
    const std::vector<uint8_t> stream = Saved(o);
    const std::optional<OleStreamObject> parts = ParseOleStream(stream.data(), stream.size());
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->className, kFileClass);
    DevRect window;
    const std::optional<ParsedMetafile> m = PresentationMetafile(parts->presentation, &window);
    ASSERT_TRUE(m);
    EXPECT_EQ(window, (DevRect{0, 0, 96, 72}));
    std::string texts;
    for (const MetafileRecord& r : m->records)
        if (r.function == wmfExtTextOut)
            for (size_t i = 4; i < r.params.size(); ++i)
                texts += {char(r.params[i] & 0xFF), char(uint16_t(r.params[i]) >> 8)};
    EXPECT_NE(texts.find("lesson.pdf"), std::string::npos);
    EXPECT_NE(texts.find("PDF"), std::string::npos);
}

TEST_F(OleClientTest, AStreamIsSavedAgainByteForByteWhateverItHolds)
{
    const std::string path = Write("photo.bmp", BmpFile(8, 8, kRed));
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, kImageClass, path, doc, "1", &o), oleOk);
    Keep(o);
    const std::vector<uint8_t> ours = Saved(o);
    std::vector<uint8_t> foreign = ours;
    foreign.insert(foreign.end(), {0xDE, 0xAD});   // a tail the reader does not know
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    for (const std::vector<uint8_t>& bytes : {ours, foreign, garbage, std::vector<uint8_t>{}}) {
        OleObject* back = Loaded(bytes, &client);
        ASSERT_TRUE(back);
        EXPECT_EQ(Saved(back), bytes);
    }
    // What cannot be read is neither drawn nor opened, only kept.
    OleObject* unknown = Loaded(garbage, &client);
    int32_t type = 0;
    EXPECT_EQ(OleQueryType(unknown, &type), oleErrorFormat);
    Bitmap target = Bitmap::Create(10, 10);
    RasterDeviceContext dc(target, std::make_shared<FixedTextMetrics>(), true);
    EXPECT_EQ(OleDraw(unknown, dc, {0, 0, 10, 10}), oleErrorFormat);
    EXPECT_EQ(OleActivate(unknown, 0, true, true, nullptr, nullptr), oleErrorRegistration);
    EXPECT_TRUE(opened.empty());
}

TEST_F(OleClientTest, OpeningAnEmbeddedImageHandsOverAPrivateCopyAndTakesItsChangesBack)
{
    const std::string path = Write("photo.bmp", BmpFile(20, 20, kRed));
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, kImageClass, path, doc, "1", &o), oleOk);
    Keep(o);
    OleBounds size{0, 0, 2000, -1000};
    OleSetBounds(o, &size);
    OlePollObjects();
    client.changed = 0;
    ASSERT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleOk);
    ASSERT_EQ(opened.size(), 1u);
    const std::string copy = opened[0];
    EXPECT_EQ(fs::path(copy).filename(), "photo.bmp");
    EXPECT_NE(copy, path);
    struct stat st{};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(fs::path(copy).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(OleWatchingObjects());
    OlePollObjects();
    EXPECT_EQ(client.changed, 0);   // nothing changed yet

    // The other program saves a taller picture in another colour.
    Rewrite(copy, BmpFile(20, 40, kBlue));
    OlePollObjects();
    EXPECT_EQ(client.changed, 1);
    EXPECT_EQ(DrawnColour(o, {0, 0, 50, 50}, {25, 25}), kBlue);
    // The width the user gave stays; the height follows the new shape.
    OleQueryBounds(o, &size);
    EXPECT_EQ(size.right - size.left, 2000);
    EXPECT_EQ(size.top - size.bottom, 4000);
    // Opened again, the same copy is handed over.
    ASSERT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleOk);
    EXPECT_EQ(opened.back(), copy);
    // The copy goes with the object.
    OleDelete(o);
    Forget(o);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST_F(OleClientTest, AnEmbeddedDesktopEntryIsNotOpened)
{
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, "",
                                Write("start.desktop", {'[', 'D', 'e', 's', 'k', 't', 'o', 'p', ' ', 'E', 'n', 't', 'r', 'y', ']'}),
                                doc, "1", &o),
              oleOk);
    Keep(o);
    EXPECT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleErrorRefused);
    EXPECT_TRUE(opened.empty());
}

TEST_F(OleClientTest, ALinkFollowsItsSourceAutomaticallyOrWhenAsked)
{
    const std::string path = Write("diagram.bmp", BmpFile(10, 10, kRed));
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateLinkFromFile(kStdFileEditing, &client, "", path, doc, "1", &o), oleOk);
    Keep(o);
    int32_t option = -1;
    ASSERT_EQ(OleGetLinkUpdateOptions(o, &option), oleOk);
    EXPECT_EQ(option, oleUpdateAlways);
    std::vector<char> link;
    ASSERT_EQ(OleGetData(o, OleDataFormat::objectLink, link), oleOk);
    EXPECT_EQ(std::string(link.data() + std::strlen(link.data()) + 1), path);
    EXPECT_EQ(OleQueryOpen(o), oleOk);
    EXPECT_EQ(DrawnColour(o, {0, 0, 20, 20}, {5, 5}), kRed);

    Rewrite(path, BmpFile(10, 10, kBlue));
    OlePollObjects();
    EXPECT_EQ(client.changed, 1);
    EXPECT_EQ(DrawnColour(o, {0, 0, 20, 20}, {5, 5}), kBlue);

    ASSERT_EQ(OleSetLinkUpdateOptions(o, oleUpdateOnCall), oleOk);
    Rewrite(path, BmpFile(10, 10, kRed));
    OlePollObjects();
    EXPECT_EQ(client.changed, 1);
    ASSERT_EQ(OleUpdate(o), oleOk);
    EXPECT_EQ(client.changed, 2);
    EXPECT_EQ(DrawnColour(o, {0, 0, 20, 20}, {5, 5}), kRed);
    // Updated from an unchanged source, nothing is reported.
    ASSERT_EQ(OleUpdate(o), oleOk);
    EXPECT_EQ(client.changed, 2);

    fs::remove(path);
    EXPECT_EQ(OleQueryOpen(o), oleErrorOpen);
    EXPECT_EQ(OleUpdate(o), oleErrorOpen);
    EXPECT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleErrorOpen);
    // Without its source the link still draws what it showed last.
    EXPECT_EQ(DrawnColour(o, {0, 0, 20, 20}, {5, 5}), kRed);
}

TEST_F(OleClientTest, ALinkOpensItsOwnPathUnlessThatWouldStartAProgram)
{
    const std::string path = Write("notes.txt", {'h', 'i'});
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateLinkFromFile(kStdFileEditing, &client, "", path, doc, "1", &o), oleOk);
    Keep(o);
    ASSERT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleOk);
    EXPECT_EQ(opened, std::vector<std::string>{path});
    // A drawing may name any path: a script at it is not started.
    const std::string script = Write("evil.txt", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h'});
    std::vector<char> data;
    for (const std::string& s : {std::string(kFileClass), script, std::string()}) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    data.push_back(0);
    ASSERT_EQ(OleSetData(o, OleDataFormat::objectLink, data), oleOk);
    EXPECT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleErrorRefused);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(OleClientTest, PicturesOnTheClipboardBecomeStaticObjects)
{
    EXPECT_EQ(OleQueryCreateFromClip(kStaticProtocol), oleErrorClipboard);
    clipboard.PutImage(Bitmap::Create(30, 20, false, kBlue), true);
    EXPECT_EQ(OleQueryCreateFromClip(kStaticProtocol), oleOk);
    EXPECT_EQ(OleQueryCreateFromClip(kStdFileEditing), oleErrorClipboard);
    EXPECT_EQ(OleQueryLinkFromClip(kStdFileEditing), oleErrorClipboard);
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromClip(kStaticProtocol, &client, doc, "1", &o), oleOk);
    Keep(o);
    int32_t type = 0;
    OleQueryType(o, &type);
    EXPECT_EQ(type, otStatic);
    EXPECT_EQ(DrawnColour(o, {0, 0, 60, 40}, {30, 20}), kBlue);
    EXPECT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleErrorStatic);
    OleBounds b;
    OleQueryBounds(o, &b);
    EXPECT_EQ(b.right - b.left, 794);
    // A metafile picture of another program.
    MetafileDeviceContext mf(std::make_shared<FixedTextMetrics>());
    mf.SetWindowExt({50, 50});
    mf.Rectangle({0, 0, 50, 50});
    clipboard.PutPicture(ClipPicture{mf.Close(), {0, 0, 50, 50}, 1323, 1323}, true);
    ASSERT_EQ(OleCreateFromClip(kStaticProtocol, &client, doc, "2", &o), oleOk);
    Keep(o);
    const std::vector<uint8_t> stream = Saved(o);
    EXPECT_TRUE(PresentationMetafile(ParseOleStream(stream.data(), stream.size())->presentation));
}

TEST_F(OleClientTest, CopiedFilesAreEmbeddedOrLinkedAndCopiedObjectsComeBackWhole)
{
    const std::string path = Write("photo.bmp", BmpFile(12, 12, kRed));
    clipboard.PutFiles({path});
    EXPECT_EQ(OleQueryCreateFromClip(kStdFileEditing), oleOk);
    EXPECT_EQ(OleQueryLinkFromClip(kStdFileEditing), oleOk);
    OleObject* embedded = nullptr;
    OleObject* link = nullptr;
    ASSERT_EQ(OleCreateFromClip(kStdFileEditing, &client, doc, "1", &embedded), oleOk);
    Keep(embedded);
    ASSERT_EQ(OleCreateLinkFromClip(kStdFileEditing, &client, doc, "2", &link), oleOk);
    Keep(link);
    int32_t type = 0;
    OleQueryType(embedded, &type);
    EXPECT_EQ(type, otEmbedded);
    OleQueryType(link, &type);
    EXPECT_EQ(type, otLink);

    ASSERT_EQ(OleCopyToClipboard(embedded), oleOk);
    EXPECT_TRUE(clipboard.HasImage());
    EXPECT_EQ(OleQueryLinkFromClip(kStdFileEditing), oleErrorClipboard);
    OleObject* pasted = nullptr;
    ASSERT_EQ(OleCreateFromClip(kStdFileEditing, &client, doc, "3", &pasted), oleOk);
    Keep(pasted);
    EXPECT_EQ(Saved(pasted), Saved(embedded));
    ASSERT_EQ(OleCopyToClipboard(link), oleOk);
    EXPECT_EQ(OleQueryLinkFromClip(kStdFileEditing), oleOk);
    // A damaged object on the clipboard is refused, not made.
    clipboard.PutObjectStream({1, 2, 3}, true);
    EXPECT_EQ(OleCreateFromClip(kStdFileEditing, &client, doc, "4", &pasted), oleErrorClipboard);
    EXPECT_FALSE(pasted);
}

TEST_F(OleClientTest, ALinkTurnedStaticKeepsItsPictureAndLosesItsSource)
{
    OleObject* link = nullptr;
    ASSERT_EQ(OleCreateLinkFromFile(kStdFileEditing, &client, "", Write("a.bmp", BmpFile(6, 6, kBlue)), doc, "1",
                                    &link),
              oleOk);
    Keep(link);
    OleObject* still = nullptr;
    ASSERT_EQ(OleObjectConvert(link, kStaticProtocol, &client, doc, "2", &still), oleOk);
    Keep(still);
    int32_t type = 0;
    OleQueryType(still, &type);
    EXPECT_EQ(type, otStatic);
    std::vector<char> data;
    EXPECT_NE(OleGetData(still, OleDataFormat::objectLink, data), oleOk);
    EXPECT_EQ(DrawnColour(still, {0, 0, 12, 12}, {6, 6}), kBlue);
}

TEST_F(OleClientTest, InAMetafileThePictureIsRecordedAsAStretchedBitmap)
{
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, kImageClass, Write("p.bmp", BmpFile(16, 8, kRed)), doc, "1",
                                &o),
              oleOk);
    Keep(o);
    MetafileDeviceContext mf(std::make_shared<FixedTextMetrics>());
    ASSERT_EQ(OleDraw(o, mf, {100, 50, 400, 200}), oleOk);
    const std::vector<uint8_t> bytes = mf.Close();
    const std::optional<ParsedMetafile> m = ParseMetafile(bytes.data(), bytes.size());
    ASSERT_TRUE(m);
    ASSERT_EQ(m->records.size(), 1u);
    const MetafileRecord& r = m->records[0];
    ASSERT_EQ(r.function, wmfStretchDib);
    // Source 16 x 8, destination 300 x 150 at (100, 50).
    EXPECT_EQ(r.params[3], 8);
    EXPECT_EQ(r.params[4], 16);
    EXPECT_EQ(r.params[7], 150);
    EXPECT_EQ(r.params[8], 300);
    EXPECT_EQ(r.params[9], 50);
    EXPECT_EQ(r.params[10], 100);
    std::vector<uint8_t> dib;
    for (size_t i = 11; i < r.params.size(); ++i) {
        dib.push_back(static_cast<uint8_t>(r.params[i] & 0xFF));
        dib.push_back(static_cast<uint8_t>(uint16_t(r.params[i]) >> 8));
    }
    EXPECT_EQ(DecodeDib(dib.data(), dib.size()).PixelAt(3, 3), kRed);
}

TEST_F(OleClientTest, CopiesAreRemovedAtTheEnd)
{
    OleObject* o = nullptr;
    ASSERT_EQ(OleCreateFromFile(kStdFileEditing, &client, "", Write("n.txt", {'x'}), doc, "1", &o), oleOk);
    Keep(o);
    ASSERT_EQ(OleActivate(o, 0, true, true, nullptr, nullptr), oleOk);
    ASSERT_EQ(opened.size(), 1u);
    const fs::path folder = fs::path(opened[0]).parent_path().parent_path();
    EXPECT_TRUE(fs::exists(opened[0]));
    OleRemoveCopies();
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace vistrel
