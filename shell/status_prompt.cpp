/*
 * Sends prompts to the status panel through an installed sink, and only when the text or the flag
 * differs from the last one. The SetStatusPrompt overloads store the text and leave the decision
 * to Show. Texts are cut before they are compared, so two long ones that differ only beyond the
 * cut count as equal. Tool prompts take the same path but give way while a command is being typed.
 */
#include "shell/status_prompt.h"

#include "model/dravel.h"
#include "model/messages.h"
#include "platform/text_encoding.h"
#include "shell/interaction_modes.h"
#include "platform/service.h"

namespace vistrel {

std::string LastStatusText;
uint8_t LastStatusFlag = 0;

namespace {

StatusTextSink& Sink()
{
    VISTREL_LONE_SERVICE(void(const std::string& text, uint8_t highlighted), sink, "statusTextSink");
    return sink;
}

// Cut to the panel's memory without splitting a two-byte character.
std::string CutStatusText(const std::string& text)
{
    if (text.size() <= kMaxStatusText)
        return text;
    // Walks whole characters from the start, since a byte alone does not tell which half of a pair
    // it is. With 98 single bytes followed by a two-byte character, 98 + 2 exceeds 99 and the
    // result has 98 bytes.
    size_t at = 0;
    while (at < text.size()) {
        size_t n = GbkCharLength(text, at);
        if (at + n > kMaxStatusText)
            break;
        at += n;
    }
    return text.substr(0, at);
}

// The caller has already stored the new text, while LastStatusFlag still holds the old flag for
// the comparison. The flag is stored even when no sink is installed.
void Show(bool changed, uint8_t flag)
{
    if ((changed || flag != LastStatusFlag) && Sink())
        Sink()(LastStatusText, flag);
    LastStatusFlag = flag;
}

} // namespace

void InstallStatusTextSink(StatusTextSink sink) { Sink() = std::move(sink); }

void SetStatusPrompt(const char* text, uint8_t flag)
{
    if (!text) {
        const bool changed = !LastStatusText.empty();
        LastStatusText.clear();
        Show(changed, flag);
        return;
    }
    SetStatusPrompt(std::string(text), flag);
}

void SetStatusPrompt(const std::string& text, uint8_t flag)
{
    const std::string cut = CutStatusText(text);
    const bool changed = cut != LastStatusText;
    LastStatusText = cut;
    Show(changed, flag);
}

void SetStatusPrompt(int index, uint8_t flag) { SetStatusPrompt(ResString(kStatusPromptBase + index), flag); }

void ShowToolPrompt(const Dravel* dravel, int toolKind)
{
    if (InteractionModes & imTypedCommand)
        return;
    // Resolved before the range check, so tkNone itself is not rejected. Without a drawing the
    // translate arrow's prompt is shown.
    if (toolKind == tkNone)
        toolKind = dravel ? dravel->tool : static_cast<decltype(dravel->tool)>(tkTranslateArrow);
    if (toolKind < 0 || toolKind > tkScriptTool)
        return;
    // Tool kinds count from 0 and prompts from 1: kind 0 shows prompt 1, which is string 4100.
    SetStatusPrompt(toolKind + 1, 0);
    InteractionModes |= imToolPrompt;
}

void ClearToolPrompt()
{
    // The mode bit goes in either case, but the text stays while a typed command is using the
    // panel.
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imToolPrompt);
    if (!(InteractionModes & imTypedCommand))
        SetStatusPrompt(nullptr, 0);
}

// Forgets the last prompt without calling the sink, so the panel is not cleared. The next
// non-empty prompt is sent even if it equals the one forgotten.
void ResetStatusPrompt()
{
    LastStatusText.clear();
    LastStatusFlag = 0;
}

} // namespace vistrel
