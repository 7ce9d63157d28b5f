#pragma once
// The text format commands: sizes, larger and smaller, the style bits and the
// fonts change the caption being edited, or else the selected texts, tables,
// buttons and the shown labels of the other selected objects; unless Shift
// is held they become the defaults of new objects of the kinds they touched.
#include <cstdint>

#include "model/geo_object.h"
#include "model/text_style.h"

namespace vistrel {

enum StyleOp : int {
    soNone = 0,
    soSetBits = -2,
    soClearBits = -3,
    soReplaceMasked = -4,
};
constexpr int16_t kSizeUnchanged = -1;
constexpr int16_t kSizeLarger = -2;
constexpr int16_t kSizeSmaller = -3;
constexpr int16_t kAllStyleBits = 231;

extern const int16_t StandardTextSizes[14];

// The caption editor's part: its style, whether it edits an existing caption,
// and its window width, which follows a size change of such a caption.
struct EditedCaptionFormat {
    TextStyle style;
    bool existing = false;
    int16_t width = 0;
};

// The next standard size above or below (sizes 7 to 127 stay within).
int16_t ScaleTextSize(int16_t size, bool larger);
// One style changed by the command's font, size and style operation; a text
// object's box follows a new size in proportion.
void ApplyFormatToStyle(TextStyle& style, GeoObject* textObject, int16_t font, int16_t size, int op, int16_t bits,
                        int16_t mask);
void ApplyTextFormat(int16_t font, int16_t size, int op, int16_t bits, int16_t mask, EditedCaptionFormat* editor);

} // namespace vistrel
