/*
 * Looks up string-table texts, fills their caret marks from four stored parameters and hands the
 * result to the current message box; it also converts units, steps a busy cursor, copies resource
 * tables and edits short strings. Text runs from ResString through SubstituteParams into a
 * MessageDialogRequest, so parameters must be set before the dialog is asked for, and they stay in
 * force for later dialogs until replaced or released. Cuts and caret scans step by GbkCharLength,
 * because the second byte of a GBK character can equal a caret or a backslash. The parameter
 * buffers and the busy-cursor variables are state shared by the whole program.
 */
#include "model/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/memory.h"
#include "model/shell_hooks.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"

namespace vistrel {

namespace {

// 255 text bytes: kMessageParamSize counts the terminator as well.
constexpr size_t kMaxMessageText = kMessageParamSize - 1;
constexpr long double kPi = 3.141592653589793238L;

// The longest prefix of text within max bytes that ends on a character boundary.
size_t CutLength(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text.size();
    size_t i = 0;
    // Three two-byte characters with max 5: i goes to 2, then 4, and 4 + 2 exceeds 5, so the cut
    // is at 4.
    while (i < text.size()) {
        const size_t len = GbkCharLength(text, i);
        if (i + len > max)
            break;
        i += len;
    }
    return i;
}

// Appends piece to out without letting out grow beyond max bytes.
void AppendCut(std::string& out, std::string_view piece, size_t max)
{
    // Keeps max - out.size() below from wrapping round, since both are unsigned.
    if (out.size() >= max)
        return;
    out.append(piece.substr(0, CutLength(piece, max - out.size())));
}

// Null while no parameter is set; MessageParamText then gives empty texts. The views it returns
// point into these strings.
std::unique_ptr<std::array<std::string, 4>> messageParams;

} // namespace

// Strings ----------------------------------------------------------------------

std::string ResString(int32_t id)
{
    // A negative id would become a huge number in the cast to unsigned.
    if (id < 0)
        return {};
    const auto found = res::FindString(static_cast<unsigned>(id));
    return found ? std::string(*found) : std::string();
}

std::string GetResString(int32_t max, int32_t groupBase, int32_t index)
{
    if (max <= 0)
        return {};
    // Summed in 64 bits so that extreme arguments cannot overflow; base 1000 with index 1 gives id
    // 1000. Ids outside 0 to 65535 count as missing.
    const int64_t id = static_cast<int64_t>(groupBase) + index - 1;
    if (id < 0 || id > UINT16_MAX)
        return {};
    const auto found = res::FindString(static_cast<unsigned>(id));
    if (!found)
        return {};
    // One byte of max is kept for the terminator: max 10 gives at most 9 bytes, max 1 an empty
    // text.
    return std::string(found->substr(0, CutLength(*found, static_cast<size_t>(max) - 1)));
}

void GetResString(char* text, int32_t max, int32_t groupBase, int32_t index)
{
    // Without room for even a terminator the buffer stays untouched.
    if (!text || max <= 0)
        return;
    // At most max - 1 bytes come back, so the terminator written at s.size() still fits. A missing
    // string leaves just the terminator.
    const std::string s = GetResString(max, groupBase, index);
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = '\0';
}

// Message parameters -------------------------------------------------------------

std::string MessageParam::Resolve() const
{
    // The result is an owned copy, because text_ only views the caller's characters and may not
    // outlive the call that passed it.
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::StringId: {
        const std::string s = ResString(id_);
        return s.substr(0, CutLength(s, kMaxMessageText));
    }
    case Kind::Text:
        return std::string(text_.substr(0, CutLength(text_, kMaxMessageText)));
    }
    return {};
}

// Replaces one slot and leaves the other three; the first use creates all four as empty strings. A
// nil param empties its slot but does not release the array.
void SetOneMessageParam(int index, MessageParam param)
{
    if (index < 0 || index > 3)
        return;
    if (!messageParams)
        messageParams = std::make_unique<std::array<std::string, 4>>();
    (*messageParams)[static_cast<size_t>(index)] = param.Resolve();
}

// Omitted arguments are nil, so passing one parameter empties the other three. An empty text is
// not nil: it keeps the array allocated.
void SetMessageParams(MessageParam p0, MessageParam p1, MessageParam p2, MessageParam p3)
{
    if (p0.IsNil() && p1.IsNil() && p2.IsNil() && p3.IsNil()) {
        messageParams.reset();
        return;
    }
    // Resolve all first: an argument may be a view of a buffer being replaced.
    std::array<std::string, 4> texts{p0.Resolve(), p1.Resolve(), p2.Resolve(), p3.Resolve()};
    if (!messageParams)
        messageParams = std::make_unique<std::array<std::string, 4>>();
    *messageParams = std::move(texts);
}

