// Selection marks drawn by inversion, and label anchors.
#include <functional>
#include <string>

#include "drawing_fixture.h"
#include "model/object_list.h"
#include "render/markup/text_device.h"
#include "render/selection_marks.h"

namespace vistrel::test {
namespace {

// Toggles selection marks on a small white bitmap and checks them by reading and counting pixels.
// Marks are made by inversion, so on white they read black and CountNonWhite gives their area,
// while a second toggle brings the former image back. A parameterised suite checks that round trip
// for many object kinds, and the single tests fix the size and place of the marks. The last tests
// cover the selection as a whole and the point where a polygon's label is put.
class SelectionMarksTest : public DrawingFixture {};

struct MarkCase {
    std::string name;
    // Builds the object only when the test runs, since the cases are listed before a fixture
    // exists to add it to.
    std::function<GeoObject*(DrawingFixture&)> make;
    // False for an object with no part in the view: the first toggle must then change nothing.
    bool showsMarks = true;
};

class MarksOfEachKind : public DrawingFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarksOfEachKind, toggling_twice_leaves_the_screen_as_it_was)
{
    GeoObject* obj = GetParam().make(*this);
    DrawObject(obj);
    // Taken after the object is drawn, so later differences come from the marks alone.
    const Bitmap drawn = Snapshot();
    ToggleSelectionMarks(obj);
    EXPECT_EQ(CountDifferent(drawn) > 0, GetParam().showsMarks) << GetParam().name;
    ToggleSelectionMarks(obj);
    EXPECT_EQ(CountDifferent(drawn), 0) << GetParam().name;
}

// Changes the kind byte only; the fields stay as the Add method filled them. Returning the object
// lets the call stand inside a case's expression.
GeoObject* AsKind(GeoObject* obj, uint8_t kind)
{
    obj->kind = kind;
    return obj;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarksOfEachKind,
    ::testing::Values(
        MarkCase{"caption", [](DrawingFixture& f) -> GeoObject* { return f.AddCaption({20, 20, 120, 60}, false); }},
        MarkCase{"measurement", [](DrawingFixture& f) -> GeoObject* { return f.AddCaption({20, 20, 120, 60}, true); }},
        MarkCase{"point", [](DrawingFixture& f) -> GeoObject* { return f.AddPoint(100, 100); }},
        MarkCase{"segment", [](DrawingFixture& f) -> GeoObject* { return f.AddStraight({20, 100}, {120, 140}, strSegment); }},
        MarkCase{"line", [](DrawingFixture& f) -> GeoObject* { return f.AddStraight({20, 100}, {120, 140}, strLine); }},
        MarkCase{"ray off the view",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddStraight({450, 50}, {460, 50}, strRay); }, false},
        MarkCase{"circle", [](DrawingFixture& f) -> GeoObject* { return f.AddCircle({200, 150}, 40); }},
        MarkCase{"table",
                 [](DrawingFixture& f) -> GeoObject* {
                     GeoObject* t = AsKind(f.AddCaption({20, 20, 120, 60}, false), okTable);
                     return t;
                 }},
        MarkCase{"button", [](DrawingFixture& f) -> GeoObject* { return f.AddButton({300, 20, 360, 50}, abMove); }},
        MarkCase{"polygon", [](DrawingFixture& f) -> GeoObject* { return f.AddPolygon({{20, 150}, {80, 150}, {80, 210}}); }},
        MarkCase{"circle interior", [](DrawingFixture& f) -> GeoObject* { return f.AddCircleInterior({300, 220}, 30); }},
        MarkCase{"sector", [](DrawingFixture& f) -> GeoObject* { return f.AddArc({150, 200}, 60, 0, 3, tiSector); }},
        MarkCase{"arc segment",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddArc({150, 200}, 60, 0, 3, tiArcSegment); }},
        MarkCase{"arc", [](DrawingFixture& f) -> GeoObject* { return f.AddArc({200, 150}, 100, 0, 2); }}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "ray off the
        // view" becomes "ray_off_the_view". Two cases must not end up with the same name.
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST_F(SelectionMarksTest, a_point_shows_an_inverted_nine_pixel_square_with_cut_corners)
{
    PointObject* p = AddPoint(100, 100);
    ToggleSelectionMarks(p);
    // Corners (96, 96) and (104, 104) and their neighbours stay; the rest is inverted.
    EXPECT_EQ(At(96, 96), kWhite);
    EXPECT_EQ(At(97, 96), kWhite);
    EXPECT_EQ(At(96, 97), kWhite);
    EXPECT_EQ(At(98, 96), kBlack);
    EXPECT_EQ(At(97, 97), kBlack);
    EXPECT_EQ(At(104, 104), kWhite);
    EXPECT_EQ(At(103, 104), kWhite);
    EXPECT_EQ(At(104, 100), kBlack);
    EXPECT_EQ(At(100, 100), kBlack);
    EXPECT_EQ(At(105, 100), kWhite);
    // The square runs from 96 to 104 on both axes, which is 9 x 9 = 81 pixels. Each of the four
    // corners loses three, leaving 69.
    EXPECT_EQ(CountNonWhite(), 81 - 12);
}

TEST_F(SelectionMarksTest, a_segment_shows_handles_at_its_anchors)
{
    StraightObject* s = AddStraight({30, 50}, {60, 50}, strSegment);
    ToggleSelectionMarks(s);
    // Two handles of 5 x 5 pixels. The anchors lie at about a third and two thirds of the segment,
    // near x = 40 and x = 50, so the handles stay apart; overlapping ones would invert shared
    // pixels back and lower the count.
    EXPECT_EQ(CountNonWhite(), 50);
    EXPECT_EQ(At(s->labelAnchor1.x - 2, 48), kBlack);
    EXPECT_EQ(At(s->labelAnchor1.x + 2, 52), kBlack);
    EXPECT_EQ(At(s->labelAnchor1.x + 3, 52), kWhite);
    EXPECT_EQ(At(s->labelAnchor2.x, 50), kBlack);
}

TEST_F(SelectionMarksTest, a_circle_shows_four_squares_at_its_extreme_points)
{
    CircleObject* c = AddCircle({200, 150}, 40);  // bounds (160, 110, 241, 191)
    ToggleSelectionMarks(c);
    EXPECT_EQ(CountNonWhite(), 4 * 16);
    // These are the top left corners of 4 x 4 squares, each starting two pixels before the edge of
    // the bounds: 110 - 2 = 108 at the top, 191 - 2 = 189 at the bottom. Hence + 3 is still inside
    // and + 4 is outside.
    for (POINT p : {POINT{198, 108}, POINT{198, 189}, POINT{158, 148}, POINT{239, 148}}) {
        EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << "," << p.y;
        EXPECT_EQ(At(p.x + 3, p.y + 3), kBlack) << p.x << "," << p.y;
        EXPECT_EQ(At(p.x + 4, p.y + 4), kWhite) << p.x << "," << p.y;
    }
}

struct BoxCase {
    uint8_t kind;
    uint8_t weight;
    // Right and bottom are excluded, so the last inverted pixel is at right - 1, bottom - 1.
    RECT inverted;
};

TEST_F(SelectionMarksTest, tables_and_buttons_invert_their_box_shrunk_by_their_weight)
{
    const RECT bounds{100, 100, 200, 160};
    const BoxCase cases[] = {
        {okButton, lwThin, {101, 101, 197, 157}},
        {okButton, lwThick, {101, 101, 196, 156}},
        {okTable, lwThin, {99, 99, 198, 158}},
        {okTable, lwThick, {100, 100, 196, 156}},
    };
    for (const BoxCase& c : cases) {
        // The boxes share one place, so the marks of the previous case have to go before the next
        // count.
        ClearImage();
        GeoObject* obj = AddButton(bounds, abMove);
        obj->kind = c.kind;
        obj->lineWeight = c.weight;
        ToggleSelectionMarks(obj);
        const RECT& r = c.inverted;
        // For the thin button this is (197 - 101) * (157 - 101) = 96 * 56 = 5376 pixels. An exact
        // area also rules out stray marks elsewhere.
        EXPECT_EQ(CountNonWhite(), (r.right - r.left) * (r.bottom - r.top)) << int(c.kind) << " " << int(c.weight);
        EXPECT_EQ(At(r.left, r.top), kBlack);
        EXPECT_EQ(At(r.right - 1, r.bottom - 1), kBlack);
        EXPECT_EQ(At(r.right, r.bottom), kWhite);
    }
}

TEST_F(SelectionMarksTest, a_caption_keeps_its_corners_and_a_measurement_does_not)
{
    CaptionObject* caption = AddCaption({20, 20, 120, 60}, false);
    CaptionObject* measurement = AddCaption({200, 20, 300, 60}, true);
    ToggleSelectionMarks(caption);
    ToggleSelectionMarks(measurement);
    // Two pixels in from the box's corner stays white, although the outermost pixel at (20, 20) is
    // inverted. (202, 22) is the same spot in the measurement, whose box lies 180 pixels to the
    // right, and there it is inverted.
    EXPECT_EQ(At(22, 22), kWhite);
    EXPECT_EQ(At(117, 57), kWhite);
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(At(70, 40), kBlack);
    EXPECT_EQ(At(202, 22), kBlack);
    EXPECT_EQ(At(250, 40), kBlack);
}

TEST_F(SelectionMarksTest, hidden_undefined_or_marks_hidden_show_nothing)
{
    PointObject* a = AddPoint(100, 100);
    PointObject* b = AddPoint(200, 100);
    PointObject* c = AddPoint(300, 100);
    a->hidden = 1;
    b->defined = 0;
    ToggleSelectionMarks(a);
    ToggleSelectionMarks(b);
    // Set only after the first two toggles, so the hidden and undefined objects are tested on
    // their own flags and the third point on this one.
    SelectionMarksHidden = 1;
    ToggleSelectionMarks(c);
    EXPECT_EQ(CountNonWhite(), 0);
}

TEST_F(SelectionMarksTest, arcs_show_an_even_number_of_marks_about_one_per_two_hundred_pixels)
{
    // A radius of 1000 does not fit the fixture's usual image. The bitmap and visibleRect grow
    // together so that both arcs lie in view.
    image_ = Bitmap::Create(2400, 1300, false, kWhite);
    dc_->SetTarget(image_);
    dravel_.visibleRect = RECT{0, 0, 2400, 1300};
    // A quarter of radius 100 (157 pixels long) shows 2 marks.
    ArcObject* small = AddArc({300, 300}, 100, 0, 2);
    ToggleSelectionMarks(small);
    EXPECT_EQ(CountNonWhite(), 2 * 25);
    // Toggling again removes the small arc's marks, which would otherwise be counted with the
    // large arc's.
    ToggleSelectionMarks(small);
    // A half turn of radius 1000 (3142 pixels) shows 16.
    ArcObject* large = AddArc({1200, 100}, 1000, 0, 4);
    ToggleSelectionMarks(large);
    EXPECT_EQ(CountNonWhite(), 16 * 25);
    // They lie on the lower half of the circle, the arc's side.
    int below = 0;
    // Row 100 is the height of the centre. Finding the full count from there down shows that no
    // mark reaches into the upper half.
    for (int y = 100; y < 1300; ++y)
        for (int x = 0; x < 2400; ++x)
            below += Pixel(x, y) == kBlack;
    EXPECT_EQ(below, 16 * 25);
}

TEST_F(SelectionMarksTest, an_interior_hatch_leaves_its_label_flag_as_it_was)
{
    InteriorObject* in = AddPolygon({{20, 150}, {80, 150}, {80, 210}});
    ShowLabel(in, "P");
    ToggleSelectionMarks(in);
    EXPECT_EQ(in->labelShown, 1);
    // No label drawn by the hatch: only the hatch lines inside the triangle.
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Pixel(x, y) != kWhite && (x < 20 || x > 80 || y < 150 || y > 210))
                ++outside;
    EXPECT_EQ(outside, 0);
    // Makes sure the hatch was drawn at all; with no hatch the check for pixels outside would pass
    // too.
    EXPECT_GT(CountNonWhite(), 100);
}

