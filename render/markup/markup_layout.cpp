/*
 * Measures and draws markup with one recursive walk, so that both agree on every position.
 * LayoutMarkup reads text runs and brace groups up to its closing brace and sends each group to
 * its own method, which calls back for the content. Measuring adds to the width and leaves the pen
 * alone; drawing moves origin instead and leaves the widths at zero. Vertical extents are relative
 * to the baseline, negative upwards, and lastTop and lastBottom carry those of the latest item to
 * whatever follows it. The caller's font must be selected beforehand, since every size derives
 * from it.
 */
#include "render/markup/markup_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/markup/markup_chars.h"
#include "render/markup/markup_syntax.h"
#include "render/markup/text_device.h"

namespace vistrel {

namespace {

constexpr size_t kMaxMarkupLength = 32767;

int16_t ClampInt16(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Extents saturate at 16 bits, as they are stored; nested fractions double
// their height at every level and must not overflow.
int Sat16(int v)
{
    // The range is symmetric, unlike that of ClampInt16, so a top of -32767 can still be negated
    // into 16 bits.
    return std::clamp(v, -32767, 32767);
}

// Pen positions are kept well inside the range of int, whatever the text.
DevPoint SatPoint(int x, int y)
{
    constexpr int kLimit = 1 << 24;
    return {std::clamp(x, -kLimit, kLimit), std::clamp(y, -kLimit, kLimit)};
}

// The state of one measuring or drawing. Divisions truncate toward zero, as
// the layout rules are written.
struct MarkupRenderState {
    // The origin is the caller's own point, so after drawing it stands behind the text.
    DeviceContext& dc;
    DevPoint& origin;
    std::string_view text;
    bool drawing;
    size_t pos = 0;
    LogFont levelFont;
    LogFont savedFont;
    TextMetrics metrics;   // tmAscent already less tmInternalLeading
    ColourRef symbolColour = kBlack;
    Brush symbolBrush = Brush::BlackBrush();
    int lastTop = 0;
    int lastBottom = 0;
    // Set once a box has been met in the current pass; closing brackets that come after it are
    // then left blank.
    bool boxSeen = false;
    int depth = 0;

    MarkupRenderState(DeviceContext& context, DevPoint& at, std::string_view markup, bool draw)
        : dc(context), origin(at), text(markup), drawing(draw)
    {
    }

    int H() const { return metrics.tmHeight; }
    int A() const { return metrics.tmAscent; }
    int D() const { return metrics.tmDescent; }

    bool At(size_t i, MarkupChar c) const { return i < text.size() && IsMarkupChar(text[i], c); }

    // Has to follow each change of levelFont, because H, A and D read the stored metrics. An
    // ascent of 16 with an internal leading of 3 gives A() = 13.
    void TakeMetrics()
    {
        metrics = GetFontMetrics(levelFont);
        metrics.tmAscent -= metrics.tmInternalLeading;
    }

    void SelectMarkupFont(int h)
    {
        LogFont lf;
        // A negative height asks for the character height without internal leading, the same
        // measure LayoutScript passes in. The remaining attributes come from the current metrics,
        // so a script inside bold or italic text keeps the style.
        lf.lfHeight = ClampInt16(-h);
        lf.lfWeight = ClampInt16(metrics.tmWeight);
        lf.lfItalic = metrics.tmItalic;
        lf.lfUnderline = metrics.tmUnderlined;
        lf.lfStrikeOut = metrics.tmStruckOut;
        lf.lfCharSet = metrics.tmCharSet;
        lf.lfFaceName = dc.CurrentFont().lfFaceName;
        levelFont = lf;
        dc.SelectFont(levelFont);
        TakeMetrics();
    }

    int RunWidth(std::string_view run) const { return TextWidthOf(levelFont, run); }
    int GlyphWidth(char g) const { return RunWidth(std::string_view(&g, 1)); }
    int GlyphWidth(MarkupChar g) const { return GlyphWidth(MarkupChars[g]); }

    // Primitives: they move origin and the device's current position.
    void MoveToPoint(DevPoint p)
    {
        origin = SatPoint(p.x, p.y);
        dc.MoveTo(origin);
    }
    void MoveTo(int x, int y) { MoveToPoint({x, y}); }
    void MoveRel(int dx, int dy) { MoveTo(origin.x + dx, origin.y + dy); }
    void LineTo(int x, int y)
    {
        origin = SatPoint(x, y);
        dc.LineTo(origin);
    }
    void LineRel(int dx, int dy) { LineTo(origin.x + dx, origin.y + dy); }

    void DrawMarkupRun(std::string_view run)
    {
        // The origin lies on the baseline while text is placed by the top of its cell, so the
        // leading that A() leaves out is added back. The pen then advances by the same RunWidth
        // that measuring uses.
        dc.TextOut({origin.x, origin.y - A() - metrics.tmInternalLeading}, run);
        origin = SatPoint(origin.x + RunWidth(run), origin.y);
        dc.MoveTo(origin);
    }
    void DrawGlyph(char g) { DrawMarkupRun(std::string_view(&g, 1)); }
    void DrawGlyph(MarkupChar g) { DrawGlyph(MarkupChars[g]); }

    void LayoutMarkup(int& top, int& bottom, int& width);
    void SkipGroup();
    void LayoutGroup(char code, int pw, int& width);
    void LayoutScript(bool superscript, int& width);
    void LayoutBrackets(bool bars, int& width);
    void LayoutRoot(int pw, int& width);
    void LayoutArc(int pw, int& width);
    void LayoutRule(int arrows, int pw, int& width);
    void LayoutFraction(int& width);
    void LayoutSymbol(char code, int pw, int& width);
};

// Stops on the closing brace of its own group, or at the end of the text, without stepping over
// it; the caller does that. pos may run past the end on a truncated group, so it must be compared
// with the size before each access.
void MarkupRenderState::LayoutMarkup(int& top, int& bottom, int& width)
{
    top = bottom = width = 0;
    while (pos < text.size()) {
        if (At(pos, mcOpen)) {
            if (pos + 1 >= text.size()) {   // a brace without its code
                pos = text.size();
                break;
            }
            const char code = text[pos + 1];
            pos += 3;
            // Strokes are a twelfth of the font height, 2 for a height of 30. Below 12 the width
            // is 0, which GDI draws as one pixel.
            const int pw = H() / 12;
            const Pen previous = dc.SelectPen(Pen::Solid(symbolColour, pw));
            if (depth >= kMaxMarkupDepth) {
                // SkipGroup stops on the closing brace just as a laid-out group does, so the step
                // past it below serves both.
                SkipGroup();
            } else {
                ++depth;
                LayoutGroup(code, pw, width);
                --depth;
            }
            width = Sat16(width);
            lastTop = Sat16(lastTop);
            lastBottom = Sat16(lastBottom);
            top = std::min(top, lastTop);
            bottom = std::max(bottom, lastBottom);
            pos += 1;
            dc.SelectPen(previous);
            continue;
        }
        size_t end = pos;
        // Moving by whole characters keeps a later byte of a longer character from being taken for
        // a brace. A character cut off by the end of the text can overshoot, hence the min.
        while (end < text.size() && !At(end, mcOpen) && !At(end, mcClose))
            end += MarkupCharLength(text, end);
        end = std::min(end, text.size());
        if (end > pos) {
            lastTop = -A();
            lastBottom = D();
            top = std::min(top, -A());
            bottom = std::max(bottom, D());
            const std::string_view run = text.substr(pos, end - pos);
            if (drawing)
                DrawMarkupRun(run);
            else
                width = Sat16(width + RunWidth(run));
            pos = end;
        }
        if (pos >= text.size() || At(pos, mcClose))
            break;
    }
    top = Sat16(top);
    bottom = Sat16(bottom);
}

// Groups nested too deep are stepped over to their closing brace unlaid.
void MarkupRenderState::SkipGroup()
{
    int nesting = 0;
    while (pos < text.size()) {
        if (At(pos, mcOpen)) {
            ++nesting;
            ++pos;
        } else if (At(pos, mcClose)) {
            if (nesting == 0)
                return;
            --nesting;
            ++pos;
        } else {
            pos += MarkupCharLength(text, pos);
        }
    }
}

// Expects pos on the first byte of the content. A code that matches no structure falls through to
// LayoutSymbol.
void MarkupRenderState::LayoutGroup(char code, int pw, int& width)
{
    if (IsMarkupChar(code, mcSuperscript) || IsMarkupChar(code, mcSubscript))
        LayoutScript(IsMarkupChar(code, mcSuperscript), width);
    else if (IsMarkupChar(code, mcParens))
        LayoutBrackets(false, width);
    else if (IsMarkupChar(code, mcAbsolute))
        LayoutBrackets(true, width);
    else if (IsMarkupChar(code, mcRoot))
        LayoutRoot(pw, width);
    else if (IsMarkupChar(code, mcArc))
        LayoutArc(pw, width);
    else if (IsMarkupChar(code, mcSegment))
        LayoutRule(0, pw, width);
    else if (IsMarkupChar(code, mcRay))
        LayoutRule(1, pw, width);
    else if (IsMarkupChar(code, mcLine))
        LayoutRule(2, pw, width);
    else if (IsMarkupChar(code, mcFraction))
        LayoutFraction(width);
    else
        LayoutSymbol(code, pw, width);
}

void MarkupRenderState::LayoutScript(bool superscript, int& width)
{
    const int h = H() - metrics.tmInternalLeading;
    // Once the height is at or below the minimum, deeper scripts keep their size. With a factor of
    // 0.5 a height of 25 becomes 12, since 12.5 rounds to the even number.
    const bool shrink = h > MarkupMinShrinkHeight;
    if (shrink)   // nearbyint rounds halves to even
        SelectMarkupFont(static_cast<int>(std::nearbyint(double(h) * double(MarkupShrinkFactor))));
    // The item before decides how far the script moves.
    const int shift = superscript ? lastTop / 2 : (-lastTop) / 2;
    // After an item with lastTop -20 a superscript moves up 10 and a subscript down 10, so scripts
    // on a tall fraction sit further out. The gap of 1 is matched by cw + 1 when measuring.
    if (drawing)
        MoveRel(1, shift);
    int ct, cb, cw;
    LayoutMarkup(ct, cb, cw);
    // Put back before returning, because the items that follow take their sizes from the current
    // metrics.
    if (shrink)
        SelectMarkupFont(h);
    if (drawing)
        MoveRel(0, -shift);
    else
        width += cw + 1;
    lastTop = ct + shift;
    lastBottom = cb + shift;
}

// The content comes first because the size of the brackets depends on its height. When drawing,
// room is left for the opening one, the content and the closing one are drawn, and the pen returns
// to start for the opening one before going on to the end.
void MarkupRenderState::LayoutBrackets(bool bars, int& width)
{
    const MarkupChar openGlyph = bars ? mcGlyphOpenBar : mcGlyphOpenParen;
    const MarkupChar closeGlyph = bars ? mcGlyphCloseBar : mcGlyphCloseParen;
    const int a = A();
    const int openW = GlyphWidth(openGlyph);
    const DevPoint start = origin;
    if (drawing)
        MoveRel(openW, 0);
    else
        width += openW;
    int ct, cb, cw;
    LayoutMarkup(ct, cb, cw);
    if (drawing) {
        // Content over twice the letter height gets drawn strokes instead of font glyphs. Arcs run
        // counterclockwise, so bottom to top gives the right half of its ellipse and top to bottom
        // the left; half of each box is therefore not drawn on.
        const bool tall = (cb - ct) > 2 * a;
        DevRect r;
        if (tall) {
            const int closeW = GlyphWidth(closeGlyph);
            r = {origin.x - closeW, origin.y + ct, origin.x + closeW, origin.y + cb};
            // A box inside means the bracket is still being typed, so its closing side only takes
            // up space.
            if (!boxSeen) {
                if (bars) {
                    dc.Rectangle({origin.x, r.top, origin.x + 1, r.bottom});
                } else {
                    const int mid = (r.left + r.right) / 2;
                    dc.Arc(r, {mid, r.bottom}, {mid, r.top});
                }
            }
            MoveRel(closeW, 0);
        } else if (boxSeen) {
            MoveRel(GlyphWidth(closeGlyph), 0);
        } else {
            DrawGlyph(closeGlyph);
        }
        const DevPoint end = origin;
        MoveToPoint(start);
        if (tall) {
            if (bars) {
                dc.Rectangle({origin.x + openW, r.top, origin.x + openW + 1, r.bottom});
            } else {
                const DevRect left{origin.x, r.top, origin.x + 2 * openW, r.bottom};
                const int mid = (left.left + left.right) / 2;
                dc.Arc(left, {mid, left.top}, {mid, left.bottom});
            }
        } else {
            DrawGlyph(openGlyph);
        }
        MoveToPoint(end);
    } else {
        width += cw + GlyphWidth(closeGlyph) + 1;
    }
    lastTop = std::min(ct, -a);
    lastBottom = cb;
}

void MarkupRenderState::LayoutRoot(int pw, int& width)
{
    const DevPoint start = origin;
    const int signW = GlyphWidth(mcGlyphRootWidth);
    if (drawing)
        MoveRel(signW, 0);
    int ct, cb, cw;
    LayoutMarkup(ct, cb, cw);
    const DevPoint end = origin;
    // The sign is four strokes, a + 2a + a wide. With ct = -26, cb = 6 and b = 4 its heights are
    // -6, -10, 5 and -30, and the last equals ct - b, where the bar continues. A b of 1 is raised
    // to 2 to keep the small hook visible.
    const int a = signW / 5;
    int b = (cb - ct) / 8;
    if (b == 1)
        b = 2;
    if (drawing) {
        MoveTo(start.x + pw, start.y + cb - 3 * b);
        LineRel(a, -b);
        LineRel(2 * a, 4 * b - 1);
        LineRel(a, ct - cb - b + 1);
        LineTo(end.x, start.y + ct - b);   // the bar over the content
        MoveTo(end.x + pw / 2, end.y);
    } else {
        width += cw + signW + pw / 2;
    }
    lastTop = ct - b - pw / 2;
    lastBottom = cb - 1 + pw / 2;
}

void MarkupRenderState::LayoutArc(int pw, int& width)
{
    DevPoint start = origin;
    int ct, cb, cw;
    LayoutMarkup(ct, cb, cw);
    DevPoint end = origin;
    // Measuring does not move the origin, so the content's span is stood in for by 0 to cw.
    if (!drawing) {
        start = {0, 0};
        end.x = cw;
    }
    // The arc is the top quarter of a circle of radius a. Its centre lies about 0.7a below the
    // content's top, and the quarter's ends are 0.707a above the centre, so they meet the corners
    // of the content. For a width of 40 and ct = -15 the crest is at -21.
    const int a = (end.x - start.x) / 2;
    const int m = (end.x + start.x) / 2;
    const int y = start.y + ct + a / 5;
    const DevRect r = DevRect{m - a, y - a, m + a, y + a}.Offset(0, a / 2);
    if (drawing)
        dc.Arc(r, {r.right, r.top}, {r.left, r.top});
    else
        width += cw;
    lastTop = r.top - start.y - pw / 2;
    lastBottom = cb;
}

// arrows: 0 segment, 1 ray (right end), 2 line (both ends).
void MarkupRenderState::LayoutRule(int arrows, int pw, int& width)
{
    if (drawing)
        origin = SatPoint(origin.x + pw / 2, origin.y);   // the pen stays where it is
    const DevPoint start = origin;
    int ct, cb, cw;
    LayoutMarkup(ct, cb, cw);
    const DevPoint end = origin;
    if (!drawing)
        width += cw + pw;
    // The rule's height above the baseline: with H() = 24 and ct = -15 it is 3 + 15 = 18.
    int b = std::max(2, H() / 8) - ct;
    if (drawing) {
        MoveTo(start.x, start.y - b);
        LineTo(end.x, end.y - b);
    }
    if (arrows > 0) {
        const int a = std::max(2, H() / 8);
        if (drawing) {
            const int d = end.x < start.x ? a : -a;
            LineRel(d, -a);
            MoveRel(-d, a);
            LineRel(d, a);
            if (arrows == 2) {
                MoveTo(start.x, start.y - b);
                LineRel(-d, -a);
                MoveRel(d, a);
                LineRel(-d, a);
            }
        }
        // Raised after the strokes are done, so it enlarges only the reported top, by the upper
        // half of the arrowhead.
        b += a;
    }
    if (drawing)
        MoveTo(end.x + pw / 2, end.y);
    lastTop = -b - pw / 2;
    lastBottom = cb;
}

// Both parts are measured first even when drawing, since centring needs the two widths and
// heights. The walk is then rewound and repeated with drawing on.
void MarkupRenderState::LayoutFraction(int& width)
{
    const bool wasDrawing = drawing;
    drawing = false;
    const size_t numeratorPos = pos;
    int nt, nb, nw, dt, db, dw;
    LayoutMarkup(nt, nb, nw);
    pos += 2;   // the numerator's closing brace and the denominator's opening one, whatever they are
    LayoutMarkup(dt, db, dw);
    drawing = wasDrawing;

    const int m = GlyphWidth(mcGlyphFractionMargin);
    // Widths 20 and 30 with a margin of 4 give 34, and an eighth more makes 38. The parts are
    // stacked with a gap of D() and centred on half the letter height: A() = 12, D() = 4 and two
    // parts 16 high give a total of 36, from -24 to 12.
    int w = std::max(nw, dw) + m;
    w += w / 8;
    const int total = (nb - nt) + D() + (db - dt);
    const int top = -((A() + total) / 2);
    const int bottom = total + top;
    if (drawing) {
        const DevPoint start = origin;
        // With those widths the rule runs from 2 to 36, the numerator from 9 to 29 and the
        // denominator from 4 to 34, sharing the middle 19. Subtracting nt and dt turns the tops of
        // the parts into baselines.
        const DevPoint numerator{start.x + m / 2 + (w - m) - ((w - m + nw) / 2), start.y + top - nt};
        const DevPoint denominator{numerator.x + (nw - dw) / 2, numerator.y + D() + nb - dt};
        pos = numeratorPos;
        // The measuring walk may already have met the box; left set, the flag would blank closing
        // brackets that stand before it.
        boxSeen = false;
        int t, b, cw;
        MoveToPoint(numerator);
        LayoutMarkup(t, b, cw);
        pos += 2;
        MoveToPoint(denominator);
        LayoutMarkup(t, b, cw);
        MoveTo(start.x + m / 2, start.y + (nb - nt) + top + D() / 2);
        LineRel(w - m, 0);
        MoveTo(start.x + w, start.y);
    } else {
        width += w;
    }
    lastTop = top;
    lastBottom = bottom;
}

// Every known symbol sets its extents in both passes, and the drawing advance must equal the width
// added when measuring. Shapes are built from A, so they scale with the font; the group's pen is
// already selected.
void MarkupRenderState::LayoutSymbol(char code, int pw, int& width)
{
    if (pos >= text.size()) {   // the text ends before its symbol byte
        pos += 1;
        return;
    }
    const char s = text[pos];
    pos += 1;
    const DevPoint o = origin;
    const int A = this->A();
    const int D = this->D();

    if (IsMarkupChar(s, mcSymDot)) {
        // For A = 16 the dot is 2 across, starts 3 to the right and takes a width of 8. The null
        // brush goes back at once, because the outlined symbols rely on it to stay hollow.
        const int b = std::max(1, A / 8);
        const int left = o.x + 2 * b - b / 2;
        const int top = o.y - A / 2;
        lastTop = -(A / 2);
        lastBottom = 0;
        if (drawing) {
            dc.SelectBrush(symbolBrush);
            dc.Ellipse({left, top, left + b + 1, top + b + 1});
            dc.SelectBrush(Brush::Null());
            MoveRel(A / 2, 0);
        } else {
            width += A / 2;
        }
        return;
    }
    if (IsMarkupChar(s, mcSymPi)) {
        const int a = (2 * A) / 5;
        const int t = (-7 * A) / 10;
        lastTop = t - pw / 2;
        lastBottom = pw / 2;
        if (!drawing) {
            width += A;
            return;
        }
        const DevPoint end{o.x + A, o.y};
        // Small sizes get a straight bar and two legs a apart. From 18 up the bar is a wave of two
        // arcs.
        if (A < 18) {
            const DevRect r{o.x + 1, o.y + t, o.x + A - 1, o.y};
            MoveTo(r.left, r.top);
            LineTo(r.right, r.top);
            const int x1 = (r.left + r.right - a) / 2;
            MoveTo(x1, r.top);
            LineTo(x1, o.y);
            MoveTo(x1 + a, r.top);
            LineTo(x1 + a, o.y);
        } else {
            // The first arc is the crest of one circle and the second the trough of another, moved
            // right by a. The legs start at the crest's highest and the trough's lowest point, so
            // strokes and wave join.
            const int b = (3 * a) / 4;
            const int left = o.x + (-a) / 4;
            const int top = o.y + t;
            DevRect r{left, top, left + 2 * a + 1, top + 2 * a + 1};
            dc.Arc(r, {r.right, r.top - b}, {r.left, r.top - b});
            r = r.Offset(a, -a - b);
            dc.Arc(r, {r.left, r.bottom + b}, {r.right, r.bottom + b});
            MoveTo(r.left, r.top + a + b);
            LineTo(r.left, o.y);
            MoveTo(r.left + a, r.top + 2 * a);
            LineTo(r.left + a, o.y);
        }
        MoveToPoint(end);
        return;
    }
    if (IsMarkupChar(s, mcSymTheta)) {
        const int a = (5 * A) / 8;
        lastTop = -A;
        lastBottom = pw / 2;
        if (!drawing) {
            width += a + pw / 2;
            return;
        }
        const DevRect r{o.x + pw / 2, o.y - A + pw / 2, o.x + pw / 2 + a - 1, o.y};
        dc.Ellipse(r);
        const int y = (r.bottom + r.top - 1) / 2;
        MoveTo(r.left, y);
        LineTo(r.left + (r.right - r.left - 1), y);
        MoveTo(o.x + a + pw / 2, o.y);
        return;
    }
    if (IsMarkupChar(s, mcSymTriangle)) {
        const int a = (10 * A) / 8;
        const int b = (7 * A) / 8;
        lastTop = -b;
        lastBottom = D;
        if (!drawing) {
            width += a;
            return;
        }
        // The base is A wide, centred in the advance of 10A/8; for A = 16 it spans 2 to 18 out of
        // 20. The last line returns to the apex to close the outline.
        const int x = (2 * o.x + a) / 2;
        const int baseY = o.y - 1;
        MoveTo(x, baseY - b);
        LineTo(x - A / 2, baseY);
        LineTo(x + A / 2, baseY);
        LineTo(x, baseY - b);
        MoveTo(o.x + a, o.y);
        return;
    }
    if (IsMarkupChar(s, mcSymCircle)) {
        const int a = (7 * A) / 8;
        lastTop = -a - pw / 2;
        lastBottom = D;
        if (!drawing) {
            width += a + pw / 2;
            return;
        }
        // An odd diameter has a true middle pixel: A = 16 gives 14, reduced to 13, whose centre is
        // pixel 6.
        const int d = a % 2 == 0 ? a - 1 : a;
        const DevRect r{o.x + pw / 2, o.y - d, o.x + pw / 2 + d, o.y};
        dc.Ellipse(r);
        // A pen of one pixel (width 0 or 1) gets a one-pixel centre.
        if (pw <= 1) {
            dc.SetPixel({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, symbolColour);
        } else {
            const int x = (r.left + r.right - pw) / 2;
            const int y = (r.top + r.bottom - pw) / 2;
            // Without an outline the filled dot keeps the thickness of the pen; the selected pen
            // would widen it.
            const Pen pen = dc.SelectPen(Pen::Null());
            dc.SelectBrush(symbolBrush);
            dc.Ellipse({x, y, x + pw + 1, y + pw + 1});
            dc.SelectBrush(Brush::Null());
            dc.SelectPen(pen);
        }
        MoveTo(o.x + a + pw / 2, o.y);
        return;
    }

    const bool angle = IsMarkupChar(s, mcSymAngle);
    const bool box = IsMarkupChar(s, mcSymBox);
    // Stays the group's code byte when no symbol matches, so an unknown one shows as that
    // character.
    char g = code;
    if (IsMarkupChar(s, mcSymOpenBrace))
        g = MarkupChars[mcOpen];
    else if (IsMarkupChar(s, mcSymCloseBrace))
        g = MarkupChars[mcClose];
    else if (angle)
        g = MarkupChars[mcGlyphAngleWidth];
    else if (box)
        g = MarkupChars[mcGlyphBoxWidth];
    if (box)
        boxSeen = true;
    lastTop = -A;
    lastBottom = D;
    if (!drawing) {
        width += GlyphWidth(g);
        return;
    }
    if (angle) {
        const int w = GlyphWidth(g);
        const int a = (3 * w) / 4;
        const int b = (7 * A) / 8;
        // The strokes run from the upper right down to the vertex and then right. The moves add up
        // to w across and 0 down, which leaves the pen on the baseline at the measured width.
        MoveRel(a + pw / 2, -b - 1);
        LineRel(-a, b);
        LineRel(a, 0);
        MoveRel(w - a - pw / 2, 1);
    } else if (box) {
        const int a = GlyphWidth(g);
        dc.SelectBrush(symbolBrush);
        dc.Rectangle({o.x, o.y - A, o.x + a - 1, o.y});
        dc.SelectBrush(Brush::Null());
        MoveRel(a, 0);
    } else {
        DrawGlyph(g);
    }
}

} // namespace

// The font is put back at the end, but after drawing the null brush and transparent background
// stay selected. Top is returned as a positive distance above the baseline, and the width has
// meaning only from a measuring call.
void RenderMarkup(DeviceContext& dc, DevPoint& origin, std::string_view text, bool drawing, int16_t& top,
                  int16_t& bottom, int16_t& width)
{
    MarkupRenderState state{dc, origin, text.substr(0, std::min(text.size(), kMaxMarkupLength)), drawing};
    state.savedFont = state.levelFont = dc.CurrentFont();
    state.TakeMetrics();
    if (drawing) {
        dc.SelectBrush(Brush::Null());
        const ColourRef window = GetSysColour(SysColour::Window);
        // Strokes do not follow the text colour by themselves. When text is being erased, or is
        // written in the window colour, they need that colour too, or they would remain visible.
        if (EraseMode || RgbOnly(dc.GetTextColour()) == RgbOnly(window)) {
            state.symbolColour = window;
            state.symbolBrush = Brush::Solid(window);
        } else {
            state.symbolColour = kBlack;
            state.symbolBrush = Brush::BlackBrush();
        }
        dc.SetBkMode(BkMode::Transparent);
    }
    int t, b, w;
    state.LayoutMarkup(t, b, w);
    dc.SelectFont(state.savedFont);
    top = ClampInt16(-t);
    bottom = ClampInt16(b);
    width = ClampInt16(w);
}

void MeasureMarkupText(DeviceContext& dc, std::string_view text, int16_t& above, int16_t& below, int16_t& width)
{
    DevPoint origin{0, 0};
    RenderMarkup(dc, origin, text, false, above, below, width);
}

void MeasureMarkupText(std::string_view text, int16_t& above, int16_t& below, int16_t& width)
{
    above = below = width = 0;
    if (CurrentDC != nullptr)
        MeasureMarkupText(*CurrentDC, text, above, below, width);
}

void DrawMarkupText(DeviceContext& dc, std::string_view text, DevPoint& origin)
{
    dc.SelectPen(Pen::BlackPen());
    int16_t top, bottom, width;
    RenderMarkup(dc, origin, text, true, top, bottom, width);
}

void DrawMarkupText(std::string_view text, DevPoint& origin)
{
    if (CurrentDC != nullptr)
        DrawMarkupText(*CurrentDC, text, origin);
}

void DrawMarkupCentred(DeviceContext& dc, std::string_view text, const DevRect& rect)
{
    int16_t above, below, width;
    MeasureMarkupText(dc, text, above, below, width);
    const int ascent = GetFontMetrics(dc.CurrentFont()).tmAscent;
    DevPoint origin{(rect.left + rect.right - width) / 2, (rect.top + rect.bottom - ascent + above - below) / 2};
    DrawMarkupText(dc, text, origin);
}

void DrawMarkupCentred(std::string_view text, const DevRect& rect)
{
    if (CurrentDC != nullptr)
        DrawMarkupCentred(*CurrentDC, text, rect);
}

} // namespace vistrel
