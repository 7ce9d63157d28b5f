// Label classes come from drawing and script files byte for byte: any prefix
// (unterminated included), alphabet value, subscript flag and running number
// must give a label within its 32 and 38 bytes, without dividing by zero or
// reading past an alphabet. The rest of the input is parsed as typed label
// texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/label_class.h"
#include "model/object_label.h"
#include "render/auto_labels.h"
#include "render/markup/markup_chars.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = InitMarkupChars() && InitLabelClasses();
    (void)ready;
    LabelClassBlock classes{};
    const size_t taken = size < sizeof classes ? size : sizeof classes;
    std::memcpy(classes.data(), data, taken);
    for (int c = 0; c < kLabelClassSlots; ++c) {
        ObjectLabel label;
        MakeClassLabel(label, classes[c], c);
        if (std::strlen(label.text) > static_cast<size_t>(kLabelTextMax) ||
            std::strlen(label.markup) > static_cast<size_t>(kLabelMarkupMax))
            __builtin_trap();
        std::string text(label.text);
        uint8_t alphabet = 0;
        int32_t value = 0;
        DetectLabelNumber(c, text, alphabet, value);
        ParseLabelNumber(classes[c].alphabet, c, label.text, value);
        ParseLabelSubscript(label);
        GeoObject source{};
        source.label = label;
        MakePrimedLabel(&source);
        if (std::strlen(PendingLabel.text) > static_cast<size_t>(kLabelTextMax))
            __builtin_trap();
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + taken, size - taken);
    ObjectLabel typed;
    const size_t n = rest.size() < static_cast<size_t>(kLabelTextMax) ? rest.size() : kLabelTextMax;
    std::memcpy(typed.text, rest.data(), n);
    typed.text[n] = 0;
    ParseLabelSubscript(typed);
    GeoObject obj{};
    int16_t length = 0;
    ComposeObjectLabel(&obj, rest, rest.substr(rest.size() / 2), true, typed, length);
    int32_t value = 0;
    for (uint8_t a = 0; a < 5; ++a)
        ParseLabelNumber(a, 0, rest, value);
    ClearObjectLabel(PendingLabel);
    return 0;
}
