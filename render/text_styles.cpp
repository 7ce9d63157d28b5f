/*
 * Turns text styles into fonts, measures labels and lays out text objects, with a few small
 * drawing helpers. FillFontList builds the font table that StyleToLogFont looks styles up in, and
 * the measuring and layout code goes through that conversion. LayoutCaption serves both measuring
 * and drawing, so the two break lines alike; measuring stores the margins and bounds that a later
 * draw starts from. Without a CurrentDC, measuring uses a temporary screen context and drawing
 * does nothing. InstallTextStyleHooks makes the services available to the model.
 */
#include "render/text_styles.h"

#include "model/drawing_file_hooks.h"
#include "model/undo_records.h"
#include "render/number_format.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "model/render_hooks.h"
#include "platform/text_encoding.h"
#include "render/markup/markup_layout.h"
#include "platform/service.h"

namespace vistrel {

// Sorted by face name without regard to case, one entry for each face. Text styles refer to
// entries by position, so filling the list with other faces changes which font a stored index
// means.
std::vector<FontListEntry> FontList;
int16_t FontCount = 0;
int16_t DefaultFontIndex = 0;
Brush BackgroundBrush = Brush::WhiteBrush();
int16_t ButtonIconWidth = 0;
int16_t ButtonTextOffset = 0;

namespace {

MeasurementTextSource& MeasurementTexts()
{
    VISTREL_LONE_SERVICE(bool(GeoObject* obj, MeasurementTextView& view), source, "measurementTextSource");
    return source;
}

int16_t ClampInt16(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

unsigned char FoldCase(char c)
{
    // Taken as unsigned, so that bytes above 127, as in two-byte face names, sort after ASCII
    // instead of before it.
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Compares face names without regard to ASCII case.
int CompareFaces(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The context to lay text out in: CurrentDC, or a screen context for
// measuring when no drawing is under way.
struct LayoutContext {
    // Owns the temporary context; dc only points to it or to CurrentDC. The struct must therefore
    // outlive every use of dc.
    std::unique_ptr<DeviceContext> scratch;
    DeviceContext* dc = nullptr;

    explicit LayoutContext(bool drawing)
    {
        dc = CurrentDC;
        // When drawing, a missing CurrentDC leaves dc null and the caller has to give up; a screen
        // context would swallow the output.
        if (dc == nullptr && !drawing) {
            scratch = CreateScreenMeasuringContext();
            dc = scratch.get();
        }
    }
};

} // namespace

// Fonts ------------------------------------------------------------------------

void ClearFontList()
{
    FontList.clear();
    FontCount = 0;
}

void AddFontListEntry(const LogFont& logFont, int16_t fontType)
{
    // Counts reported faces, repeated names included, so it can exceed the list's size.
    // StyleToLogFont checks an index against both.
    if (FontCount < kMaxFontListEntries)
        ++FontCount;
    // Finds the first entry that does not sort before the new name: either the same face or the
    // place to insert at. This keeps the list sorted.
    auto place = std::find_if(FontList.begin(), FontList.end(), [&](const FontListEntry& e) {
        return CompareFaces(e.logFont.lfFaceName, logFont.lfFaceName) >= 0;
    });
    if (place != FontList.end() && CompareFaces(place->logFont.lfFaceName, logFont.lfFaceName) == 0) {
        // A TrueType version replaces an entry of the same name; any other repeat is dropped and
        // the earlier entry stays.
        if (fontType == kTrueTypeFontType) {
            place->logFont = logFont;
            place->fontType = fontType;
        }
        return;
    }
    if (FontList.size() >= static_cast<size_t>(kMaxFontListEntries))
        return;
    FontList.insert(place, FontListEntry{logFont, fontType});
}

void FillFontList(FontCatalog& catalog)
{
    ClearFontList();
    for (const FontFace& face : catalog.EnumerateFamilies()) {
        LogFont lf = face.logFont;
        // The list is sorted and searched by the name inside the font record, so an empty one is
        // filled from the family's name first.
        if (lf.lfFaceName.empty())
            lf.lfFaceName = face.faceName;
        AddFontListEntry(lf, face.fontType);
    }
}

void StyleToLogFont(const TextStyle& style, LogFont& lf)
{
    // An index past the count falls back to the default font and a negative one to entry 0. If the
    // list is still too short, an empty font record is used and only size and style bits are
    // filled in.
    int index = style.fontIndex >= FontCount ? DefaultFontIndex : style.fontIndex;
    index = std::max(index, 0);
    if (index < static_cast<int>(FontList.size())) {
        lf = FontList[index].logFont;
    } else {
        lf = LogFont{};
        lf.lfWeight = 0;
    }
    const int size = std::clamp<int>(style.pointSize, -kLargestTextSize, kLargestTextSize);
    // Converts points to pixels at 96 to the inch: 12 points give 16, stored as -16. A negative
    // height asks for the height of the characters without the internal leading.
    lf.lfHeight = static_cast<int16_t>(-RoundToInt16Clamped(static_cast<float>(size / 72.0 * 96.0)));
    // The bits only add to what the list entry has; a face that is bold or italic by itself stays
    // so when they are clear.
    if (style.styleBits & tsBold)
        lf.lfWeight = 700;
    if (style.styleBits & tsItalic)
        lf.lfItalic = 1;
    if (style.styleBits & tsUnderline)
        lf.lfUnderline = 1;
    if (style.styleBits & tsStrikeout)
        lf.lfStrikeOut = 1;
    // Zero asks for the font's natural width, which has to be in place before the average width is
    // read below.
    lf.lfWidth = 0;
    const bool condensed = (style.styleBits & tsCondensed) != 0;
    const bool extended = (style.styleBits & tsExtended) != 0;
    // Both bits together cancel out. Otherwise the width changes by a fifth: an average of 10
    // becomes 8 or 12, and 7 becomes 6 or 8 because the division drops the remainder.
    if (condensed != extended) {
        const int w = GetFontMetrics(lf).tmAveCharWidth;
        lf.lfWidth = ClampInt16(condensed ? w - w / 5 : w + w / 5);
    }
}

LogFont StyleToLogFont(const TextStyle& style)
{
    LogFont lf;
    StyleToLogFont(style, lf);
    return lf;
}

// Labels -------------------------------------------------------------------------

static void MeasureLabelAsked(GeoObject* obj);

// Without memory the label keeps its measures; the operation that asked is
// taken back (the failure is counted, shell/operation_guard.h).
void MeasureLabel(GeoObject* obj)
{
    try {
        MeasureLabelAsked(obj);
    } catch (const std::bad_alloc&) {
    }
}

static void MeasureLabelAsked(GeoObject* obj)
{
    if (obj == nullptr)
        return;
    // Cleared before any work, so it is clear even when measuring runs out of memory and the old
    // sizes remain.
    obj->labelUnmeasured = 0;
    const LogFont styleFont = StyleToLogFont(obj->textStyle);
    const bool usable = ScreenFonts().CanCreate(styleFont);
    const ObjectLabel& label = obj->label;
    if (label.hasSubscript) {
        LayoutContext context(false);
        DeviceContext& dc = *context.dc;
        // If the style's font cannot be made, the context keeps its font and previous is that same
        // font, so the selection at the end changes nothing.
        const LogFont previous = usable ? dc.SelectFont(styleFont) : dc.CurrentFont();
        const size_t length = std::find(label.markup, label.markup + kLabelMarkupMax + 1, '\0') - label.markup;
        int16_t above = 0, below = 0, width = 0;
        MeasureMarkupText(dc, std::string_view(label.markup, length), above, below, width);
        obj->labelAscent = above;
        // Height is the extent above the baseline plus that below it. DrawLabel needs the ascent
        // separately to get from the top of the text to its baseline.
        obj->labelHeight = ClampInt16(above + below);
        obj->labelWidth = width;
        dc.SelectFont(previous);
        return;
    }
    // Without the style's font, the screen's own (system) font measures.
    const LogFont font = usable ? styleFont : SystemLogFont();
    const TextMetrics tm = GetFontMetrics(font);
    const size_t length = std::find(label.text, label.text + kLabelTextMax + 1, '\0') - label.text;
    obj->labelAscent = ClampInt16(tm.tmAscent);
    obj->labelHeight = ClampInt16(tm.tmHeight);
    obj->labelWidth = ClampInt16(TextWidthOf(font, std::string_view(label.text, length)));
}

// Text objects -------------------------------------------------------------------

void InstallMeasurementTextSource(MeasurementTextSource source)
{
    MeasurementTexts() = std::move(source);
}

// Returns how many bytes the first line takes, adding words while the whole prefix still fits. If
// "ab cd" has room for "ab" only, the result is 2, and the blank is left for the caller to drop.
size_t FindLineBreak(const LogFont& font, std::string_view text, int maxWidth)
{
    auto widthTo = [&](size_t end) { return TextWidthOf(font, text.substr(0, end)); };
    size_t b = 0;
    for (;;) {
        if (b >= text.size() || text[b] == '\n' || text[b] == '\r')
            break;
        // The next word with its leading blank; trail bytes of two-byte
        // characters are never 32 or less, so a byte scan is safe here.
        size_t e = b + 1;
        while (e < text.size() && static_cast<unsigned char>(text[e]) > 32)
            ++e;
        if (widthTo(e) > maxWidth)
            break;
        b = e;
    }
    // Steps onto the line feed of a pair, so that the pair ends one line, not two. For "ab\r\ncd"
    // the result is 3; LayoutCaption strips the carriage return from the line and then skips the
    // line feed.
    if (b + 1 < text.size() && text[b] == '\r' && text[b + 1] == '\n')
        ++b;
    if (b == 0) {
        // No whole word fits: as many characters as fit, never splitting a
        // two-byte character.
        while (b < text.size()) {
            const size_t next = b + GbkCharLength(text, b);
            if (widthTo(next) > maxWidth)
                break;
            b = next;
        }
    }
    // At least one character is taken even if it is too wide, since a result of 0 would keep
    // LayoutCaption's loop from ever ending.
    if (b == 0 && !text.empty())
        b = GbkCharLength(text, 0);
    return b;
}

static void LayoutCaptionAsked(GeoObject* obj, bool draw, bool remeasureName);

// Without memory the text keeps its layout; see MeasureLabel.
void LayoutCaption(GeoObject* obj, bool draw, bool remeasureName)
{
    try {
        LayoutCaptionAsked(obj, draw, remeasureName);
    } catch (const std::bad_alloc&) {
    }
}

static void LayoutCaptionAsked(GeoObject* obj, bool draw, bool remeasureName)
{
    if (obj == nullptr || obj->kind != okText)
        return;
    TextObject* textObj = AsText(obj);
    const LogFont font = StyleToLogFont(obj->textStyle);
    if (!ScreenFonts().CanCreate(font))
        return;
    LayoutContext context(draw);
    if (context.dc == nullptr)
        return;
    DeviceContext& dc = *context.dc;
    const LogFont previous = dc.SelectFont(font);
    const TextMetrics tm = GetFontMetrics(font);
    RECT& bounds = obj->bounds;
    // Taken from the margins stored by an earlier measurement, so a text has to be measured before
    // it is drawn for the first time.
    DevPoint p{bounds.left + textObj->marginX, bounds.top + textObj->marginY};

    if (textObj->isMeasurement) {
        MeasurementTextView view;
        const auto& source = MeasurementTexts();
        // Without a source, or when it has nothing for this object, bounds and margins stay as
        // they were.
        if (!source || !source(obj, view)) {
            dc.SelectFont(previous);
            return;
        }
        if (view.mathFormat) {
            if (draw) {
                DrawMarkupText(dc, view.nameText, p);   // p is the baseline origin
                DrawMarkupText(dc, view.valueText, p);
            } else {
                // The name's sizes are kept by the source between calls and reused unless
                // remeasureName is set, so a changed value costs only its own measurement. A
                // missing size counts as 0.
                int16_t nameAbove = view.nameAbove ? *view.nameAbove : 0;
                int16_t nameBelow = view.nameBelow ? *view.nameBelow : 0;
                int16_t nameWidth = view.nameWidth ? *view.nameWidth : 0;
                if (remeasureName) {
                    MeasureMarkupText(dc, view.nameText, nameAbove, nameBelow, nameWidth);
                    if (view.nameAbove)
                        *view.nameAbove = nameAbove;
                    if (view.nameBelow)
                        *view.nameBelow = nameBelow;
                    if (view.nameWidth)
                        *view.nameWidth = nameWidth;
                }
                int16_t above = 0, below = 0, width = 0;
                MeasureMarkupText(dc, view.valueText, above, below, width);
                // Name and value share a baseline, so the larger extent on each side of it
                // decides.
                above = std::max(above, nameAbove);
                below = std::max(below, nameBelow);
                // In this format marginY is the distance to the baseline, with 4 pixels of space
                // above the text. For above 12 and below 4 it is 16, and the height of 24 leaves 4
                // pixels at the bottom too.
                textObj->marginY = ClampInt16(above + 4);
                bounds.right = ClampInt16(bounds.left + nameWidth + width + 10);
                bounds.bottom = ClampInt16(bounds.top + above + below + 8);
            }
        } else {
            std::string s;
            s.append(view.labelText).append(view.valueText).append(view.suffixText);
            if (draw)
                dc.TextOut(p, s);
            else
                textObj->marginY = 4;
            // The three parts are measured as one string, the same one that is drawn. Unlike the
            // formatted case, the bounds are updated while drawing as well.
            bounds.right = ClampInt16(bounds.left + TextWidthOf(font, s) + 2 * textObj->marginX);
            bounds.bottom = ClampInt16(bounds.top + tm.tmHeight + 2 * textObj->marginY);
        }
        dc.SelectFont(previous);
        return;
    }

    const CaptionObject* caption = AsCaption(obj);
    // A caption without text runs through no lines: it keeps its width and becomes two vertical
    // margins high.
    const std::string_view all = caption->text ? std::string_view(caption->text) : std::string_view();
    const int maxWidth = bounds.right - bounds.left - 2 * textObj->marginX;
    int lines = 0;
    int lastLineWidth = 0;
    size_t t = 0;
    while (t < all.size()) {
        const std::string_view rest = all.substr(t);
        const size_t e = FindLineBreak(font, rest, maxWidth);
        // Carriage returns belong to the break, not the line, and would otherwise be drawn and add
        // to the width.
        size_t n = e;
        while (n > 0 && rest[n - 1] == '\r')
            --n;
        if (draw)
            dc.TextOut(p, rest.substr(0, n));
        lastLineWidth = TextWidthOf(font, rest.substr(0, n));
        ++lines;
        p.y += tm.tmHeight;
        // At most one blank or control character after the line is dropped.
        t += e;
        if (t < all.size() && static_cast<unsigned char>(all[t]) <= 32)
            ++t;
    }
    // The fitted width is just enough for the same line, because FindLineBreak only refuses text
    // wider than the limit. Laying the caption out again therefore does not wrap it.
    if (lines == 1)   // a one-line caption fits its text; a wrapped one keeps its width
        bounds.right = ClampInt16(bounds.left + lastLineWidth + 2 * textObj->marginX);
    // p.y is already below the last line. Three lines of 16 with a margin of 4 end at top + 4 + 48
    // + 4 = top + 56.
    bounds.bottom = ClampInt16(p.y + textObj->marginY);
    dc.SelectFont(previous);
}

void DrawCaption(GeoObject* obj)
{
    LayoutCaption(obj, true, false);
}

void MeasureCaption(GeoObject* obj, bool remeasureName)
{
    LayoutCaption(obj, false, remeasureName);
}

// Small drawing services -------------------------------------------------------------

void CreateBackgroundBrush()
{
    // The brush keeps the window colour of this moment, so it has to be made again when the system
    // colour changes.
    BackgroundBrush = Brush::Solid(GetSysColour(SysColour::Window));
}

void SetDrawTextColor(ColourRef colour)
{
    if (CurrentDC == nullptr)
        return;
    // Pure white stands for the background and becomes the window colour, whatever that is; every
    // other colour is drawn black.
    const bool white = RedOf(colour) == 255 && GreenOf(colour) == 255 && BlueOf(colour) == 255;
    CurrentDC->SetTextColour(white ? GetSysColour(SysColour::Window) : kBlack);
}

void EraseRect(const RECT& r)
{
    if (CurrentDC != nullptr)
        CurrentDC->FillRect({r.left, r.top, r.right, r.bottom}, BackgroundBrush);
}

void DrawCircleThrough(POINT centre, POINT p)
{
    if (CurrentDC == nullptr)
        return;
    const double dx = double(p.x) - centre.x;
    const double dy = double(p.y) - centre.y;
    const int r = RoundToInt16Clamped(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
    // The right and bottom of the box are exclusive, and the extra 1 keeps the circle centred. For
    // a point 3 across and 4 down r is 5, and the box runs from 5 before the centre to 6 after it.
    CurrentDC->Ellipse({centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1});
}

void InitButtonMargins()
{
    // Both values are 0 until this runs, which would centre button labels over the icon as well.
    ButtonIconWidth = 20;
    ButtonTextOffset = 2;
}

void InstallTextStyleHooks()
{
    GetRenderHooks().measureLabel = [](GeoObject* obj) { MeasureLabel(obj); };
    // An object's type name and label in the locale's word order.
    GetUndoServiceHooks().formatKindAndName = [](GeoObject* obj) {
        std::string text;
        FormatKindAndName(obj->label.text, obj->typeId, text, 257);
        return text;
    };
    // Reads the variable at each call, so the hook may be installed before InitButtonMargins has
    // run.
    GetDrawingFileHooks().buttonIconWidth = [] { return ButtonIconWidth; };
}

} // namespace vistrel
