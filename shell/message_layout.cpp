/*
 * Computes the final rectangles of a message dialog from its template sizes and the measured text.
 * The caller first measures the text at the width MessageTextRectBeforeMeasure gives, then passes
 * the result in neededW and neededH. Growth comes before the buttons, which are placed from the
 * final client size.
 */
#include "shell/message_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/message_box.h"

namespace vistrel {

LayoutRect MessageTextRectBeforeMeasure(const MessageLayoutInput& in)
{
    LayoutRect t = in.text;
    // The right edge stays put: x 60, w 200 with the icon at 12 becomes x 12, w 248. The width
    // must change first, as it uses the old x.
    if (!in.hasIcon) {
        t.w += t.x - in.icon.x;
        t.x = in.icon.x;
    }
    return t;
}

MessageLayout LayoutMessageDialog(const MessageLayoutInput& in)
{
    MessageLayout out;
    out.dialogX = in.dialogX;
    out.dialogW = in.dialogW;
    out.dialogH = in.dialogH;
    out.clientW = in.clientW;
    out.clientH = in.clientH;
    out.box = in.box;
    out.line = in.line;
    out.text = MessageTextRectBeforeMeasure(in);
    out.iconShown = in.hasIcon;

    const int extraW = std::clamp(in.neededW - out.text.w, 0, std::max(0, in.screenW - in.dialogW));
    // May be negative: the dialog then keeps its height, but box and text shrink by it.
    const int extraH = in.neededH - out.text.h;
    if (extraW > 0 || extraH > 0 || !in.hasIcon) {
        const int growH = std::max(0, extraH);
        out.dialogW += extraW;
        out.dialogH += growH;
        out.clientW += extraW;
        out.clientH += growH;
        if (out.dialogX + out.dialogW > in.screenW)
            out.dialogX = std::max(0, in.screenW - out.dialogW);
        out.box.w += extraW;
        out.box.h += extraH;
        out.text.w += extraW;
        out.text.h += extraH;
        out.line.w += extraW;
        out.line.x = -1;
        out.line.y = out.box.Bottom() + 11;
    }
    if (in.neededH < out.text.h) {
        const int diff = out.text.h - in.neededH;
        out.text.y += diff / 2;
        out.text.h = in.neededH;
    }

    const std::vector<int16_t> ids = MessageButtonsOf(in.buttons);
    const int n = static_cast<int>(ids.size());
    const int span = out.clientW - 75 - 12;
    // The leftmost button ends near x 12. With clientW 300 the span is 213, and three buttons step
    // by 107 to 225, 118 and 11.
    const int step = n > 2 ? static_cast<int>(std::lround(static_cast<double>(span) / (n - 1))) : span / 2;
    int x = out.clientW - 75;
    const int y = out.clientH - 51;
    // Without a mask, the first button placed takes the focus.
    const uint16_t mask = in.defaultMask ? in.defaultMask : 0xFFFF;
    int bitIndex = 0;
    for (int bit = 0; bit < 10; ++bit) {
        if (!(in.buttons & (1u << bit)))
            continue;
        if (bitIndex >= n)
            break;
        PlacedButton b;
        b.id = ids[bitIndex++];
        b.rect = {x, y, 36, 24};
        b.isDefault = out.buttons.empty();
        if (!out.focusId && (mask & (1u << bit)))
            out.focusId = b.id;
        out.buttons.push_back(b);
        x -= step;
    }
    return out;
}

} // namespace vistrel
