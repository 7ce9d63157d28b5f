/*
 * Draws a locus through CurrentDC, either straight from its stored samples or scaled through a
 * mapping, and inverts its selection handles. The three entry points pass through Drawable first
 * and then switch on the kind of sample. Sample drawing uses the pen and brush already selected;
 * scaled drawing selects its own and puts the previous ones back. There a point locus is evaluated
 * afresh along its parameter, while straight and circle loci still come from their samples, which
 * for lines and rays are recomputed against the output rectangle and afterwards against the old
 * one.
 */
#include "render/locus_drawing.h"

#include <cmath>
#include <cstdlib>

#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"

namespace vistrel {

namespace {

DevPoint Dev(POINT p) { return DevPoint{p.x, p.y}; }

// Halves round away from zero and large values saturate, so the cast cannot overflow: 2.5 gives 3
// and 1e12 gives 2147483000. The range test is negated so that a NaN, which fails both
// comparisons, also leaves early, with -2147483000.
int32_t Round(double v)
{
    if (!(v > -2147483000.0 && v < 2147483000.0))
        return v > 0 ? 2147483000 : -2147483000;
    return static_cast<int32_t>(std::lround(v));
}

// The stride of the handles of a point locus: 2, and 2 more for every
// doubling of sampleCount / 32 (40 samples: 4; 100: 6).
int32_t HandleStride(int32_t samples)
{
    int32_t k = 2;
    for (int32_t q = samples / 32; q > 0; q /= 2)
        k += 2;
    return k;
}

// Inverting the same square twice restores its pixels, so the handles vanish only if both passes
// compute identical positions.
void InvertSquare(DeviceContext& dc, int x, int y) { dc.InvertRect({x - 3, y - 3, x + 3, y + 3}); }

const LocusObject* Drawable(const GeoObject* o)
{
    // The kind must be tested before AsLocus. The traced object is required here because DrawLocus
    // later reads its kind without a test of its own.
    if (!o || !IsLocusKind(o->kind))
        return nullptr;
    const LocusObject* l = AsLocus(o);
    return l->samples && l->tracedObject ? l : nullptr;
}

} // namespace

void DrawLocusSamples(GeoObject* object)
{
    const LocusObject* l = Drawable(object);
    if (!l || !CurrentDC)
        return;
    DeviceContext& dc = *CurrentDC;
    const int32_t n = LocusSampleCount(l);
    switch (l->sampleKind) {
    case LocusSampleKind::point: {
        const PointLocusSample* s = PointSamples(l);
        if (l->drawConnected) {
            // A connected first sample means a closed curve: starting the pen at the last sample
            // makes the first LineTo draw the closing stretch. In the loop an undefined sample
            // leaves the pen alone, and a merely defined one starts a new piece.
            if (n > 0 && s[0].state == lsConnected)
                dc.MoveTo(Dev(s[n - 1].screen));
            for (int32_t i = 0; i < n; ++i) {
                if (s[i].state == lsConnected)
                    dc.LineTo(Dev(s[i].screen));
                else if (s[i].state == lsDefined)
                    dc.MoveTo(Dev(s[i].screen));
            }
        } else {
            for (int32_t i = 0; i < n; ++i) {
                if (s[i].state == lsUndefined)
                    continue;
                // Where lines leave out their last pixel, as GDI's do, the ends must lie one step
                // further: the strokes then cover x - 2 to x + 2, a cross of five pixels.
                const int x = s[i].screen.x, y = s[i].screen.y;
                dc.MoveTo({x - 2, y - 2});
                dc.LineTo({x + 3, y + 3});
                dc.MoveTo({x - 2, y + 2});
                dc.LineTo({x + 3, y - 3});
            }
        }
        break;
    }
    case LocusSampleKind::straight: {
        const StraightLocusSample* s = StraightSamples(l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state)
                continue;
            dc.MoveTo(Dev(s[i].drawStart));
            dc.LineTo(Dev(s[i].drawEnd));
        }
        break;
    }
    case LocusSampleKind::circle: {
        const CircleLocusSample* s = CircleSamples(l);
        for (int32_t i = 0; i < n; ++i)
            if (s[i].state)
                dc.Ellipse({s[i].box.left, s[i].box.top, s[i].box.right, s[i].box.bottom});
        break;
    }
    case LocusSampleKind::trace:
        break;
    }
}

