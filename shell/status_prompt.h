#pragma once
// The one way the program puts text into the status panel: the last text and
// flag are remembered, so the panel is repainted only when something changed.
#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

struct Dravel;

constexpr int32_t kStatusPromptBase = 4099;   // index n shows string 4099 + n
constexpr size_t kMaxStatusText = 99;

extern std::string LastStatusText;
extern uint8_t LastStatusFlag;

// Receives the panel's new text (GBK) and highlight flag; installed by the
// window layer. Until then nothing is shown (the text is still remembered).
using StatusTextSink = std::function<void(const std::string& text, uint8_t highlighted)>;
void InstallStatusTextSink(StatusTextSink sink);

void SetStatusPrompt(const char* text, uint8_t flag);       // nullptr: clear
void SetStatusPrompt(const std::string& text, uint8_t flag);
void SetStatusPrompt(int index, uint8_t flag);              // 1-based prompt string
// Tool kind 11 stands for the drawing's own tool.
void ShowToolPrompt(const Dravel* dravel, int toolKind);
void ClearToolPrompt();
void ResetStatusPrompt();

} // namespace vistrel
