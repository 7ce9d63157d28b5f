#pragma once
// The listing of a script, line by line, as it is printed and exported as
// text: the title, the comment, the givens heading and lines, a separator,
// the steps heading and one sentence per step. Also the formula text of a
// calculation step, which the listing shows and playback names a new
// calculation with.
#include <cstdint>
#include <string>
#include <vector>

#include "scripts/scripts_services.h"

namespace vistrel {

// Bits of the listing options (the preference "Script print options").
enum ScriptPrintOption : uint8_t {
    spoTitle = 1,
    spoComments = 2,
    spoObjectFormats = 4,
    spoExtraSpace = 8,
};

// What the listing takes from outside the script: the title (the file name
// without its folder) and the comment, in lines as the reader sees them.
struct ScriptListingSource {
    std::string title;
    std::vector<std::string> commentLines;
};

// The comment's lines: split at CR LF, CR or LF.
std::vector<std::string> SplitCommentLines(const char* comment);

// Line n (from 1) of the listing into out, at most maxLength - 1 bytes; bold
// for the title and the headings. False past the last line.
bool GetScriptTextLine(const Script& script, const ScriptListingSource& source, int32_t n, uint8_t options,
                       std::string& out, size_t maxLength, bool& bold);

// The expression of a calculation step: operands by their script objects'
// labels, or with forPlayback by the labels of the measurements matched to
// them, followed by " = ".
std::string BuildCalculationText(const Script& script, const ScriptStep& step, bool forPlayback);

} // namespace vistrel
