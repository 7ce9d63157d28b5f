#include "render/markup/markup_chars.h"

#include <charconv>
#include <string>

#include "resources/resources.h"

namespace vistrel {

std::array<char, kMarkupCharCount + 1> MarkupChars{};
int16_t MarkupMinShrinkHeight = 0;
float MarkupShrinkFactor = 0.0f;
int16_t MarkupSpareParam = 0;

namespace {

std::string_view StringOrEmpty(unsigned id)
{
    return res::FindString(id).value_or(std::string_view{});
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// A number as the string table writes it; anything after it is ignored and a
// text that is no number gives 0. from_chars ignores the process locale, which
// the window system sets to the user's.
int16_t ParseInt16(std::string_view text)
{
    text = TrimBlanks(text);
    long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (v > 32767)
        v = 32767;
    if (v < -32768)
        v = -32768;
    return static_cast<int16_t>(v);
}

float ParseReal(std::string_view text)
{
    text = TrimBlanks(text);
    float v = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

} // namespace

bool SetMarkupChars(std::string_view chars, std::string_view minShrinkHeight,
                    std::string_view shrinkFactor, std::string_view spareParam)
{
    if (chars.size() != kMarkupCharCount)
        return false;
    for (int i = 0; i < kMarkupCharCount; ++i)
        MarkupChars[i + 1] = chars[i];
    MarkupMinShrinkHeight = ParseInt16(minShrinkHeight);
    MarkupShrinkFactor = ParseReal(shrinkFactor);
    MarkupSpareParam = ParseInt16(spareParam);
    return true;
}

bool InitMarkupChars()
{
    return SetMarkupChars(StringOrEmpty(3000), StringOrEmpty(3001), StringOrEmpty(3002),
                          StringOrEmpty(3003));
}

} // namespace vistrel
