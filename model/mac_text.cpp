#include "model/mac_text.h"

#include <cstring>
#include <string>

#include "model/messages.h"

namespace vistrel {

namespace {

constexpr unsigned char kMacPi = 0xB9;
constexpr int32_t kPiTextId = 2533;

unsigned char WindowsByteOf(unsigned char c)
{
    switch (c) {
    case 0xD0:
    case 0xD1: return '-';
    case 0xD2:
    case 0xD3: return '"';
    case 0xD4:
    case 0xD5: return '\'';
    case 0xA5: return '*';
    case 0xA1: return 0xB0;  // the degree sign
    case 0x97: return 0xF3;
    case 0x95: return 0xEF;
    default: return c;
    }
}

std::string PiText()
{
    std::string pi = ResString(kPiTextId);
    return pi.empty() ? std::string("p") : pi;
}

} // namespace

void ConvertMacText(char* text, int32_t bufferSize)
{
    if (!text || bufferSize <= 0)
        return;
    const size_t capacity = static_cast<size_t>(bufferSize);
    size_t length = strnlen(text, capacity);
    if (length >= capacity) {
        // An unterminated buffer is cut to fit first.
        length = capacity - 1;
        text[length] = 0;
    }
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (length < capacity - 1) {
                std::memmove(text + i + 2, text + i + 1, length - i);  // the terminator moves too
                text[i + 1] = '\n';
                ++length;
                ++i;
            }
            continue;
        }
        text[i] = static_cast<char>(WindowsByteOf(c));
    }
    const std::string pi = PiText();
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) != kMacPi)
            continue;
        if (length + pi.size() <= capacity) {
            std::memmove(text + i + pi.size(), text + i + 1, length - i);
            std::memcpy(text + i, pi.data(), pi.size());
            length += pi.size() - 1;
            i += pi.size() - 1;
        } else {
            text[i] = pi[0];
        }
    }
}

int32_t MacTextGrowth(const char* text, int32_t length)
{
    const int32_t piGrowth = static_cast<int32_t>(PiText().size()) - 1;
    int32_t growth = 0;
    for (int32_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r')
            ++growth;
        else if (c == kMacPi)
            growth += piGrowth;
    }
    return growth;
}

} // namespace vistrel
