#pragma once
// Small services the whole program uses: string-table texts by group and
// index, copies of the data tables, the message parameters "^0" to "^3" and
// the message dialog, the standard error messages, template expansion, unit
// conversions, the busy cursor, marking documents modified, window kinds and
// a few string routines. Texts are GBK bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/units.h"
#include "platform/handles.h"
#include "platform/message_box.h"

namespace vistrel {

struct Dravel;

// Strings ----------------------------------------------------------------------

// String groupBase + index - 1 (index counts from 1 within its group), at most
// max bytes including the terminating zero; a cut never splits a character.
// A missing string gives an empty text.
void GetResString(char* text, int32_t max, int32_t groupBase, int32_t index);
std::string GetResString(int32_t max, int32_t groupBase, int32_t index);
// The whole string id, or empty.
std::string ResString(int32_t id);

// Message parameters -------------------------------------------------------------

constexpr size_t kMessageParamSize = 256;   // bytes per buffer, terminator included

// One argument of SetMessageParams: nothing (empty text), a string-table id or a text.
class MessageParam {
public:
    MessageParam() = default;
    MessageParam(std::nullptr_t) {}
    MessageParam(int32_t stringId) : kind_(Kind::StringId), id_(stringId) {}
    MessageParam(const char* text) : kind_(text ? Kind::Text : Kind::None), text_(text ? text : "") {}
    MessageParam(std::string_view text) : kind_(Kind::Text), text_(text) {}
    MessageParam(const std::string& text) : kind_(Kind::Text), text_(text) {}

    bool IsNil() const { return kind_ == Kind::None; }
    // The text this parameter stands for, cut to 255 bytes.
    std::string Resolve() const;

private:
    enum class Kind { None, StringId, Text };
    Kind kind_ = Kind::None;
    int32_t id_ = 0;
    std::string_view text_;
};

// Copies each argument into its buffer; all four nil releases the buffers.
void SetMessageParams(MessageParam p0 = {}, MessageParam p1 = {}, MessageParam p2 = {}, MessageParam p3 = {});
void SetOneMessageParam(int index, MessageParam param);
// The text of "^index" (empty when unset).
std::string_view MessageParamText(int index);
bool MessageParamsAllocated();

// Fills "^0" to "^3" with the parameters in one pass over text: a caret with
// any other character is dropped with it, and a parameter's own carets are
// inserted as they are. The result is cut to 255 bytes.
void SubstituteParams(std::string& text);

// Messages ---------------------------------------------------------------------

// Bits of a message's button set (low 12 bits of flags); the icon number is in bits 12 to 15.
enum MessageButton : uint16_t {
    mbOk = 1 << 0,
    mbYes = 1 << 1,
    mbNo = 1 << 2,
    mbButton12 = 1 << 3,
    mbButton13 = 1 << 4,
    mbCancel = 1 << 5,
    mbAbort = 1 << 6,
    mbRetry = 1 << 7,
    mbIgnore = 1 << 8,
    mbHelp = 1 << 9,
};
constexpr uint16_t MessageIcon(int icon) { return static_cast<uint16_t>(icon << 12); }

// The program's message dialog; titleId 0 means no title. Ends the interaction
// modes first. Returns the id of the pressed button.
int16_t MessageDialog(WindowHandle owner, int32_t titleId, int32_t textId, uint16_t flags,
                      int32_t helpContext, uint16_t defaultMask);

// Text 1149 + n, OK and icon 1, owned by the active window.
void ShowErrorMessage(int16_t n);
// Text 1149 + n with "^1" replaced by number, in the simple message box.
void ShowNumberedError(int16_t n, int32_t number);
// The file problem message for a reader result code.
void ShowFileError(int16_t code);
// The text ShowNumberedError shows: text 1149 + n through FillNumberPlaceholder.
std::string NumberedErrorText(int16_t n, int32_t number);
// Replaces every "^1" of text by the decimal number; everything else stays.
std::string FillNumberPlaceholder(std::string_view text, int32_t number);

constexpr int32_t kErrorTextBase = 1149;

// Data tables ------------------------------------------------------------------

// A heap copy (AllocMemory; free with FreeMemory) of the first size bytes of
// RCDATA id. Without memory: error 25 and nullptr. A missing or short table:
// error 26 and the program ends (nullptr when the end hook returns).
void* LoadResourceData(int32_t id, uint16_t size);

// Templates --------------------------------------------------------------------

// Produces the piece for placeholder digit d; doubled for "^dd".
using PlaceholderCallback =
    std::function<void(std::string& piece, const void* a, const void* b, int digit, bool doubled)>;

// Expands "^0" to "^9" (and doubled "^22" and the like) of a name or
// explanation template through callback; pieces are not scanned again.
void ExpandPlaceholders(std::string_view templateText, std::string& text, const void* a, const void* b,
                        const PlaceholderCallback& callback);

// Units ------------------------------------------------------------------------

double AngleToUnits(int unit, double radians, bool isSigned);
double DistanceToUnits(int unit, double pixels);   // at Preferences.resolution
// The inverses for a given unit (0 for an unknown unit).
double AngleFromUnits(int unit, double value);
double DistanceFromUnits(int unit, double value);
// The inverses by the units of the current drawing.
double UnitsToAngle(double value);
double UnitsToDistance(double value);

// Busy cursor --------------------------------------------------------------------

constexpr int kBusyCursorCount = 7;
extern CursorHandle BusyCursors[kBusyCursorCount];
extern int16_t BusyFrame;
extern int32_t BusyDueTick;
extern CursorHandle BusySavedCursor;
extern uint8_t MouseMovePending;

void BeginBusyCursor();
void StepBusyCursor();
void EndBusyCursor();

// Documents ----------------------------------------------------------------------

WindowHandle TopDocumentWindow();
void EnableSaveFor(WindowHandle window, bool enable);
// A document (script or other) given by its window: sets dfModified and
// enables Save when it was not yet modified.
void MarkWindowObjectModified(WindowHandle window);
void MarkDravelModified(Dravel* dravel);
// A change of the current drawing that undo cannot take back.
void MarkDocumentModified();
void UpdateMainWindow();

// Other ----------------------------------------------------------------------------

enum WindowKind : uint8_t {
    wkNone = 0,
    wkClipViewer = 1,
    wkDravelWindow = 2,
    wkScriptWindow = 3,
    wkDravelPane = 5,
    wkEdit = 6,
    wkDravelTools = 7,
    wkStatusWindow = 8,
    wkOther = 9,
};

WindowKind WindowKindOf(WindowHandle window);
bool IsMouseDown();
bool IsNumLockOn();

void IntToText(int32_t value, char* text);   // text holds at least 12 bytes
std::string IntToText(int32_t value);
// Removes count characters at index (from 0); fewer remaining: up to the end.
void DeleteChars(std::string& text, int32_t index, int32_t count);
void DeleteChars(char* text, int32_t index, int32_t count);
// The part after the last backslash, stepping over two-byte characters.
const char* FileNamePart(const char* path);
std::string_view FileNamePart(std::string_view path);

// Releases what this unit holds (the parameter buffers); the global clean-up calls it.
void DoneMessages();

} // namespace vistrel
