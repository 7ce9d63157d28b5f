// Drawings that ask for more than the program gives, read from real files
// with the services of the real start-up and drawn into an image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "model/dravel.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/number_format.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/document_files.h"
#include "shell/shell_services.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// Gives each test the start-up state, a 320 by 240 image to draw into and a folder for its files.
// A drawing must pass through Open before use and Close afterwards, because saving, reading and
// drawing work on the current drawing and the current device context.
class HostileDrawingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitApplicationGlobals());
        LoadLocaleTextSettings();
        InitButtonMargins();
        CreateBackgroundBrush();
        InitObjectColours(24);
        // Fixed metrics make the text widths independent of the fonts installed on the machine.
        InstallScreenFonts(std::make_shared<FixedTextMetrics>());
        image = Bitmap::Create(320, 240, false, kWhite);
        window = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
        // The process id keeps test programs that run side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("vistrel-hostile-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The globals point at the window owned by this fixture, so they are cleared before the
        // members are destroyed.
        WindowDC = CurrentDC = nullptr;
        SelectCurrentDravel(nullptr);
        fs::remove_all(folder);
    }
    void Open(Dravel& d)
    {
        InitDravel(d, 1);
        d.visibleRect = RECT{0, 0, 320, 240};
        SelectCurrentDravel(&d);
        WindowDC = CurrentDC = window.get();
    }
    void Close(Dravel& d)
    {
        SelectCurrentDravel(&d);
        FreeStoredFontNames(d);
        ClearDravel(d);
        // Nothing is current afterwards, so a caller with another drawing still open has to select
        // it again.
        SelectCurrentDravel(nullptr);
    }
    // A drawing of one caption of the given size, saved.
    std::string CaptionFile(const char* name, int16_t size)
    {
        Dravel d;
        Open(d);
        CaptionObject* c = NewCaption(tiCaption, ckFree);
        const char text[] = "Big caption";
        void* block = nullptr;
        // The size includes the terminating zero: eleven letters and blanks make a block of 12
        // bytes.
        EXPECT_TRUE(AllocMemory(block, sizeof text));
        std::memcpy(block, text, sizeof text);
        c->text = static_cast<char*>(block);
        c->bounds = RECT{10, 10, 400, 60};
        // The size is written straight into the style, past any limit a dialog would set, so the
        // file really holds it.
        c->textStyle.pointSize = size;
        AddObject(c);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(SaveDravelFile(path.c_str()));
        Close(d);
        return path;
    }
    // The caption of a drawing file, read and drawn.
    RECT ReadAndDraw(const std::string& path, Dravel& d, int16_t& storedSize)
    {
        Open(d);
        int16_t result = 0;
        EXPECT_TRUE(ReadDravelDocument(path, false, result)) << result;
        GeoObject* c = d.objects;
        EXPECT_TRUE(c && c->kind == okText);
        // The check above only records a failure, so this return keeps a missing object from being
        // dereferenced; storedSize then keeps its old value.
        if (!c)
            return RECT{};
        // The size is taken before drawing and the box after it, so the box includes whatever the
        // layout changed.
        storedSize = c->textStyle.pointSize;
        DrawObject(c);
        return c->bounds;
    }

    Bitmap image;
    std::unique_ptr<RasterDeviceContext> window;
    fs::path folder;
    test::RecordingMessageBox messages;
};

TEST(TextSizes, a_style_becomes_a_font_of_at_most_the_largest_size_the_user_can_choose)
{
    // The height is four thirds of the size with the sign turned: 12 gives -16, and -20 gives
    // 26.67, rounded to 27. Sizes beyond 999 either way stop at 1332, so 1000 and 32767 share one
    // height.
    const struct {
        int16_t points;
        int16_t height;
    } cases[] = {{12, -16}, {999, -1332}, {1000, -1332}, {32767, -1332}, {-32768, 1332}, {-20, 27}, {0, 0}};
    for (const auto& c : cases) {
        TextStyle s;
        s.pointSize = c.points;
        EXPECT_EQ(StyleToLogFont(s).lfHeight, c.height) << c.points;
    }
}

TEST_F(HostileDrawingsTest, a_caption_asking_for_32767_points_is_shown_at_the_largest_size_and_saved_as_it_came)
{
    const std::string huge = CaptionFile("huge.qdv", 32767);
    const std::string largest = CaptionFile("largest.qdv", kLargestTextSize);

    Dravel a, b;
    int16_t hugeSize = 0, largestSize = 0;
    const RECT hugeBox = ReadAndDraw(huge, a, hugeSize);
    const RECT largestBox = ReadAndDraw(largest, b, largestSize);
    // The limit applies to the font only; the object keeps the number it was read with.
    EXPECT_EQ(hugeSize, 32767);
    EXPECT_EQ(largestSize, kLargestTextSize);
    // Laid out, line by line, as at the largest size the program offers.
    EXPECT_EQ(hugeBox.bottom - hugeBox.top, largestBox.bottom - largestBox.top);
    EXPECT_EQ(hugeBox.right - hugeBox.left, largestBox.right - largestBox.left);
    // Only the second drawing is closed here; the first is still needed for the save below.
    Close(b);

    // What the file asked for goes back into the file.
    SelectCurrentDravel(&a);
    const std::string again = (folder / "again.qdv").string();
    ASSERT_TRUE(SaveDravelFile(again.c_str()));
    Close(a);
    Dravel c;
    int16_t againSize = 0;
    // The returned box is of no interest here, only the size that survived the second trip through
    // a file.
    ReadAndDraw(again, c, againSize);
    EXPECT_EQ(againSize, 32767);
    Close(c);
}

} // namespace
} // namespace vistrel