void InvertLocusHandles(GeoObject* object)
{
    const LocusObject* l = Drawable(object);
    if (!l || !CurrentDC)
        return;
    DeviceContext& dc = *CurrentDC;
    const int32_t n = LocusSampleCount(l);
    switch (l->sampleKind) {
    case LocusSampleKind::point: {
        // Visits 1, 1 + k, 1 + 2k ... (1-based); a handle where the curve
        // moved since the last one, so a locus standing still shows one.
        const PointLocusSample* s = PointSamples(l);
        const int32_t k = HandleStride(n);
        int32_t reference = 0;
        for (int32_t i = 0; i < n; i += k) {
            // The first sample is its own reference and so never differs from it; without this
            // flag it would get no handle. The reference moves on even when no handle was drawn,
            // so 100 samples compare 0, 6, 12 and so on pairwise.
            const bool first = i == 0;
            const bool differs = s[i].state != s[reference].state || s[i].screen.x != s[reference].screen.x ||
                                 s[i].screen.y != s[reference].screen.y;
            if ((first || differs) && s[i].state != lsUndefined)
                InvertSquare(dc, s[i].screen.x, s[i].screen.y);
            reference = i;
        }
        break;
    }
    case LocusSampleKind::straight: {
        const StraightLocusSample* s = StraightSamples(l);
        for (int32_t i = 0; i < n; i += 2) {
            if (!s[i].state)
                continue;
            // Handles sit a quarter of the way in from both defining points: (0, 0) and (100, 40)
            // give (25, 10) and (75, 30). Taking every second sample keeps the family from being
            // crowded with handles.
            const int dx = (s[i].point2.x - s[i].point1.x) / 4, dy = (s[i].point2.y - s[i].point1.y) / 4;
            InvertSquare(dc, s[i].point1.x + dx, s[i].point1.y + dy);
            InvertSquare(dc, s[i].point2.x - dx, s[i].point2.y - dy);
        }
        break;
    }
    case LocusSampleKind::circle: {
        const CircleLocusSample* s = CircleSamples(l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state)
                continue;
            const RECT& b = s[i].box;
            const int w = b.right - b.left;
            const int midY = (b.top + b.bottom) / 2;
            InvertSquare(dc, b.left, midY);
            InvertSquare(dc, b.right, midY);
            InvertSquare(dc, b.left + w - w / 2, b.top);
            InvertSquare(dc, b.left + w - w / 2, b.bottom);
        }
        break;
    }
    case LocusSampleKind::trace:
        break;
    }
}

