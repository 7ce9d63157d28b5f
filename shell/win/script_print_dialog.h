#pragma once
// The print options of a script's listing (dialog 161): what the listing
// includes, its font and printer, the number of pages and a preview of the
// first lines; it prints from there.
#include <cstdint>
#include <string>

#include "model/text_style.h"
#include "shell/text_printer.h"

class QWidget;

namespace vistrel {

// Runs the dialog over parent and prints when the user presses Print. The
// options chosen reach the printer's optionsChanged; style takes the font
// chosen unless the dialog was cancelled. The button that ended it.
int PrintTextListWithSetup(QWidget* parent, TextPrinter& printer, uint8_t options, TextStyle& style,
                           const std::string& title, int16_t stepCount, int16_t memoryKB);

constexpr int32_t kScriptPrintDialog = 161;
constexpr int32_t kScriptPrintHelp = 113;
constexpr int kPrintFromDialog = 103;

} // namespace vistrel
