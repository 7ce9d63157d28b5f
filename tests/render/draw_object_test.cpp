// Object drawing into a real backing image, checked by pixels at chosen places.
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "drawing_fixture.h"
#include "geometry/coord_system.h"
#include "geometry/drag_engine.h"
#include "model/shell_hooks.h"
#include "render/markup/text_device.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel::test {
namespace {

// Draws objects of many kinds into the fixture's image and judges the result by single pixels,
// colour counts, hook calls and the pen and brush left selected. A test builds a record through
// the fixture, may change its weight, flags or label, and calls DrawObject. EraseMode is global
// state that makes the same call paint in the window colour, so it is set just around an erasing
// call and put back. At follows the window origin, whereas Pixel walks the image itself.
class DrawObjectTest : public DrawingFixture {
protected:
    // Looks through a square, not a disc: radius 1 covers 9 pixels. This allows for curves whose
    // rounding may put the line a pixel away from the computed place.
    bool Near(int x, int y, ColourRef c, int radius = 1) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (At(x + dx, y + dy) == c)
                    return true;
        return false;
    }
    int CountColour(ColourRef c) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Pixel(x, y) == c;
        return n;
    }
    // Erasing redraws the object from its current record, so weight, position and label must be
    // unchanged since it was drawn, or pixels stay behind. The mode is reset at once because later
    // drawing would otherwise be invisible.
    void Erase(GeoObject* obj)
    {
        EraseMode = 1;
        DrawObject(obj);
        EraseMode = 0;
    }
};

struct Probe {
    int x, y;
    ColourRef colour;
    int radius = 0;  // the colour somewhere within this distance
};

// The object is made by a function because the cases are built when the suite is registered,
// before any fixture or image exists. The running test passes itself in.
struct KindCase {
    std::string name;
    std::function<GeoObject*(DrawingFixture&)> make;
    std::vector<Probe> probes;
};

