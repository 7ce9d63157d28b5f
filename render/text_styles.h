#pragma once
// Text styles and the layout of text objects. A TextStyle (style bits, a font
// from FontList, a size in points) becomes a platform font here; labels are
// measured, and captions and measurement texts are laid out (word-wrapped
// caption lines in the object's box, or a measurement's name and value side by
// side) and drawn into CurrentDC. All text is measured on the screen.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/text_style.h"
#include "platform/device_context.h"
#include "platform/screen_types.h"
#include "render/markup/text_device.h"

namespace vistrel {

struct GeoObject;

// Fonts ------------------------------------------------------------------------

constexpr int kMaxFontListEntries = 394;

// One installed font family as the enumeration reported it.
struct FontListEntry {
    LogFont logFont;
    int16_t fontType = 0;   // kTrueTypeFontType marks an outline font
};

// Sorted by face name without regard to case, each face once.
extern std::vector<FontListEntry> FontList;
// Families the enumeration delivered (at most kMaxFontListEntries).
extern int16_t FontCount;
extern int16_t DefaultFontIndex;

void ClearFontList();
// One family from the enumeration: inserted in order; a face already listed
// keeps its place and takes the new description only when it is TrueType.
void AddFontListEntry(const LogFont& logFont, int16_t fontType);
// The whole list from a font catalogue.
void FillFontList(FontCatalog& catalog);

// The largest text the program draws and measures: the text size dialog takes
// three digits. A drawing may store any size (it is kept for the file); a
// larger one is shown at this size.
constexpr int16_t kLargestTextSize = 999;

// The platform font of a style: the list entry (the default one for an index
// beyond the list), the height at 96 pixels per inch (of at most
// kLargestTextSize points), the style bits, and a width of four fifths or six
// fifths of the average for condensed or extended.
void StyleToLogFont(const TextStyle& style, LogFont& lf);
LogFont StyleToLogFont(const TextStyle& style);

// Label measuring ------------------------------------------------------------------

// Sets labelWidth, labelAscent and labelHeight from the label and the style.
void MeasureLabel(GeoObject* obj);

// Text objects -------------------------------------------------------------------

// What a measurement shows, kept by its owner (the measurement's payload).
struct MeasurementTextView {
    bool mathFormat = false;
    std::string_view nameText;    // markup name
    std::string_view labelText;   // plain name
    std::string_view valueText;
    std::string_view suffixText;
    int16_t* nameAbove = nullptr;   // the measured extent of the markup name, kept here
    int16_t* nameWidth = nullptr;
    int16_t* nameBelow = nullptr;
};
// Fills the view of a measurement; false when the object has none. Installed
// by the measurement code; until then measurements are left as they are.
using MeasurementTextSource = std::function<bool(GeoObject* obj, MeasurementTextView& view)>;
void InstallMeasurementTextSource(MeasurementTextSource source);

// Lays out a caption or measurement text (obj of kind okText) and draws it
// when draw is set, updating its bounds and margin. Nothing changes when the
// style's font cannot be made.
void LayoutCaption(GeoObject* obj, bool draw, bool remeasureName);
void DrawCaption(GeoObject* obj);
void MeasureCaption(GeoObject* obj, bool remeasureName);

// End of the first line of text that fits in maxWidth: whole words while the
// line still fits, else as many characters as fit, at least one.
size_t FindLineBreak(const LogFont& font, std::string_view text, int maxWidth);

// Small drawing services -------------------------------------------------------------

// Solid brush of the window colour (made by CreateBackgroundBrush at start-up).
extern Brush BackgroundBrush;
void CreateBackgroundBrush();

// Text colour of CurrentDC: the window colour for white (erasing), else black.
void SetDrawTextColor(ColourRef colour);
// Fills r in CurrentDC with BackgroundBrush.
void EraseRect(const RECT& r);
// Outline circle about centre through p, with CurrentDC's pen and brush.
void DrawCircleThrough(POINT centre, POINT p);

extern int16_t ButtonIconWidth;
extern int16_t ButtonTextOffset;
void InitButtonMargins();

// Installs MeasureLabel as the model's label-measuring service.
void InstallTextStyleHooks();

} // namespace vistrel
