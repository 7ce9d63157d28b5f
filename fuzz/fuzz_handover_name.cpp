// Bytes from a peer on the hand-over socket, and file names of any bytes as
// the window shows them: the check must hold what it promises, and the
// conversions and titles must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"
#include "shell/command_line.h"
#include "shell/document_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> name = AcceptHandedOverName(input)) {
        if (name->empty() || (*name)[0] != '/' || name->size() > kMaxHandedOverName || *name != input)
            __builtin_trap();
        for (unsigned char c : *name)
            if (c < 0x20 || c == 0x7F)
                __builtin_trap();
    }
    const std::string text = FileNameText(input);
    const std::string title = WindowTitleOf(text);
    if (title.size() > text.size())
        __builtin_trap();
    (void)FileNameOfText(title);
    (void)IsFileNameValid(input);
    return 0;
}