// Runs its body once per KindCase with the image and helpers of DrawObjectTest, so a new kind
// needs just another entry in the list below.
class DrawEachKind : public DrawObjectTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DrawEachKind, draws_in_its_colour_and_erases_in_the_window_colour)
{
    const KindCase& c = GetParam();
    GeoObject* obj = c.make(*this);
    DrawObject(obj);
    for (const Probe& p : c.probes) {
        if (p.radius == 0)
            EXPECT_EQ(At(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
        else
            EXPECT_TRUE(Near(p.x, p.y, p.colour, p.radius)) << c.name << " near " << p.x << "," << p.y;
    }
    // Without this check, an object that drew nothing would pass the erasing test.
    ASSERT_GT(CountNonWhite(), 0);
    Erase(obj);
    EXPECT_EQ(CountNonWhite(), 0) << c.name << " leaves pixels after erasing";
    // Thick and dashed objects are erased by the same call, and a selected
    // object's marks go with it when they are switched off first.
    for (uint8_t weight : {lwThick, lwDashed}) {
        // The image is blank again at this point, so each weight is judged by its own pixels
        // alone.
        obj->lineWeight = weight;
        DrawObject(obj);
        ASSERT_GT(CountNonWhite(), 0);
        ToggleSelectionMarks(obj);
        ToggleSelectionMarks(obj);
        Erase(obj);
        EXPECT_EQ(CountNonWhite(), 0) << c.name << " weight " << int(weight);
    }
}

// A probe with this colour states that nothing may be drawn there.
const ColourRef kWindow = kWhite;

// The probe lists pair places on the figure with places just off it or opposite. For the quarter
// arc of radius 40 about (300, 80), the middle of the curve lies 40 * 0.707 = 28 pixels right and
// down, at (328, 108). The mirrored place (272, 52) is on the same circle but outside the span, so
// it must stay empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DrawEachKind,
    ::testing::Values(
        KindCase{"point", [](DrawingFixture& f) -> GeoObject* { return f.AddPoint(50, 50, crBlue); },
                 {{50, 48, LineColour(crBlue)}, {48, 50, LineColour(crBlue)}, {50, 50, kWindow}, {50, 45, kWindow}}},
        KindCase{"segment",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddStraight({20, 100}, {120, 100}, strSegment); },
                 {{20, 100, LineColour(crRed)}, {70, 100, LineColour(crRed)}, {70, 101, kWindow},
                  {130, 100, kWindow}}},
        KindCase{"circle", [](DrawingFixture& f) -> GeoObject* { return f.AddCircle({200, 150}, 40); },
                 {{200, 110, LineColour(crGreen)}, {160, 150, LineColour(crGreen)}, {200, 150, kWindow}}},
        KindCase{"arc", [](DrawingFixture& f) -> GeoObject* { return f.AddArc({300, 80}, 40, 0, 2); },
                 {{328, 108, LineColour(crMagenta), 1}, {300, 120, LineColour(crMagenta), 1},
                  {272, 52, kWindow}, {300, 40, kWindow}, {260, 80, kWindow}}},
        KindCase{"polygon interior",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddPolygon({{20, 150}, {80, 150}, {80, 210}, {20, 210}}); },
                 {{50, 180, FillColour((crBlue << 2) | 1)}, {21, 151, FillColour((crBlue << 2) | 1)},
                  {85, 180, kWindow}}},
        KindCase{"circle interior",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddCircleInterior({300, 220}, 30); },
                 {{300, 220, FillColour((crYellow << 2) | 2)}, {300, 195, FillColour((crYellow << 2) | 2)},
                  {300, 255, kWindow}}},
        KindCase{"sector",
                 [](DrawingFixture& f) -> GeoObject* {
                     // The style byte holds the colour above its two lowest bits and the fill
                     // pattern in those two. FillColour takes the same byte, so the probes must
                     // repeat the exact value passed here.
                     return f.AddArc({150, 240}, 40, 0, 2, tiSector, (crCyan << 2) | 3);
                 },
                 {{164, 254, FillColour((crCyan << 2) | 3)}, {136, 226, kWindow}}},
        KindCase{"arc segment",
                 [](DrawingFixture& f) -> GeoObject* {
                     // The chord joins the offsets (40, 0) and (0, 40) from the centre, where x +
                     // y = 40. The filled probe has the offset (25, 25) with sum 50, beyond the
                     // chord; the empty one has (11, 11) with sum 22, on the centre's side.
                     return f.AddArc({230, 250}, 40, 0, 2, tiArcSegment, (crGreen << 2) | 2);
                 },
                 {{255, 275, FillColour((crGreen << 2) | 2)}, {241, 261, kWindow}}},
        KindCase{"button",
                 [](DrawingFixture& f) -> GeoObject* { return f.AddButton({330, 20, 380, 50}, abMove, crRed); },
                 {{350, 48, LineColour(crRed)}, {330, 35, LineColour(crRed)}, {338, 29, LineColour(crRed)}, {342, 28, kBlack},
                  {355, 35, kWindow}}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts just letters, digits and underscores in parameter names, so "polygon
        // interior" becomes "polygon_interior".
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST_F(DrawObjectTest, hidden_and_undefined_objects_draw_nothing_not_even_their_label)
{
    std::vector<GeoObject*> objects = {
        AddPoint(50, 50), AddStraight({20, 100}, {120, 100}, strSegment), AddCircle({200, 150}, 40),
        AddArc({300, 80}, 40, 0, 2), AddPolygon({{20, 150}, {80, 150}, {80, 210}}),
        AddButton({330, 20, 380, 50}, abShow)};
    for (GeoObject* obj : objects) {
        ShowLabel(obj, "AB");
        obj->hidden = 1;
        // The two flags are tested one at a time, so that neither can hide a failure of the other.
        DrawObject(obj);
        obj->hidden = 0;
        obj->defined = 0;
        DrawObject(obj);
        obj->defined = 1;
    }
    EXPECT_EQ(CountNonWhite(), 0);
    // The same point draws once its flags are back, which shows that the blank image came from the
    // flags and not from a broken record.
    DrawObject(objects[0]);
    EXPECT_GT(CountNonWhite(), 0);
}

TEST_F(DrawObjectTest, points_at_ten_thousand_show_neither_mark_nor_label)
{
    struct Case {
        float x;
        int originX;
        bool drawn;
    };
    for (Case c : {Case{9999, 9900, true}, Case{10000, 9900, false}, Case{-9999, -10100, true},
                   Case{-10000, -10100, false}}) {
        ClearImage();
        // Moving the origin keeps the points inside the image: 9999 - 9900 = 99 and -9999 + 10100
        // = 101. A missing mark is then due to the coordinate limit and not to clipping at the
        // image's edge.
        dc_->SetWindowOrg({c.originX, 0});
        PointObject* p = AddPoint(c.x, 50);
        ShowLabel(p, "A");
        DrawObject(p);
        EXPECT_EQ(CountNonWhite() > 0, c.drawn) << c.x;
        if (c.drawn) {
            // The label lies right of and below the point.
            int labelPixels = 0;
            // The search starts 4 pixels right of the point, past its own mark, so what it counts
            // is label text.
            for (int y = 50; y < 75; ++y)
                for (int x = static_cast<int>(c.x) + 4; x < static_cast<int>(c.x) + 20; ++x)
                    labelPixels += At(x, y) == kBlack;
            EXPECT_GT(labelPixels, 0) << c.x;
        }
    }
}

TEST_F(DrawObjectTest, weights_thick_and_dashed_apply_only_to_their_kinds)
{
    StraightObject* s = AddStraight({20, 100}, {220, 100}, strSegment);
    DrawObject(s);
    const bool thinSides = At(100, 99) == kWhite && At(100, 101) == kWhite;
    EXPECT_TRUE(thinSides);

    ClearImage();
    s->lineWeight = lwThick;
    DrawObject(s);
    // A line two pixels wide has no middle row, so the extra row may fall on either side.
    EXPECT_TRUE(At(100, 99) == LineColour(crRed) || At(100, 101) == LineColour(crRed));

    ClearImage();
    s->lineWeight = lwDashed;
    DrawObject(s);
    int on = 0, off = 0;
    // Counts drawn and blank pixels over 180 columns. Both must pass 50, which rules out a solid
    // line as well as a few stray dots.
    for (int x = 20; x < 200; ++x)
        (At(x, 100) == LineColour(crRed) ? on : off) += 1;
    EXPECT_GT(on, 50);
    EXPECT_GT(off, 50);

    // A thick point keeps its one-pixel outline.
    ClearImage();
    PointObject* p = AddPoint(300, 200);
    DrawObject(p);
    Bitmap thin = Snapshot();
    ClearImage();
    p->lineWeight = lwThick;
    DrawObject(p);
    EXPECT_EQ(CountDifferent(thin), 0);

    // A dashed button is framed solid.
    ClearImage();
    ActionButton* b = AddButton({330, 20, 380, 60}, abShow, crRed);
    b->lineWeight = lwDashed;
    DrawObject(b);
    // The rows stop short of the corners and follow the left edge, where a dashed frame would
    // leave gaps.
    for (int y = 21; y < 57; ++y)
        EXPECT_EQ(At(330, y), LineColour(crRed)) << y;
}

TEST_F(DrawObjectTest, thick_button_frame_is_two_pixels_and_its_icon_lines_one)
{
    ActionButton* b = AddButton({330, 20, 380, 50}, abMove, crRed);
    // Counts across the left edge at x = 330, with a few pixels to spare on both sides, so a frame
    // that grows inwards or outwards is measured alike.
    auto frameWidth = [&] {
        int n = 0;
        for (int x = 326; x < 336; ++x)
            n += At(x, 40) == LineColour(crRed);
        return n;
    };
    // Goes down one column through the icon. Rows 21 to 45 leave out the top and bottom lines of
    // the frame, which have the same colour.
    auto iconLines = [&] {
        int n = 0;
        for (int y = 21; y < 46; ++y)
            n += At(338, y) == LineColour(crRed);
        return n;
    };
    DrawObject(b);
    EXPECT_EQ(frameWidth(), 1);
    EXPECT_EQ(iconLines(), 2);
    ClearImage();
    b->lineWeight = lwThick;
    DrawObject(b);
    EXPECT_EQ(frameWidth(), 2);
    EXPECT_EQ(iconLines(), 2);
}

TEST_F(DrawObjectTest, every_button_icon_shows_in_its_box_left_of_the_caption)
{
    for (uint8_t type : {abMove, abShow, abHide, abAnimate, abSeries}) {
        ClearImage();
        ActionButton* b = AddButton({300, 20, 360, 50}, type, crRed);
        DrawObject(b);
        // The icon sits in an 11 x 11 box near the left edge; the caption's
        // room right of it stays empty.
        int icon = 0, beyond = 0;
        // The scan begins one pixel inside the frame of 300 to 360 by 20 to 50, so the frame is
        // not counted. Column 318 parts the icon from the caption's room.
        for (int y = 21; y < 47; ++y) {
            for (int x = 301; x < 357; ++x) {
                if (At(x, y) == kWhite)
                    continue;
                (x < 318 ? icon : beyond) += 1;
            }
        }
        EXPECT_GT(icon, 4) << int(type);
        EXPECT_EQ(beyond, 0) << int(type);
        EraseMode = 1;
        DrawObject(b);
        EraseMode = 0;
        EXPECT_EQ(CountNonWhite(), 0) << int(type);
    }
}

TEST_F(DrawObjectTest, a_hide_button_icon_is_hollow_and_a_show_button_icon_filled)
{
    ActionButton* show = AddButton({20, 20, 80, 50}, abShow);
    ActionButton* hide = AddButton({120, 20, 180, 50}, abHide);
    DrawObject(show);
    DrawObject(hide);
    // Inside the triangles, a little above their base.
    EXPECT_EQ(At(29, 32), kBlack);
    EXPECT_EQ(At(129, 32), kWhite);
}

TEST_F(DrawObjectTest, without_a_colour_display_every_object_is_black)
{
    ColourDisplay = 0;
    DrawObject(AddStraight({20, 100}, {120, 100}, strSegment, crRed));
    DrawObject(AddCircle({200, 150}, 40, crGreen));
    ColourDisplay = 1;
    EXPECT_EQ(At(70, 100), kBlack);
    EXPECT_EQ(At(200, 110), kBlack);
}

TEST_F(DrawObjectTest, interiors_mask_what_lies_under_them_unless_copied)
{
    StraightObject* line = AddStraight({0, 180}, {200, 180}, strSegment, crBlack);
    InteriorObject* in = AddPolygon({{20, 150}, {80, 150}, {80, 210}, {20, 210}});
    DrawObject(line);
    // Masking combines the fill with the pixels below by a bitwise AND. On white that gives the
    // plain fill colour, on the line something darker.
    DrawObject(in);
    // Masked: the line shows through, darkened by the fill.
    EXPECT_EQ(At(50, 180), LineColour(crBlack) & FillColour(in->styleByte));
    EXPECT_NE(At(50, 180), FillColour(in->styleByte));
    EXPECT_EQ(At(50, 170), FillColour(in->styleByte));
    // Copying overwrites what is below, so the line that showed through before is now covered.
    InteriorRop = kInteriorRopCopy;
    DrawObject(in);
    EXPECT_EQ(At(50, 180), FillColour(in->styleByte));
}

TEST_F(DrawObjectTest, a_thick_interior_has_no_outline)
{
    InteriorObject* in = AddPolygon({{20, 150}, {80, 150}, {80, 210}, {20, 210}});
    in->lineWeight = lwThick;
    DrawObject(in);
    for (int y = 140; y < 220; ++y) {
        EXPECT_EQ(At(18, y), kWhite);
        EXPECT_EQ(At(82, y), kWhite);
    }
}

TEST_F(DrawObjectTest, points_are_hollow_while_the_selection_rectangle_is_dragged)
{
    dc_->FillRect({40, 40, 60, 60}, Brush::BlackBrush());
    PointObject* p = AddPoint(50, 50, crRed);
    DrawObject(p);
    EXPECT_EQ(At(50, 50), kWhite);
    // The first drawing painted the point's centre white, so the black ground has to be laid
    // again. On black, a centre left unpainted can be told from one painted white.
    dc_->FillRect({40, 40, 60, 60}, Brush::BlackBrush());
    GetDragEngineHooks().selectionDragging = [] { return true; };
    DrawObject(p);
    GetDragEngineHooks().selectionDragging = nullptr;
    EXPECT_EQ(At(50, 50), kBlack);
    EXPECT_EQ(At(50, 48), LineColour(crRed));
}

TEST_F(DrawObjectTest, the_null_brush_is_selected_afterwards_whatever_the_kind)
{
    // The point at 15000 lies beyond the drawing limit. It is in the list because a path that
    // draws nothing must leave the same brush behind.
    std::vector<GeoObject*> objects = {
        AddPoint(50, 50), AddPoint(15000, 50), AddStraight({20, 100}, {120, 100}, strSegment),
        AddCircle({200, 150}, 40), AddArc({300, 80}, 40, 0, 2), AddPolygon({{20, 150}, {80, 150}, {80, 210}}),
        AddCircleInterior({300, 220}, 30), AddArc({150, 240}, 40, 0, 2, tiSector),
        AddButton({330, 20, 380, 50}, abShow), AddButton({330, 60, 380, 90}, abAnimate)};
    for (bool hollow : {false, true}) {
        GetDragEngineHooks().selectionDragging = [hollow] { return hollow; };
        for (uint8_t erase : {0, 1}) {
            for (GeoObject* obj : objects) {
                // A brush in a colour of its own is selected before each call, so a null brush
                // afterwards must come from DrawObject and not from the object before.
                dc_->SelectBrush(Brush::Solid(Rgb(1, 2, 3)));
                EraseMode = erase;
                DrawObject(obj);
                EraseMode = 0;
                EXPECT_TRUE(dc_->CurrentBrush().IsNull()) << int(obj->kind) << (hollow ? " hollow" : "");
                EXPECT_EQ(dc_->GetTextColour(), kBlack);
            }
        }
    }
    GetDragEngineHooks().selectionDragging = nullptr;
}

// Whatever the kind, and whether or not the pen held before is the one the
// object draws with (the points of a drag, one after another), the caller
// finds its own pen again.
TEST_F(DrawObjectTest, the_pen_held_before_is_selected_afterwards_whatever_the_kind)
{
    std::vector<GeoObject*> objects = {
        AddPoint(50, 50), AddPoint(15000, 50), AddStraight({20, 100}, {120, 100}, strSegment),
        AddCircle({200, 150}, 40), AddArc({300, 80}, 40, 0, 2), AddPolygon({{20, 150}, {80, 150}, {80, 210}}),
        AddCircleInterior({300, 220}, 30), AddArc({150, 240}, 40, 0, 2, tiSector),
        AddButton({330, 20, 380, 50}, abShow), AddButton({330, 60, 380, 90}, abAnimate)};
    // Solid blue, black and white are here because drawing or erasing may select those very pens.
    // A shortcut for a pen that is already selected must still leave the caller's pen in place.
    // The 10 objects, 5 pens and both modes of hollow and erase make 200 combinations.
    const Pen pens[] = {Pen{PenStyle::Dash, 3, Rgb(1, 2, 3)}, Pen::Solid(LineColour(crBlue)), Pen::Solid(kBlack),
                        Pen::Solid(kWhite), Pen::Null()};
    for (bool hollow : {false, true}) {
        GetDragEngineHooks().selectionDragging = [hollow] { return hollow; };
        for (uint8_t erase : {0, 1}) {
            for (GeoObject* obj : objects) {
                for (const Pen& pen : pens) {
                    dc_->SelectPen(pen);
                    EraseMode = erase;
                    DrawObject(obj);
                    // The second call starts from the state the first one left, as in a drag that
                    // redraws again and again.
                    DrawObject(obj);
                    EraseMode = 0;
                    EXPECT_EQ(dc_->CurrentPen(), pen) << int(obj->kind) << (hollow ? " hollow" : "") << int(erase);
                }
            }
        }
    }
    GetDragEngineHooks().selectionDragging = nullptr;
}

TEST_F(DrawObjectTest, an_arc_shorter_than_two_pixels_is_not_drawn_but_its_label_is)
{
    // Two angle units make a quarter turn. Taken evenly, a span of 0.025 is about 0.0196 radian,
    // and at radius 100 that is 1.96 pixels, just under the limit.
    ArcObject* a = AddArc({200, 150}, 100, 1, 1.025f);
    ShowLabel(a, "C");
    DrawObject(a);
    EXPECT_EQ(CountColour(LineColour(crMagenta)), 0);
    EXPECT_GT(CountColour(kBlack), 0);
}

TEST_F(DrawObjectTest, curves_the_device_cannot_draw_go_to_the_program_s_own_curve_drawing)
{
    std::vector<std::string> calls;
    GetDrawServices().drawLargeCurve = [&](GeoObject* obj, bool isArc) {
        calls.push_back(std::to_string(obj->kind) + (isArc ? " arc" : " circle"));
    };
    GetDrawServices().fillLargeSector = [&](GeoObject* obj) { calls.push_back(std::to_string(obj->kind) + " sector"); };
    DrawObject(AddCircle({200, 150}, 20000));
    DrawObject(AddArc({200, 150}, 40000, 0, 2));
    DrawObject(AddArc({200, 150}, 20000, 0, 2, tiSector));
    DrawObject(AddArc({200, 150}, 20000, 0, 2, tiArcSegment));
    DrawObject(AddCircle({200, 150}, 40));
    // Five objects give four entries, since the circle of radius 40 is drawn by the device.
    // Sectors and arc segments share kind 11 but part ways here: the sector goes to the fill hook,
    // the segment to the curve hook with isArc set.
    EXPECT_EQ(calls, (std::vector<std::string>{"3 circle", "10 arc", "11 sector", "11 arc"}));
}

TEST_F(DrawObjectTest, a_label_is_centred_on_its_anchor_and_erased_with_the_object)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "AB");
    // A label that was never measured would have width 0, and the probes computed from it below
    // would mean nothing.
    ASSERT_GT(p->labelWidth, 0);
    DrawObject(p);
    const int anchorX = 100 + p->labelOffsetX;
    const int anchorY = 100 + p->labelOffsetY;
    const int left = anchorX - p->labelWidth / 2;
    const int narrow = p->labelWidth / 2;
    // The probes sit about a quarter and three quarters of the way across, one in each letter. The
    // next two look just outside the measured width, so a label off its centre fails on one side.
    EXPECT_EQ(At(left + narrow / 2, anchorY), kBlack);
    EXPECT_EQ(At(left + narrow + narrow / 2, anchorY), kBlack);
    EXPECT_EQ(At(left - 2, anchorY), kWhite);
    EXPECT_EQ(At(left + p->labelWidth + 1, anchorY), kWhite);
    EraseMode = 1;
    DrawObject(p);
    EraseMode = 0;
    EXPECT_EQ(CountNonWhite(), 0);
}

