// Marking a centre or a mirror: the slot and the marked flags, and the
// feedback drawn by inversion that leaves the picture as it was.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commands/marks.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/text_device.h"

namespace vistrel {
namespace {

class Marks : public ::testing::Test {
protected:
    void SetUp() override
    {
        image_ = Bitmap::Create(200, 150, false, kWhite);
        dc_ = std::make_unique<RasterDeviceContext>(image_, std::make_shared<FixedTextMetrics>(), false);
        CurrentDC = dc_.get();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        GetMarkHooks().showNow = [this] { snapshots.push_back(Picture()); };
    }
    void TearDown() override
    {
        GetMarkHooks() = MarkHooks{};
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        CurrentDC = nullptr;
    }
    GeoObject* Point(int16_t x, int16_t y)
    {
        PointObject* p = NewPoint(RealPoint{float(x), float(y)}, tiPoint, ckFree);
        p->defined = 1;
        p->screenPos = POINT{x, y};
        p->bounds = RECT{int16_t(x - 3), int16_t(y - 3), int16_t(x + 4), int16_t(y + 4)};
        p->scratchNext = nullptr;
        AddObject(p);
        return p;
    }
    std::vector<uint32_t> Picture() const
    {
        std::vector<uint32_t> px;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                px.push_back(image_.PixelAt(x, y) & 0xFFFFFF);
        return px;
    }
    Dravel dravel;
    Bitmap image_;
    std::unique_ptr<RasterDeviceContext> dc_;
    std::vector<std::vector<uint32_t>> snapshots;
};

TEST_F(Marks, ACentreFlashesAndEndsWithThePictureAsItWas)
{
    GeoObject* p = Point(100, 75);
    dc_->FillRect(DevRect{90, 70, 110, 80}, Brush::Solid(kBlack));   // something under the rings
    const std::vector<uint32_t> before = Picture();
    MarkCentre(p);
    EXPECT_EQ(dravel.marks[msCentre], p);
    EXPECT_TRUE(p->isMarked);
    EXPECT_EQ(Picture(), before);
    // The rings were seen growing: the screen differed while they showed.
    ASSERT_EQ(snapshots.size(), 10u);
    EXPECT_NE(snapshots[4], before);
}

TEST_F(Marks, AnObjectKeepsItsMarkWhileAnotherSlotHoldsIt)
{
    GeoObject* a = Point(20, 20);
    GeoObject* b = Point(60, 20);
    MarkCentre(a);
    SetMarkSlot(msAngle1, a);
    MarkCentre(b);
    EXPECT_EQ(dravel.marks[msCentre], b);
    EXPECT_TRUE(a->isMarked);   // still the angle's first point
    SetMarkSlot(msAngle1, nullptr);
    EXPECT_FALSE(a->isMarked);
    EXPECT_TRUE(b->isMarked);
    EXPECT_EQ(SelectionChanged, 1);
}

TEST_F(Marks, TheCentreIsTheFirstPointOfTheChainAndAMirrorOffTheViewIsMarkedSilently)
{
    GeoObject* p = Point(50, 50);
    GeoObject* line = NewConstructedObject(okStraight, ckJoin, tiLine, 0);
    line->defined = 1;
    AsStraight(line)->labelAnchor1 = POINT{0x7FFF, 0x7FFF};
    AsStraight(line)->labelAnchor2 = POINT{0x7FFF, 0x7FFF};
    line->scratchNext = p;
    p->scratchNext = nullptr;
    MarkCentre(line);   // the line is skipped for the point after it
    EXPECT_EQ(dravel.marks[msCentre], p);
    snapshots.clear();
    const std::vector<uint32_t> before = Picture();
    MarkMirror(line);
    EXPECT_EQ(dravel.marks[msMirror], line);
    EXPECT_TRUE(snapshots.empty());
    EXPECT_EQ(Picture(), before);
}

} // namespace
} // namespace vistrel