// The view lasts until its slot is set again or the buffers are released; copy it to keep it
// longer.
std::string_view MessageParamText(int index)
{
    if (!messageParams || index < 0 || index > 3)
        return {};
    return (*messageParams)[static_cast<size_t>(index)];
}

bool MessageParamsAllocated() { return messageParams != nullptr; }

void SubstituteParams(std::string& text)
{
    // With no caret byte at all there is nothing to replace, only the length to limit.
    if (text.find('^') == std::string::npos) {
        text.resize(CutLength(text, kMaxMessageText));
        return;
    }
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = GbkCharLength(text, i);
        // The length test skips a caret byte that is the second half of a two-byte character. With
        // parameter 0 set to "XY", "a^0b^5c" becomes "aXYbc".
        if (len == 1 && text[i] == '^') {
            if (i + 1 >= text.size()) {
                ++i;   // a caret at the very end goes with nothing
                continue;
            }
            const char c = text[i + 1];
            if (c >= '0' && c <= '3')
                AppendCut(out, MessageParamText(c - '0'), kMaxMessageText);
            // Steps over the whole character after the caret, so a two-byte one does not leave
            // half of itself behind.
            i += 1 + GbkCharLength(text, i + 1);
            continue;
        }
        AppendCut(out, std::string_view(text).substr(i, len), kMaxMessageText);
        i += len;
    }
    text = std::move(out);
}

// Messages ---------------------------------------------------------------------

int16_t MessageDialog(WindowHandle owner, int32_t titleId, int32_t textId, uint16_t flags,
                      int32_t helpContext, uint16_t defaultMask)
{
    shell::PrepareModalDialog();
    MessageDialogRequest request;
    request.owner = owner;
    // A title id without a string ends up like id 0: hasTitle is not set here.
    if (titleId != 0) {
        if (const auto title = res::FindString(static_cast<unsigned>(titleId))) {
            request.hasTitle = true;
            request.title = std::string(title->substr(0, CutLength(*title, kMaxMessageText)));
            SubstituteParams(request.title);
        }
    }
    request.text = ResString(textId);
    // The template is cut before the fill, and the filled text is cut again inside
    // SubstituteParams, as parameters can lengthen it.
    request.text.resize(CutLength(request.text, kMaxMessageText));
    SubstituteParams(request.text);
    // The flags word splits at bit 12: mbOk | MessageIcon(1) is 0x1001, giving buttons 0x001 and
    // icon 1.
    request.buttons = flags & 0x0FFF;
    request.icon = static_cast<uint8_t>(flags >> 12);
    request.helpContext = helpContext;
    request.defaultMask = defaultMask;
    return CurrentMessageBox().ShowMessageDialog(request);
}

// Error 25 shows text 1149 + 25 = 1174. Stored parameters still apply, since the text goes through
// MessageDialog.
void ShowErrorMessage(int16_t n)
{
    MessageDialog(shell::ActiveWindow(), 0, kErrorTextBase + n, mbOk | MessageIcon(1), 0, 0);
}

void ShowFileError(int16_t code)
{
    int32_t text;
    // Codes without a case of their own share text 1151.
    switch (code) {
    case 22:   text = 1171; break;
    case -115: text = 1603; break;
    case -110: text = 1163; break;
    case -109: text = 1164; break;
    case -108: text = 1165; break;
    default:   text = 1151; break;
    }
    // Differs from ShowErrorMessage in having a title, no owner window and Cancel as its only
    // button.
    MessageDialog(nullptr, 1602, text, mbCancel | MessageIcon(1), 0, 0);
}