TEST_F(DrawObjectTest, a_markup_label_is_drawn_from_its_markup_and_erased)
{
    CircleObject* c = AddCircle({200, 150}, 40);
    // The plain text differs from the markup and is much longer, so drawing from the wrong one
    // would not fit the measured size.
    std::strcpy(c->label.text, "ignored");
    std::strcpy(c->label.markup, "AB");
    c->label.hasSubscript = 1;
    c->labelShown = 1;
    // The label fields were set by hand, so the size has to be measured before the label is drawn
    // or its box computed.
    MeasureLabel(c);
    ASSERT_GT(c->labelWidth, 0);
    DrawObject(c);
    // Anchor: on the bearing of the label direction, the gap beyond the circle.
    const int g = c->screenRadius + 9;
    const int x = 200 + RoundToInt16Clamped(g * c->labelDirX);
    const int y = 150 + RoundToInt16Clamped(g * c->labelDirY);
    int black = 0;
    for (int yy = y - c->labelHeight / 2; yy < y + c->labelHeight / 2; ++yy)
        for (int xx = x - c->labelWidth / 2; xx < x + c->labelWidth / 2; ++xx)
            black += At(xx, yy) == kBlack;
    // The circle itself is green, so black pixels inside the box belong to the label.
    EXPECT_GT(black, 10);
    EraseMode = 1;
    DrawObject(c);
    EraseMode = 0;
    EXPECT_EQ(CountNonWhite(), 0);
}

