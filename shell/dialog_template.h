#pragma once
// Dialog templates: the controls of a dialog with their ids, kinds, texts
// and positions in dialog units, read from the resources. The window layer
// builds real dialogs from them and keeps a map from control id to widget, so
// handlers address controls by id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

enum class ControlKind {
    Static, Button, DefaultButton, Check, Radio, Edit, Shade, Box, OwnerButton, Icon, List, Combo, ScrollBar, VScroll
};

struct DialogControl {
    int32_t id = 0;
    ControlKind kind = ControlKind::Static;
    int16_t x = 0, y = 0, width = 0, height = 0;   // dialog units
    std::string text;                               // GBK
};

struct DialogTemplate {
    int32_t id = 0;
    std::string caption;
    std::string fontName = "System";
    int16_t fontSize = 10;
    int16_t width = 0, height = 0;
    std::vector<DialogControl> controls;

    const DialogControl* Find(int32_t controlId) const;
};

std::optional<DialogTemplate> ParseDialogSource(std::string_view source, std::string* error = nullptr);
std::optional<DialogTemplate> LoadDialogResource(unsigned id);

// Dialog units to pixels with the dialog font's average character size:
// x units are quarters of the average width, y units eighths of the height.
struct DialogUnits {
    int averageWidth = 8;
    int height = 16;
    int X(int units) const { return (units * averageWidth + 2) / 4; }
    int Y(int units) const { return (units * height + 4) / 8; }
};

// The character filter of a number field: control characters, digits, a
// minus sign at the start of the selection at position 0, and one decimal
// separator; with limit above 0 the resulting magnitude must not exceed it.
// text is the field's text, [selStart, selEnd) its selection.
bool NumberEditAccepts(std::string_view text, size_t selStart, size_t selEnd, char c, char decimalSeparator,
                       double limit);

// Where a dialog of size w x h goes beside the content rectangle (screen
// pixels) on a screen; it may overlap the content by 20 pixels.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct ScreenPoint {
    int x = 0, y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
ScreenPoint PlaceBesideContent(const ScreenRect& screen, const ScreenRect& content, int w, int h);

} // namespace vistrel
