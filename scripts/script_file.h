#pragma once
// The script file (".qds"): written in version 14, little-endian; read in
// versions 7 to 14 and in the byte-swapped form the program writes on the
// big-endian platform, with the conversions of the older versions. Every
// count, kind, type, word index and length of a file is checked before it
// is used: a damaged file gives -114, never a read outside the data. Also
// the text export of a script's listing.
//
// Version 14 layout (offsets from the start of the file):
//   0  "QDVc"
//   4  int16 version 14, window width, window height, comment pane lines,
//      0, widest line, steps heading line, object count, step count
//   22 int32 c, then c bytes of comment (CR LF line ends, no terminator)
//   .. 156 bytes of coordinate block
//   .. per step: int32 L, then L bytes: byte kind, int32 length L, int16
//      count, (L - 7) / 2 words; a polygon's vertex words reversed
//   .. per object 85 bytes: label (75), int16 type, bytes style, isGiven,
//      thick, hidden, labelShown, traced, markB, fixedLabel
#include <cstdint>
#include <string>

#include "model/result_codes.h"
#include "platform/screen_types.h"
#include "scripts/script_listing.h"
#include "scripts/scripts_services.h"

namespace vistrel {

class FileStream;

constexpr int16_t kScriptFileVersion = 14;
constexpr int16_t kScriptFileNotOpened = 999;
constexpr int kStoredScriptObjectSize = 85;
constexpr int kScriptFileHeaderWords = 9;

enum ScriptReadMode : int {
    srmWindow = 0,  // a new script window (File > Open)
    srmMemory = 1,  // a script in memory (the script tool)
    srmName = 2,    // only the name to show (the script-tool menu)
};

// What the writer takes from the script's window.
struct ScriptWindowLayout {
    int16_t width = 0;
    int16_t height = 0;
    int16_t commentLines = 0;  // height of the comment pane in lines
    std::string comment;       // CR LF line ends
};

// What the reader asks of the window it fills in srmWindow.
class ScriptWindowTarget {
public:
    virtual ~ScriptWindowTarget() = default;
    // A new script window for the file with room for the counts; its script,
    // or nullptr when it cannot be made.
    virtual Script* NewScriptWindow(const std::string& fileName, int16_t objectCount, int16_t stepCount,
                                    int16_t width, int16_t height) = 0;
    virtual void SetComment(Script& script, const std::string& comment) = 0;
    virtual POINT ScreenSize() const = 0;
    // Gives the window this size, keeping its right edge.
    virtual void PlaceWindow(Script& script, int16_t width, int16_t height) = 0;
    virtual void SetCommentPaneLines(Script& script, int16_t lines) = 0;
    virtual void UpdateStepListScrollRanges(Script& script) = 0;
    // Closes the window of a script that could not be read.
    virtual void CloseWindow(Script& script) = 0;
};

struct ScriptReadOutput {
    Script* script = nullptr;  // srmMemory: the script, owned by the caller (FreeScript)
    std::string name;          // srmName: the name to show
};

// 0, -114 (read or format error), -115 (version) or -108 (memory).
int16_t ReadScript(FileStream& stream, const std::string& fileName, bool report, int mode, ScriptReadOutput& out,
                   ScriptWindowTarget* window = nullptr);
// Opens the file and reads it; 999 when it cannot be opened. With report,
// the stream reports its own failures and any other result is shown.
int16_t OpenScriptFile(const std::string& fileName, bool report, int mode, ScriptReadOutput& out,
                       ScriptWindowTarget* window = nullptr);

// Writes the version 14 file; 0 or -114.
int16_t WriteScript(FileStream& stream, Script& script, const ScriptWindowLayout& layout);
// Creates the file (the previous one is replaced only when all was written)
// and writes the script; true on success.
bool SaveScriptBinary(Script& script, const std::string& fileName, const ScriptWindowLayout& layout);
// Writes the listing as text, CR LF after each line; then tells the user
// that a text file cannot be opened as a script again. True when written.
bool ExportScriptText(const Script& script, const std::string& fileName, uint8_t options,
                      const ScriptListingSource& source);

// The text up to the first CR or LF, at most min(size, 64) - 1 bytes.
std::string FirstCommentLine(const std::string& text, size_t size);
// Reverses words 2..count in place.
void ReverseStepReferences(ScriptStep& step);
// The coordinate use of the script's steps; when they use a system, both
// axes get the default descriptions.
void ComputeCoordinateUse(Script& script);

} // namespace vistrel
