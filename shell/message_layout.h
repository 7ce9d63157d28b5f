#pragma once
// Layout of the message dialog: the dialog grows to fit its text, the text
// is centred in its area when it needs less, and the buttons stand in a row
// from right to left in the order of their bits.
#include <cstdint>
#include <vector>

namespace vistrel {

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct MessageLayoutInput {
    int dialogX = 0;          // screen position of the dialog
    int dialogW = 0, dialogH = 0;   // outer size
    int clientW = 0, clientH = 0;   // client size
    LayoutRect box;           // control 32
    LayoutRect text;          // control 34
    LayoutRect line;          // control 35
    LayoutRect icon;          // control 33
    bool hasIcon = false;
    // The text's needed size at the text control's width (after the widening
    // of a message without icon): a function of the width it may use.
    int neededW = 0, neededH = 0;
    int screenW = 0;
    uint16_t buttons = 0;     // MessageButton bits
    uint16_t defaultMask = 0;
};

struct PlacedButton {
    int16_t id = 0;
    LayoutRect rect;
    bool isDefault = false;
};

struct MessageLayout {
    int dialogX = 0;
    int dialogW = 0, dialogH = 0;
    int clientW = 0, clientH = 0;
    LayoutRect box, text, line;
    bool iconShown = false;
    std::vector<PlacedButton> buttons;   // in bit order (right to left on screen)
    int16_t focusId = 0;
};

// The text control's width before measuring: widened to the icon's left
// edge when there is no icon.
LayoutRect MessageTextRectBeforeMeasure(const MessageLayoutInput& in);

MessageLayout LayoutMessageDialog(const MessageLayoutInput& in);

} // namespace vistrel