TEST_F(DrawObjectTest, labels_of_kinds_without_a_label_place_are_not_drawn)
{
    CaptionObject* c = AddCaption({20, 20, 120, 60}, false);
    ShowLabel(c, "X");
    DrawObject(c);
    GeoObject* grid = AddPoint(200, 150);
    grid->kind = okCoordSystem;
    AsCoordSystem(grid)->unitLength = 0;   // a system without a grid to draw
    ShowLabel(grid, "Y");
    DrawObject(grid);
    EXPECT_EQ(CountNonWhite(), 0);
}

TEST_F(DrawObjectTest, kinds_drawn_by_their_owners_reach_them_with_the_object_s_pen)
{
    std::vector<std::string> calls;
    auto& s = GetDrawServices();
    s.drawTableCells = [&](GeoObject*) { calls.push_back("table " + std::to_string(CurrentDC->CurrentPen().colour)); };
    s.drawOleObject = [&](GeoObject*) { calls.push_back("picture"); };
    s.drawGrid = [&](GeoObject*, const RECT& r, bool clip) {
        calls.push_back("grid " + std::to_string(r.right) + (clip ? " clipped" : ""));
    };
    s.drawAxis = [&](GeoObject*, const RECT& r) { calls.push_back("axis " + std::to_string(r.bottom)); };
    s.drawLocusSamples = [&](GeoObject* o) {
        calls.push_back("locus " + std::to_string(CurrentDC->CurrentPen().width));
    };
    // Turns a red, thick point record into the wanted kind. That is enough here because the hooks
    // look at the kind or the selected pen and never at fields of the real type.
    auto make = [&](uint8_t kind) {
        GeoObject* o = AddPoint(10, 10, crRed);
        o->kind = kind;
        o->lineWeight = lwThick;
        return o;
    };
    for (uint8_t kind : {okTable, okPicture, okCoordSystem, okAxis, okCurveLocus, okPointLocus, okReserved6,
                         okReserved9, okReserved16})
        DrawObject(make(kind));
    // Nine kinds give six entries, as the three reserved ones reach no hook. The table entry shows
    // the object's colour in the pen and the locus entries show width 2 for the thick weight. Grid
    // and axis get the image's rectangle, 400 by 300.
    EXPECT_EQ(calls, (std::vector<std::string>{"table " + std::to_string(ObjectColours[crRed * 4]), "picture",
                                               "grid 400 clipped", "axis 300", "locus 2", "locus 2"}));
}

} // namespace
} // namespace vistrel::test

