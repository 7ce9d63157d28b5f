// Message and template texts from any bytes: substitution, template
// expansion and the small string routines must stay in bounds and end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/messages.h"
#include "model/numeric_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first four quarters become the parameters, the whole input the text.
    const size_t q = size / 4;
    SetMessageParams(input.substr(0, q), input.substr(q, q), input.substr(2 * q, q), input.substr(3 * q));
    std::string text(input);
    SubstituteParams(text);
    if (text.size() > 255)
        __builtin_trap();

    std::string expanded;
    ExpandPlaceholders(input, expanded, nullptr, nullptr,
                       [](std::string& piece, const void*, const void*, int digit, bool doubled) {
                           piece.assign(1, '^');
                           piece += static_cast<char>('0' + digit);
                           if (doubled)
                               piece += '^';
                       });

    (void)FileNamePart(input);
    (void)FillNumberPlaceholder(input, -2147483647 - 1);
    std::string s(input);
    if (size >= 2)
        DeleteChars(s, static_cast<int8_t>(data[0]), static_cast<int8_t>(data[1]));

    const std::string zeroTerminated(input.substr(0, input.find('\0')));
    (void)StringsEqual(zeroTerminated.c_str(), text.c_str(), false);
    if (size >= 4) {
        char buffer[256];
        GetResString(buffer, data[0], 1149 + data[1], data[2] - 128);
        if (std::strlen(buffer) >= 256)
            __builtin_trap();
    }
    SetMessageParams();
    return 0;
}