void DrawLocus(GeoObject* object, const PointMapping& m, const RECT& output)
{
    const LocusObject* l = Drawable(object);
    if (!l || !CurrentDC)
        return;
    DeviceContext& dc = *CurrentDC;
    const NewObjectPreferences prefs = services::GetNewObjectPreferences();
    Pen pen;
    pen.width = object->lineWeight == lwThick ? ThickPenWidth : 0;
    pen.style = object->lineWeight == lwDashed && object->kind == okCurveLocus ? PenStyle::Dash : PenStyle::Solid;
    pen.colour = ObjectLineColour(object->styleByte);
    const Pen previous = dc.SelectPen(pen);
    auto toDevice = [&](double x, double y, double& dx, double& dy) {
        dx = m.deviceOriginX + (x - m.sourceOriginX) * m.scaleX;
        dy = m.deviceOriginY + (y - m.sourceOriginY) * m.scaleY;
    };

    switch (l->sampleKind) {
    case LocusSampleKind::point: {
        int32_t steps = LocusSampleCount(l);
        // Only a connected curve gains from more points; extra crosses would change the picture.
        // The quality is held to 1..100, so 40 samples at quality 10 become 400 steps, evaluated
        // at parameters 0 to 1 inclusive.
        if (l->drawConnected && PrintMode == 1)
            steps *= prefs.pointLocusPrintQuality < 1 ? 1 : prefs.pointLocusPrintQuality > 100 ? 100
                                                                                              : prefs.pointLocusPrintQuality;
        const int hx = Round(2.0 * m.scaleX), hy = Round(2.0 * m.scaleY);
        bool previousOk = false;
        RealPoint last;
        int32_t stepX = 0, stepY = 0;
        for (int32_t j = 0; j <= steps; ++j) {
            // The unsigned difference read as signed stays right when the tick counter wraps
            // around; a plain comparison of the two ticks would not.
            if (static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0)
                StepBusyCursor();
            RealPoint p;
            const bool ok = EvaluateLocusAt(p, *object, static_cast<float>(j) / static_cast<float>(steps));
            if (!ok) {
                previousOk = false;
                continue;
            }
            // The curve is taken to jump when a step reverses direction on either axis and is
            // longer than 50 on either. After a step of 10 in x, one of -60 breaks the line, but
            // -60 following -40 does not. Steps are measured in drawing coordinates, before
            // scaling, so the result does not depend on the printer's resolution.
            bool breaks = false;
            if (previousOk) {
                const int32_t dx = Round(double(p.x) - last.x), dy = Round(double(p.y) - last.y);
                auto reverses = [](int32_t d, int32_t pd) { return (d > 0 && pd < 0) || (d < 0 && pd > 0); };
                breaks = (reverses(dx, stepX) || reverses(dy, stepY)) && (std::abs(dx) > 50 || std::abs(dy) > 50);
                stepX = dx;
                stepY = dy;
            } else {
                stepX = stepY = 0;
            }
            double fx, fy;
            toDevice(p.x, p.y, fx, fy);
            const DevPoint d{Round(fx), Round(fy)};
            if (l->drawConnected) {
                if (previousOk && !breaks)
                    dc.LineTo(d);
                else
                    dc.MoveTo(d);
            } else {
                dc.MoveTo({d.x - hx, d.y - hy});
                dc.LineTo({d.x + hx, d.y + hy});
                dc.MoveTo({d.x - hx, d.y + hy});
                dc.LineTo({d.x + hx, d.y - hy});
            }
            last = p;
            previousOk = true;
        }
        break;
    }
    case LocusSampleKind::straight: {
        const bool segment =
            l->tracedObject->kind == okStraight && AsStraight(l->tracedObject)->straightKind == strSegment;
        const bool isLine =
            l->tracedObject->kind == okAxis || AsStraight(l->tracedObject)->straightKind == strLine;
        // Lines and rays are cut off at the dravel's clip rectangle when their samples are
        // computed, so that rectangle is swapped for the output area and the locus recomputed.
        // Segments skip this, as does a call without a current dravel.
        Dravel* d = CurrentDravel;
        RECT savedClip{};
        if (!segment && d) {
            // The lines reach the page, short of its edges by 0.15 inch with
            // solid arrowheads.
            savedClip = d->lineClipRect;
            RECT clip = output;
            if (prefs.includeSolidArrowheads) {
                // The inset is worked out in device pixels and divided back into drawing units: at
                // 600 pixels per inch and a scale of 6, 90 pixels become 15 units.
                const int sx = m.scaleX != 0 ? Round(0.15 * dc.GetDeviceCaps(DeviceCap::LogPixelsX) / m.scaleX) : 0;
                const int sy = m.scaleY != 0 ? Round(0.15 * dc.GetDeviceCaps(DeviceCap::LogPixelsY) / m.scaleY) : 0;
                clip.left = ClampLongToInt16(clip.left + sx, false);
                clip.right = ClampLongToInt16(clip.right - sx, false);
                clip.top = ClampLongToInt16(clip.top + sy, false);
                clip.bottom = ClampLongToInt16(clip.bottom - sy, false);
            }
            d->lineClipRect = clip;
            RecomputeLocus(*object);
        }
        const StraightLocusSample* s = StraightSamples(l);
        const int32_t n = LocusSampleCount(l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state)
                continue;
            double ax, ay, bx, by;
            toDevice(s[i].drawStart.x, s[i].drawStart.y, ax, ay);
            toDevice(s[i].drawEnd.x, s[i].drawEnd.y, bx, by);
            const double mx = (ax + bx) / 2, my = (ay + by) / 2;
            // An end far out is pulled in towards the middle; a sample whose
            // middle itself lies out of range is left out.
            if (std::fabs(mx) > 30000 || std::fabs(my) > 30000)
                continue;
            // Both coordinates shrink by the same factor, which keeps the line's direction. With
            // the middle at 0, an end at 50000 goes to 40000, 32000 and then 25600, where it
            // stops; the guard bounds the loop.
            for (int guard = 0; guard < 200 && (std::fabs(ax) > 30000 || std::fabs(ay) > 30000); ++guard) {
                ax = mx + (ax - mx) * 0.8;
                ay = my + (ay - my) * 0.8;
            }
            for (int guard = 0; guard < 200 && (std::fabs(bx) > 30000 || std::fabs(by) > 30000); ++guard) {
                bx = mx + (bx - mx) * 0.8;
                by = my + (by - my) * 0.8;
            }
            const DevPoint a{Round(ax), Round(ay)}, b{Round(bx), Round(by)};
            if (isLine) {
                const DevPoint c{(a.x + b.x) / 2, (a.y + b.y) / 2};
                dc.MoveTo(c);
                dc.LineTo(a);
                dc.MoveTo(c);
                dc.LineTo(b);
            } else {
                dc.MoveTo(a);
                dc.LineTo(b);
            }
        }
        if (!segment && d) {
            // The recompute must follow the restored rectangle, or the stored samples used for the
            // screen would keep the paper's clipping.
            d->lineClipRect = savedClip;
            RecomputeLocus(*object);
        }
        break;
    }
    case LocusSampleKind::circle: {
        // The null brush keeps later circles from painting over earlier ones.
        const Brush brush = dc.SelectBrush(Brush::Null());
        const CircleLocusSample* s = CircleSamples(l);
        const int32_t n = LocusSampleCount(l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state)
                continue;
            double l1, t1, r1, b1;
            toDevice(s[i].box.left, s[i].box.top, l1, t1);
            toDevice(s[i].box.right, s[i].box.bottom, r1, b1);
            dc.Ellipse({Round(l1), Round(t1), Round(r1), Round(b1)});
        }
        dc.SelectBrush(brush);
        break;
    }
    case LocusSampleKind::trace:
        break;
    }
    dc.SelectPen(previous);
}

} // namespace vistrel