TEST_F(SelectionMarksTest, hilite_selection_toggles_every_selected_object)
{
    PointObject* a = AddPoint(100, 100);
    CircleObject* c = AddCircle({250, 150}, 40);
    DrawObject(a);
    DrawObject(c);
    const Bitmap drawn = Snapshot();
    AddToSelection(a);
    AddToSelection(c);
    // Adding to the selection already shows the marks, so the HiliteSelection call that follows
    // switches them off and gives the drawn image back.
    EXPECT_GT(CountDifferent(drawn), 0);
    HiliteSelection();
    EXPECT_EQ(CountDifferent(drawn), 0);
}

TEST_F(SelectionMarksTest, a_polygon_label_lies_eight_pixels_outside_its_edge)
{
    // Edge 2 runs from (0, 0) to (100, 0), in both orientations of the square.
    InteriorObject* cw = AddPolygon({{100, 100}, {0, 100}, {0, 0}, {100, 0}});
    // The same square in the opposite order. Outward is now on the other side of the edge's
    // direction, so a fixed left or right offset would put one of the two labels inside.
    InteriorObject* ccw = AddPolygon({{0, 100}, {100, 100}, {100, 0}, {0, 0}});
    // The whole part of 2.5 picks the edge from vertex 2 to vertex 3 and the fraction the place on
    // it: halfway is (50, 0), then 8 pixels outward gives (50, -8).
    EXPECT_EQ(GetPolygonLabelPoint(*cw, 2.5f), (POINT{50, -8}));
    EXPECT_EQ(GetPolygonLabelPoint(*ccw, 2.5f), (POINT{50, -8}));
    // The last edge closes on the first vertex.
    EXPECT_EQ(GetPolygonLabelPoint(*cw, 3.5f), (POINT{108, 50}));
}

TEST_F(SelectionMarksTest, a_polygon_label_parameter_out_of_range_stays_on_the_polygon)
{
    InteriorObject* in = AddPolygon({{100, 100}, {0, 100}, {0, 0}});
    // With three vertices the parameter runs from 0 to just below 3, so 3.0 is the first value
    // past the end. NaN makes ordinary range comparisons false, and 1e30 does not fit an int, so
    // both must be dealt with before any conversion to an edge index.
    for (float t : {-5.0f, 3.0f, 99.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        POINT p = GetPolygonLabelPoint(*in, t);
        // The limits are the triangle's bounding box, 0 to 100, widened by the label's distance of
        // 8.
        EXPECT_GE(p.x, -8) << t;
        EXPECT_LE(p.x, 108) << t;
        EXPECT_GE(p.y, -8) << t;
        EXPECT_LE(p.y, 108) << t;
    }
}

} // namespace
} // namespace vistrel::test