std::string FillNumberPlaceholder(std::string_view text, int32_t number)
{
    const std::string digits = IntToText(number);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t len = GbkCharLength(text, i);
        if (len == 1 && text[i] == '^' && i + 1 < text.size() && text[i + 1] == '1') {
            out += digits;
            i += 2;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string NumberedErrorText(int16_t n, int32_t number)
{
    return FillNumberPlaceholder(ResString(kErrorTextBase + n), number);
}

// Data tables ------------------------------------------------------------------

void* LoadResourceData(int32_t id, uint16_t size)
{
    void* block = nullptr;
    // Lack of memory is reported and the program goes on, so callers must check for nullptr.
    if (!AllocMemory(block, size)) {
        ShowErrorMessage(25);
        return nullptr;
    }
    if (id >= 0) {
        // A table longer than size is accepted, and its first size bytes are taken.
        if (const auto table = res::FindRcdata(static_cast<unsigned>(id)); table && table->size() >= size) {
            if (size > 0)
                std::memcpy(block, table->data(), size);
            return block;
        }
    }
    // Reached for a negative id or a missing or short table. The block goes back first, so nothing
    // is leaked if TerminateProgram returns.
    FreeMemory(block);
    shell::CloseLogoWindow();
    ShowErrorMessage(26);
    shell::TerminateProgram(0);
    return nullptr;
}

// Templates --------------------------------------------------------------------

void ExpandPlaceholders(std::string_view templateText, std::string& text, const void* a, const void* b,
                        const PlaceholderCallback& callback)
{
    // Clearing comes first, so templateText must not be a view of text itself.
    text.clear();
    size_t i = 0;
    while (i < templateText.size()) {
        const size_t len = GbkCharLength(templateText, i);
        if (len == 1 && templateText[i] == '^' && i + 1 < templateText.size() && templateText[i + 1] >= '0' &&
            templateText[i + 1] <= '9') {
            const char digit = templateText[i + 1];
            // "^22" is one doubled placeholder of three bytes, while "^23" is placeholder 2
            // followed by a literal 3.
            const bool doubled = i + 2 < templateText.size() && templateText[i + 2] == digit;
            // Starts empty for each placeholder, so without a callback the placeholder simply
            // vanishes. A caret with no digit after it is copied as it is.
            std::string piece;
            if (callback)
                callback(piece, a, b, digit - '0', doubled);
            text += piece;
            i += doubled ? 3 : 2;
            continue;
        }
        text.append(templateText.substr(i, len));
        i += len;
    }
}

// Units ------------------------------------------------------------------------

double AngleToUnits(int unit, double radians, bool isSigned)
{
    // isSigned matters for auDegrees alone: minus a quarter turn gives -90 when it is true and 90
    // when false. The other units keep the sign.
    switch (unit) {
    case auDegrees: {
        const double d = static_cast<double>(radians / kPi * 180);
        return isSigned ? d : std::fabs(d);
    }
    case auDirectedDegrees:
        return static_cast<double>(radians / kPi * 180);
    case auRadians:
        return radians;
    default:
        return 0;
    }
}

double DistanceToUnits(int unit, double pixels)
{
    // Resolution counts pixels per inch: at 96, 192 pixels are 2 inches or 5.08 centimetres. A
    // resolution of 0 or less gives 0 for both instead of a division by zero.
    const int16_t resolution = shell::ScreenResolution();
    switch (unit) {
    case duPixels:
        return pixels;
    case duInches:
        return resolution > 0 ? pixels / resolution : 0;
    case duCentimetres:
        return resolution > 0 ? static_cast<double>(2.54L * pixels / resolution) : 0;
    default:
        return 0;
    }
}

// Keeps the sign for both degree units, so a sign dropped by AngleToUnits does not come back.
double AngleFromUnits(int unit, double value)
{
    switch (unit) {
    case auDegrees:
    case auDirectedDegrees:
        return static_cast<double>(value * kPi / 180);
    case auRadians:
        return value;
    default:
        return 0;
    }
}

double DistanceFromUnits(int unit, double value)
{
    // At 96 pixels per inch, 2.54 centimetres give 96 pixels. The resolution is only multiplied
    // here, so it needs no test for zero.
    const int16_t resolution = shell::ScreenResolution();
    switch (unit) {
    case duPixels:
        return value;
    case duInches:
        return value * resolution;
    case duCentimetres:
        return static_cast<double>(static_cast<long double>(value) * resolution / 2.54L);
    default:
        return 0;
    }
}

// Busy cursor --------------------------------------------------------------------

CursorHandle BusyCursors[kBusyCursorCount] = {};
// Counts steps, not pictures: -1 after BeginBusyCursor, then 0 to 8 in a loop.
int16_t BusyFrame = 0;
// Tick count at which the next step is due. StepBusyCursor sets it without checking it, so the
// caller decides when to step.
int32_t BusyDueTick = 0;
// Null means there is no cursor to put back.
CursorHandle BusySavedCursor = nullptr;
uint8_t MouseMovePending = 0;

void BeginBusyCursor()
{
    BusyFrame = -1;
    BusyDueTick = static_cast<int32_t>(shell::TickCount() + 500);
    const CursorHandle current = shell::CurrentCursor();
    // When a busy picture is already showing, the earlier saved cursor is kept; otherwise
    // EndBusyCursor would restore a busy picture. Empty slots are skipped so that a null current
    // cursor does not match them.
    for (CursorHandle frame : BusyCursors)
        if (frame && frame == current)
            return;
    BusySavedCursor = current;
}

void StepBusyCursor()
{
    MouseMovePending = 1;
    // Steps 6, 7 and 8 all show the last picture, so it stays three times as long as the others in
    // the loop. Step -1 shows picture 0, as step 0 does.
    const int frame = BusyFrame <= 0 ? 0 : (BusyFrame <= 6 ? BusyFrame : 6);
    shell::SetCursor(BusyCursors[frame]);
    BusyFrame = BusyFrame >= 8 ? 0 : static_cast<int16_t>(BusyFrame + 1);
    BusyDueTick = static_cast<int32_t>(shell::TickCount() + 200);
}

void EndBusyCursor()
{
    // Clearing the saved cursor makes a second call do nothing.
    if (BusySavedCursor) {
        shell::SetCursor(BusySavedCursor);
        BusySavedCursor = nullptr;
    }
}

// Documents ----------------------------------------------------------------------

WindowHandle TopDocumentWindow() { return shell::TopDocumentWindow(); }

void EnableSaveFor(WindowHandle window, bool enable)
{
    // The Save command follows the top document, so a change in another window must leave the menu
    // alone.
    if (window && window == TopDocumentWindow())
        shell::EnableMenuCommand(cmSave, enable);
}

void MarkWindowObjectModified(WindowHandle window)
{
    uint8_t* flags = shell::DocFlags(window);
    // The menu is touched only on the first change. The flag is set for a window behind the top
    // one too.
    if (!flags || (*flags & dfModified))
        return;
    EnableSaveFor(window, true);
    *flags |= dfModified;
}

void UpdateMainWindow() { shell::UpdateMainWindow(); }

// Other ----------------------------------------------------------------------------

WindowKind WindowKindOf(WindowHandle window)
{
    // wkNone means the window gave no class name, wkOther that its name is not in the table.
    const auto name = shell::WindowClassName(window);
    if (!name)
        return wkNone;
    static constexpr struct {
        const char* className;
        WindowKind kind;
    } kKinds[] = {
        {"QDVDravelWindow", wkDravelWindow}, {"QDVDravelPane", wkDravelPane},     {"QDVDravelTools", wkDravelTools},
        {"Edit", wkEdit},                    {"QDVClipViewer", wkClipViewer},     {"QDVScriptWindow", wkScriptWindow},
        {"QDVStatusWindow", wkStatusWindow},
    };
    for (const auto& k : kKinds)
        if (*name == k.className)
            return k.kind;
    return wkOther;
}

bool IsMouseDown() { return shell::IsMouseDown(); }
bool IsNumLockOn() { return shell::IsNumLockOn(); }

std::string IntToText(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

void IntToText(int32_t value, char* text)
{
    const std::string s = IntToText(value);
    std::memcpy(text, s.c_str(), s.size() + 1);
}

void DeleteChars(std::string& text, int32_t index, int32_t count)
{
    // Index and count are in bytes, so removing a two-byte character takes a count of 2. erase
    // itself stops at the end of the text.
    if (index < 0 || count <= 0 || static_cast<size_t>(index) >= text.size())
        return;
    text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
}

void DeleteChars(char* text, int32_t index, int32_t count)
{
    if (!text || index < 0 || count <= 0)
        return;
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(index) >= length)
        return;
    // Index 4 and count 10 in "abcdef" remove 2 bytes; the move then carries 6 - 4 - 2 + 1 = 1
    // byte, the terminator.
    const size_t removed = std::min(static_cast<size_t>(count), length - static_cast<size_t>(index));
    std::memmove(text + index, text + index + removed, length - index - removed + 1);
}

std::string_view FileNamePart(std::string_view path)
{
    // For "C:\dir\a.txt" start moves to 3, then 7, leaving "a.txt". A path without a backslash
    // comes back whole, and one ending in a backslash gives an empty part.
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        const size_t len = GbkCharLength(path, i);
        if (len == 1 && path[i] == '\\')
            start = i + 1;
        i += len;
    }
    return path.substr(start);
}

const char* FileNamePart(const char* path)
{
    if (!path)
        return nullptr;
    const std::string_view part = FileNamePart(std::string_view(path));
    // The part runs to the end of path, so this pointer shares its terminator. It belongs to the
    // caller's buffer and lives as long.
    return path + (part.data() - path);
}

// The default arguments are all nil, which takes the releasing branch; parameters may be set again
// afterwards.
void DoneMessages() { SetMessageParams(); }

} // namespace vistrel
