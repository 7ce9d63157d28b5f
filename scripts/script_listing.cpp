/*
 * Produces the text of a script listing one line at a time, and the text of a calculation step
 * from its packed token words. GetScriptTextLine finds the section that line n falls in by
 * subtracting the lengths of the sections before it, so nothing is stored between calls.
 * BuildCalculationText reads a step's words through a bounds-checked accessor and turns tokens
 * into operand names, constants and key names. The script is only read; in playback the operand
 * texts also depend on the objects in its topFrame.
 */
#include "scripts/script_listing.h"

#include <cstring>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/number_format.h"
#include "scripts/step_texts.h"

namespace vistrel {

namespace {

// A string of the table as the program's texts hold it: up to its first
// zero byte (an empty entry is written "\0").
std::string Text(int32_t id)
{
    std::string s = ResString(id);
    s.resize(std::strlen(s.c_str()));
    return s;
}

constexpr int32_t kSeparator = 2682;
constexpr int32_t kEllipsis = 2486;
constexpr int32_t kEqualsSign = 2494;
constexpr int32_t kBracketOpen = 2497;
constexpr int32_t kBracketClose = 2498;
constexpr size_t kCalculationTextMax = 250;
constexpr size_t kCalculationCutAt = 247;
const std::string kIndent = "   ";

// k counts from 1. Seven bytes of the step's length are its header, so length 13 gives 3 words; a
// k outside them reads as 0 instead of memory past the step.
int16_t Word(const ScriptStep& step, int k)
{
    const int32_t stored = step.length > 7 ? (step.length - 7) / 2 : 0;
    return k >= 1 && k <= stored ? step.refs()[k - 1] : int16_t{0};
}

// The text of operand token t (-100 names word 3, -101 word 4, ...).
std::string OperandText(const Script& script, const ScriptStep& step, int16_t t, bool forPlayback)
{
    // An operand word missing from the step reads as 0, which the next test turns into empty text.
    const int16_t i = Word(step, -97 - t);
    if (i < 1 || i > script.objectCount || !script.objects)
        return std::string();
    const ScriptObjectRecord& r = script.objects[i];
    if (!forPlayback)
        return r.label.text;
    std::string text;
    const MatchFrame* frame = script.topFrame;
    // Object indexes count from 1 but the frame's entries from 0. Without a usable measurement
    // here, playback falls back to type name plus label.
    GeoObject* m = frame && i <= frame->capacity ? frame->entries()[i - 1].object : nullptr;
    if (m && m != FailedCreationMark && IsMeasurementText(m)) {
        text = AsMeasurement(m)->labelText;
        TrimNumberText(text);
        BracketCompoundText(static_cast<int16_t>(kCalculationTextMax), text, 0);
    }
    if (text.empty())
        text = LoadTypeName(r.typeId, false) + r.label.text;
    return text;
}

bool IsOperand(int16_t t) { return t >= -199 && t <= -100; }

} // namespace

// Words 1 to c are the step's references, word c + 2 is the number of token words and the tokens
// start at word c + 3. With c = 2, word 4 holds the number and word 5 the first token.
std::string BuildCalculationText(const Script& script, const ScriptStep& step, bool forPlayback)
{
    const int c = step.count;
    const int tokens = Word(step, c + 2);
    std::string out;
    for (int k = 1; k <= tokens; ++k) {
        const int16_t t = Word(step, c + 2 + k);
        std::string piece;
        if (IsOperand(t)) {
            piece = OperandText(script, step, t, forPlayback);
        } else if (t == kcReal || t == kcAngleConstant || t == kcDistanceConstant) {
            // A constant's value follows it, high half first.
            FormatValueWithUnit(t, Word(step, c + 3 + k), Word(step, c + 4 + k), PreferenceUnits(), piece);
            // The constant takes three words: a constant at k = 1 has its value at k = 2 and 3,
            // and the loop goes on at 4.
            k += 2;
        } else if (t <= kcComponent) {
            CalcKeyName(t, piece, 0);
            const int16_t operand = Word(step, c + 3 + k);
            piece += Text(kBracketOpen);
            if (IsOperand(operand))
                piece += OperandText(script, step, operand, forPlayback);
            piece += Text(kBracketClose);
            // The word after the key is used up even when it is no operand; the brackets then stay
            // empty.
            ++k;
        } else {
            CalcKeyName(t, piece, 0);
        }
        // A piece that would bring the text to 247 bytes or more is dropped whole: with 240 bytes
        // and a piece of 10, the 240 stay and the ellipsis follows. The equals sign is added after
        // this, so shortened playback text has it too.
        if (piece.size() + out.size() >= kCalculationCutAt) {
            const std::string ellipsis = Text(kEllipsis);
            CutGbkText(out, kCalculationTextMax - ellipsis.size());
            out += ellipsis;
            break;
        }
        out += piece;
    }
    if (forPlayback)
        out += Text(kEqualsSign);
    RemoveRedundantBrackets(out, false);
    return out;
}

// Empty lines inside the comment are kept, but a final line end adds none: "a", CR LF, CR LF, "b",
// CR LF gives "a", "" and "b".
std::vector<std::string> SplitCommentLines(const char* comment)
{
    std::vector<std::string> lines;
    if (!comment || !*comment)
        return lines;
    std::string line;
    for (const char* p = comment; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            lines.push_back(line);
            line.clear();
            if (*p == '\r' && p[1] == '\n')
                ++p;
        } else {
            line += *p;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// n counts from 1 over the sections selected by options. False means n lies past the last line,
// with out left empty.
bool GetScriptTextLine(const Script& script, const ScriptListingSource& source, int32_t n, uint8_t options,
                       std::string& out, size_t maxLength, bool& bold)
{
    out.clear();
    bold = false;
    const bool extra = (options & spoExtraSpace) != 0;
    const int32_t heading = extra ? 2 : 1;
    // Either n lies in this section, or it is made relative to the next one: with a two-line
    // title, n = 3 becomes 1. The sections must therefore be tried in listing order.
    auto take = [&](int32_t lines) {
        if (n <= lines)
            return true;
        n -= lines;
        return false;
    };
    auto finish = [&] {
        // maxLength counts a terminator, so 81 allows 80 bytes; 0 means no limit.
        if (maxLength > 0)
            CutGbkText(out, maxLength - 1);
        return true;
    };
    if ((options & spoTitle) && take(heading)) {
        if (n == 1) {
            out = source.title;
            bold = true;
        }
        return finish();
    }
    if (options & spoComments) {
        const auto count = static_cast<int32_t>(source.commentLines.size());
        if (take(count + (extra ? 1 : 0))) {
            if (n <= count)
                out = source.commentLines[static_cast<size_t>(n - 1)];
            return finish();
        }
    }
    if (take(heading)) {
        if (n == 1) {
            out = StepsHeading(true);
            bold = true;
        }
        return finish();
    }
    // In the plain listing g givens follow one heading line, then come the separator and the steps
    // heading at line g + 3; a stepsHeaderLine of 5 thus means 2 givens.
    const int32_t givens = std::max<int32_t>(0, script.stepsHeaderLine - 3);
    if (take(givens)) {
        out = kIndent + FormatGivenLine(n, script, static_cast<int16_t>(n));
        return finish();
    }
    if (take(heading)) {
        // With extra space the blank line comes before the separator, unlike the headings, where
        // it comes after.
        if (n == heading)
            out = Text(kSeparator);
        return finish();
    }
    if (take(heading)) {
        if (n == 1) {
            out = StepsHeading(false);
            bold = true;
        }
        return finish();
    }
    const int32_t perStep = extra ? 2 : 1;
    if (take(script.stepCount * perStep)) {
        // With two lines per step, n = 3 gives step 2 and n = 4 is the blank line after it.
        if ((n - 1) % perStep == 0)
            out = kIndent + FormatStepLine(script, static_cast<int16_t>((n - 1) / perStep + 1),
                                           (options & spoObjectFormats) != 0);
        return finish();
    }
    return false;
}

} // namespace vistrel