namespace vistrel::test {
namespace {

// Records as a damaged file may leave them: drawing, marking and labelling
// them must stay within the records and the image.
TEST_F(DrawObjectTest, damaged_records_are_drawn_marked_and_labelled_without_faults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<GeoObject*> objects;
    PointObject* p = AddPoint(100, 100);
    // The values sit at the ends of the 16-bit range, so adding even a small offset or taking a
    // width would overflow if done in 16 bits.
    p->screenPos = {32767, -32767};
    p->bounds = {32765, -32767, 32767, -32764};
    objects.push_back(p);
    StraightObject* s = AddStraight({20, 100}, {120, 100}, strLine);
    s->drawStart = {-32767, -32767};
    s->drawEnd = {32767, 32767};
    // Every ordered comparison with NaN is false, so a clamp written as two comparisons lets it
    // through unless it is tested for.
    s->labelParameter = nan;
    s->labelAnchor1 = {32767, 32767};
    objects.push_back(s);
    CircleObject* c = AddCircle({200, 150}, 40);
    c->bounds = {-32767, -32767, 32767, 32767};
    c->labelDirX = nan;
    objects.push_back(c);
    ArcObject* a = AddArc({300, 80}, 40, 0, 2);
    a->radius = nan;
    a->startAngle = nan;
    objects.push_back(a);
    ArcObject* big = AddArc({300, 80}, 40, 0, 2, tiSector);
    // Far beyond the integer range: converting this radius without a clamp first is undefined in
    // C++.
    big->radius = 1e30f;
    objects.push_back(big);
    InteriorObject* none = AddPolygon({});
    // The label parameter points past a polygon without vertices, and the next record has a
    // negative one with a single vertex. Neither may be used as an index unchecked.
    none->labelParameter = 5;
    objects.push_back(none);
    InteriorObject* one = AddPolygon({{10, 10}});
    one->labelParameter = -3;
    objects.push_back(one);
    InteriorObject* disc = AddCircleInterior({300, 220}, 30);
    disc->vertexCount = 1;
    objects.push_back(disc);
    // Left and right as well as top and bottom are swapped, and 200 is none of the button types
    // used in these tests. The next button is 2 by 2 pixels, smaller than its 11 by 11 icon box.
    ActionButton* inverted = AddButton({380, 50, 330, 20}, 200);
    objects.push_back(inverted);
    ActionButton* tiny = AddButton({10, 10, 12, 12}, abSeries);
    objects.push_back(tiny);
    for (GeoObject* obj : objects) {
        // Unterminated texts: every byte of both buffers set.
        std::memset(obj->label.text, 'W', sizeof obj->label.text);
        std::memset(obj->label.markup, 'W', sizeof obj->label.markup);
        obj->labelShown = 1;
        // The label sizes are forced after the records are built and are not measured again, so
        // drawing has to cope with an extreme width and a negative height.
        obj->labelWidth = 32767;
        obj->labelHeight = -32767;
    }
    // The flag chooses between plain text and markup, so both unterminated buffers are read, one
    // in each pass.
    for (uint8_t markup : {0, 1}) {
        for (GeoObject* obj : objects) {
            obj->label.hasSubscript = markup;
            DrawObject(obj);
            // One toggle per pass puts the marks on in the first pass and takes them off in the
            // second.
            ToggleSelectionMarks(obj);
            EraseMode = 1;
            DrawObject(obj);
            EraseMode = 0;
        }
    }
    // No pixel is checked. The test passes when all calls return, and a stray access would show as
    // a crash or in a memory checker.
    SUCCEED();
}

} // namespace
} // namespace vistrel::test
