/*
 * Reads and writes script files, and derives from the steps which coordinate system a script uses.
 * Reading accepts two byte orders and several older versions: header, comment, coordinates, steps
 * and objects are taken in file order, each older step is converted at once, and the steps'
 * references are checked after the objects are in. Until it succeeds the reader owns the
 * half-built script and discards it on failure. Writing produces only the current little-endian
 * form, so the offsets in StoredObject and StoredStep must match those the reader uses.
 */
#include "scripts/script_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "commands/commands_services.h"
#include "commands/measurements.h"
#include "model/file_stream.h"
#include "model/mac_text.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/type_tree.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "scripts/script_record.h"
#include "scripts/step_player.h"

namespace vistrel {

namespace {

constexpr char kMagic[4] = {'Q', 'D', 'V', 'c'};
constexpr int16_t kOldestVersion = 7;
// A step of this size has (65535 - 7) / 2 = 32764 words, which still fits the int16_t that
// NewScriptStep takes. A larger limit would make that cast overflow.
constexpr int32_t kMaxStepBytes = 65535;
constexpr int kMacLabelSize = 78;
// The 78 label bytes, two for the type, two for the flags, one unused and one for the style.
constexpr int kMacObjectSize = 84;
// A 16-byte counted label, two bytes for the type, two for the flags, one unused and one for the
// style.
constexpr int kOldMacObjectSize = 22;
// A 16-byte label, two bytes for the type, six flags and the style.
constexpr int kOldObjectSize = 25;
constexpr int kBigEndianAxesSize = 160;
constexpr int32_t kTextFileWarning = 13;
constexpr uint16_t kStreamBuffer = 1024;

// Flags of the big-endian object records.
constexpr uint16_t kMacGiven = 0x0100;
constexpr uint16_t kMacThick = 0x0200;
constexpr uint16_t kMacHidden = 0x0400;
constexpr uint16_t kMacLabelShown = 0x0800;
constexpr uint16_t kMacTraced = 0x1000;
constexpr uint16_t kMacMarkB = 0x2000;
constexpr uint16_t kMacFixedLabel = 0x4000;

// Reads a script file's numbers in its byte order, never past its end: a
// request beyond the data fails before the stream is asked.
class ScriptFileCursor {
public:
    // The size is taken once, here, so the cursor suits a stream that does not grow while it is
    // read. A negative size counts as an empty file.
    ScriptFileCursor(FileStream& stream) : stream_(stream), size_(std::max<int32_t>(stream.GetSize(), 0)) {}

    bool bigEndian = false;

    int64_t Remaining() const { return std::max<int64_t>(0, int64_t{size_} - stream_.GetPos()); }
    // A request for no bytes succeeds without touching the stream. Once the stream has failed
    // every request fails, so callers may stop at the first false.
    bool Bytes(void* p, size_t n)
    {
        if (static_cast<int64_t>(n) > Remaining() || stream_.status != stOk)
            return false;
        if (n)
            stream_.Read(p, n);
        return stream_.status == stOk;
    }
    // Lengths come from the file, so a negative one is refused: it would move back over data
    // already read.
    bool Skip(int64_t n)
    {
        if (n < 0 || n > Remaining() || stream_.status != stOk)
            return false;
        stream_.Seek(static_cast<int32_t>(stream_.GetPos() + n));
        return stream_.status == stOk;
    }
    bool Int16(int16_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        v = Decode16(b, bigEndian);
        return true;
    }
    bool Int32(int32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = bigEndian ? static_cast<int32_t>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                      : static_cast<int32_t>(uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
    // Static, and with its own byte order argument, because buffers already read are decoded with
    // it too, and some steps mix both orders. The bytes 1 and 2 give 258 in big-endian order and
    // 513 in little-endian.
    static int16_t Decode16(const uint8_t* b, bool big)
    {
        return static_cast<int16_t>(big ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]));
    }

private:
    FileStream& stream_;
    int32_t size_;
};

// Writes little-endian numbers; the stream keeps the first failure.
class ScriptFileWriter {
public:
    explicit ScriptFileWriter(FileStream& stream) : stream_(stream) {}
    // After a failure all further writes are dropped, so a caller can write a whole sequence and
    // ask once at the end.
    bool Ok() const { return stream_.status == stOk; }
    void Bytes(const void* p, size_t n)
    {
        if (Ok() && n)
            stream_.Write(p, n);
    }
    void Int16(int16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
        Bytes(b, 2);
    }
    void Int32(int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 24)};
        Bytes(b, 4);
    }

private:
    FileStream& stream_;
};

// The counterpart of Decode16 with big false, for records that are put together in memory before
// they are written.
void Put16(uint8_t* p, int16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// A label copy whose bytes after each terminator are zero.
ObjectLabel NormalisedLabel(const ObjectLabel& label)
{
    ObjectLabel clean;
    // strncpy fills the rest of its range with zeros, so bytes left behind by an earlier, longer
    // label do not reach the file.
    std::strncpy(clean.text, label.text, kLabelTextMax);
    std::strncpy(clean.markup, label.markup, kLabelMarkupMax);
    clean.subscriptPos = label.subscriptPos;
    clean.hasSubscript = label.hasSubscript;
    return clean;
}

void SanitiseLabel(ObjectLabel& label)
{
    // The position comes from a file and may be anything. A value outside the text becomes 0,
    // while the subscript flag stays as it was read.
    if (label.subscriptPos < 0 || label.subscriptPos > kLabelTextMax)
        label.subscriptPos = 0;
}

std::array<uint8_t, kStoredScriptObjectSize> StoredObject(const ScriptObjectRecord& r)
{
    std::array<uint8_t, kStoredScriptObjectSize> b{};
    WriteObjectLabel(NormalisedLabel(r.label), std::span<uint8_t, kStoredObjectLabelSize>(b.data(), kStoredObjectLabelSize));
    // The label fills bytes 0 to 74, the type bytes 75 and 76, and one byte each follows for style
    // and flags. ReadObject takes them from the same offsets, so a change here needs the same
    // change there.
    Put16(b.data() + 75, r.typeId);
    b[77] = r.style;
    b[78] = r.isGiven;
    b[79] = r.thick;
    b[80] = r.hidden;
    b[81] = r.labelShown;
    b[82] = r.traced;
    b[83] = r.markB;
    b[84] = r.fixedLabel;
    return b;
}

// The step as it is stored: the polygon's vertices in reverse order.
std::vector<uint8_t> StoredStep(const ScriptStep& step)
{
    // A stored step is one byte of kind, four of length, two of count, then the words: 3 words
    // give 13 bytes. The length is computed anew from whole words, so an odd byte at the end of
    // the step in memory is not stored.
    const int32_t words = step.length > 7 ? (step.length - 7) / 2 : 0;
    std::vector<uint8_t> b(static_cast<size_t>(7 + 2 * words), 0);
    b[0] = step.kind;
    const auto length = static_cast<uint32_t>(7 + 2 * words);
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(length >> (8 * i));
    Put16(b.data() + 5, step.count);
    std::vector<int16_t> w(step.refs(), step.refs() + words);
    // The first word names the object made and stays in place. With count 4 the words 9, 1, 2, 3
    // are stored as 9, 3, 2, 1; ConvertStep turns them back through ReverseStepReferences.
    if (step.kind == skPolygonInterior && step.count <= words)
        std::reverse(w.begin() + std::min<int>(1, step.count), w.begin() + step.count);
    for (int32_t i = 0; i < words; ++i)
        Put16(b.data() + 7 + 2 * i, w[static_cast<size_t>(i)]);
    return b;
}

bool IsBracketed(const std::string& label) { return !label.empty() && label[0] == '['; }

// An automatic label of the older records: its brackets go.
std::string WithoutBrackets(const std::string& label)
{
    // The label must not be empty; callers test it with IsBracketed first. "[A]" becomes "A", and
    // so does "[A".
    std::string inner = label.substr(1);
    size_t last = std::string::npos;
    // The text is walked by characters because the second byte of a double-byte GBK character can
    // have the value of ']'. Looking at the last byte alone could cut such a character in half.
    for (size_t i = 0; i < inner.size(); i += GbkCharLength(inner, i))
        last = i;
    if (last != std::string::npos && inner[last] == ']' && GbkCharLength(inner, last) == 1)
        inner.erase(last);
    return inner;
}

// The markup is the same text as the label. Each copy is cut to its own limit, so the longer field
// can keep more of a long text.
void SetPlainLabel(ObjectLabel& label, const std::string& text)
{
    label = ObjectLabel{};
    std::string t = text;
    CutGbkText(t, kLabelTextMax);
    std::memcpy(label.text, t.c_str(), t.size() + 1);
    std::string m = text;
    CutGbkText(m, kLabelMarkupMax);
    std::memcpy(label.markup, m.c_str(), m.size() + 1);
}

// The 78 bytes of a big-endian label: counted texts, subscript, flag.
void ReadMacLabel(const uint8_t* b, ObjectLabel& label)
{
    label = ObjectLabel{};
    // A text that is too long is cut, but a markup that is too long is dropped altogether in the
    // lines below.
    const size_t textLength = std::min<size_t>(b[0], kLabelTextMax);
    std::memcpy(label.text, b + 1, textLength);
    label.text[textLength] = 0;
    const size_t markupLength = b[34] > kLabelMarkupMax ? 0 : b[34];
    std::memcpy(label.markup, b + 35, markupLength);
    label.markup[markupLength] = 0;
    label.subscriptPos = ScriptFileCursor::Decode16(b + 74, true);
    label.hasSubscript = b[76];
    SanitiseLabel(label);
}

bool IsValidType(int16_t t) { return t >= 1 && t <= kTypeCount; }

// Keeps what follows the last separator, drops the last dot and what follows it, and lowers ASCII
// capitals after the first character: "C:\DOCS\MYFILE.TXT" gives "Myfile".
std::string BaseNameForMenu(const std::string& fileName)
{
    size_t start = 0;
    // A backslash can also be the second byte of a GBK character, so separators are looked for
    // only at character starts.
    for (size_t i = 0; i < fileName.size(); i += GbkCharLength(fileName, i))
        if (fileName[i] == '/' || fileName[i] == '\\' || fileName[i] == ':')
            start = i + 1;
    std::string base = fileName.substr(start);
    size_t dot = std::string::npos;
    for (size_t i = 0; i < base.size(); i += GbkCharLength(base, i))
        if (base[i] == '.')
            dot = i;
    if (dot != std::string::npos)
        base.erase(dot);
    bool first = true;
    for (size_t i = 0; i < base.size();) {
        const size_t n = GbkCharLength(base, i);
        if (n == 1 && !first && base[i] >= 'A' && base[i] <= 'Z')
            base[i] = static_cast<char>(base[i] - 'A' + 'a');
        first = false;
        i += n;
    }
    return base;
}

// One read: the file's own state while it is read, freed on every way out.
class ScriptReader {
public:
    ScriptReader(FileStream& stream, const std::string& fileName, bool report, int mode, ScriptReadOutput& out,
                 ScriptWindowTarget* window)
        : in_(stream), stream_(stream), fileName_(fileName), report_(report), mode_(mode), out_(out),
          window_(window)
    {
    }

    int16_t Read();

private:
    int16_t ReadHeader();
    int16_t ReadComment();
    bool ReadCoordinates();
    int16_t ReadSteps();
    int16_t ReadStep(int16_t index);
    ScriptStep* ReadLittleEndianStep();
    ScriptStep* ReadBigEndianStep();
    bool ConvertStep(ScriptStep*& step);
    bool CheckStep(const ScriptStep& step) const;
    bool ReadObjects();
    bool ReadObject(ScriptObjectRecord& r);
    void Discard();

    // The cursor and stream_ share one position: a seek on the stream also moves what the cursor
    // reads next.
    ScriptFileCursor in_;
    FileStream& stream_;
    // Held by reference, so the caller's string must live as long as the reader.
    const std::string& fileName_;
    bool report_;
    int mode_;
    ScriptReadOutput& out_;
    ScriptWindowTarget* window_;

    // The low byte of the first header word; it selects the record layouts and the conversions.
    int16_t version_ = 0;
    std::array<int16_t, kScriptFileHeaderWords> header_{};
    int32_t commentLines_ = 0;
    std::string comment_;
    // Owned by the reader while it is being filled. It is set to null once handed over, so a
    // non-null pointer means there is still something to discard.
    Script* script_ = nullptr;
    // Counted while the objects are read, because files before version 8 get their steps header
    // line from it.
    int16_t givens_ = 0;
    // A step reader returns null both for bad data and for lack of memory; this flag tells the two
    // apart.
    bool stepAllocationFailed_ = false;
};

// Name mode stops after the comment and builds no script. In the other modes a failure from
// ReadSteps on discards the partial script; earlier failures have none to discard.
int16_t ScriptReader::Read()
{
    if (mode_ == srmName)
        out_.name = BaseNameForMenu(FileNameText(fileName_));   // the path is the file system's bytes
    // Cleared first, so a failure in the header or the comment also leaves the caller with null.
    if (mode_ == srmMemory)
        out_.script = nullptr;
    const bool busy = mode_ != srmName;
    if (busy)
        BeginBusyCursor();
    int16_t result = ReadHeader();
    if (result == rcOk)
        result = ReadComment();
    if (result == rcOk && mode_ != srmName) {
        result = ReadSteps();
        if (result != rcOk)
            Discard();
    }
    if (busy)
        EndBusyCursor();
    return result;
}

int16_t ScriptReader::ReadHeader()
{
    char magic[4] = {};
    if (!in_.Bytes(magic, 4))
        return rcFormatError;
    if (std::memcmp(magic, kMagic, 4) != 0) {
        // No magic: the byte-swapped form, which starts with its header.
        in_.bigEndian = true;
        stream_.Seek(0);
        if (stream_.status != stOk)
            return rcFormatError;
    }
    for (int16_t& w : header_)
        if (!in_.Int16(w))
            return rcFormatError;
    if (in_.bigEndian)
        header_[1] = header_[2] = 0;  // the window sizes of the other platform mean nothing here
    const int16_t v = header_[0];
    const int low = v & 0xFF;
    // Only the low byte counts for other values: 0x0109 is taken as version 9, while a low byte
    // below 7 or above the current version is refused.
    if (v != kScriptFileVersion && (low < kOldestVersion || low > kScriptFileVersion))
        return rcUnsupportedVersion;
    version_ = static_cast<int16_t>(low);
    commentLines_ = header_[3];
    const int16_t objects = header_[7];
    const int16_t steps = header_[8];
    if (objects < 0 || steps < 0)
        return rcFormatError;
    // Each record takes at least so many bytes: counts the file cannot hold
    // are refused before anything is allocated for them.
    const int64_t objectBytes = in_.bigEndian ? (version_ >= 12 ? kMacObjectSize : kOldMacObjectSize)
                                              : (version_ >= 12 ? kStoredScriptObjectSize : kOldObjectSize);
    // The smallest step is its length field plus its fixed part: 4 + 7 little-endian, 4 + 4
    // big-endian. Before version 11 another 4-byte length follows, and big-endian steps also have
    // 4 bytes to skip, which gives 15 and 16.
    const int64_t stepBytes = version_ < 11 ? (in_.bigEndian ? 16 : 15) : (in_.bigEndian ? 8 : 11);
    // For example, a little-endian version 10 file with 10 objects and 4 steps must still hold 10
    // * 25 + 4 * 15 = 310 bytes. Name mode reads none of these records and skips the test.
    if (mode_ != srmName && objects * objectBytes + steps * stepBytes > in_.Remaining())
        return rcFormatError;
    if (IsMemoryShortFor(steps, false, 0))
        return rcOutOfMemory;
    return rcOk;
}

// The length is checked against the rest of the file before the text is allocated, so a false
// length cannot ask for a huge buffer.
int16_t ScriptReader::ReadComment()
{
    if (mode_ == srmName && version_ < 13)
        return rcOk;  // the file's name is the name
    int32_t length = 0;
    if (!in_.Int32(length) || length < 0 || length > in_.Remaining())
        return rcFormatError;
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        if (!in_.Bytes(text.data(), text.size()))
            return rcFormatError;
        // The text ends at its first zero byte, even if the stored length goes further.
        text.resize(strnlen(text.c_str(), text.size()));
        if (in_.bigEndian) {
            int32_t growth = MacTextGrowth(text.data(), static_cast<int32_t>(text.size()));
            if (!text.empty() && text.back() == '\r')
                --growth;  // a closing CR stays alone
            // The conversion works in place and can lengthen the text, so the buffer has room for
            // the growth and a terminator from the start.
            std::vector<char> buffer(text.size() + static_cast<size_t>(growth) + 1, '\0');
            std::memcpy(buffer.data(), text.data(), text.size());
            ConvertMacText(buffer.data(), static_cast<int32_t>(buffer.size()));
            text = buffer.data();
        }
        comment_ = std::move(text);
    }
    // A comment's first line replaces the name made from the file name. An empty comment leaves
    // that name standing.
    if (mode_ == srmName) {
        if (!comment_.empty())
            out_.name = FirstCommentLine(comment_, 64);
        return rcOk;
    }
    return rcOk;
}

// Files before version 13 hold nothing here, so the position must not move. ReadSteps may later
// derive the use from the steps.
bool ScriptReader::ReadCoordinates()
{
    if (version_ < 13)
        return true;
    if (!in_.bigEndian) {
        std::array<uint8_t, kStoredCoordinateBlockSize> b{};
        if (!in_.Bytes(b.data(), b.size()))
            return false;
        ReadCoordinateBlock(b, script_->coordinates);
        for (AxisDescription& a : script_->coordinates.axes)
            SanitiseLabel(a.label);
        return true;
    }
    int16_t use = 0;
    if (!in_.Int16(use))
        return false;
    script_->coordinates.use = use;
    // The axes are in the file even when no system is used. They must be skipped, or the reads
    // that follow would start in the middle of them.
    if (use == cuNone)
        return in_.Skip(kBigEndianAxesSize);
    for (AxisDescription& a : script_->coordinates.axes) {
        uint8_t b[2 + kMacLabelSize];
        if (!in_.Bytes(b, sizeof b))
            return false;
        a.visible = b[0];
        a.labelShown = b[1];
        ReadMacLabel(b + 2, a.label);
    }
    return true;
}

int16_t ScriptReader::ReadSteps()
{
    const int16_t objects = header_[7];
    const int16_t steps = header_[8];
    if (mode_ == srmWindow) {
        script_ = window_ ? window_->NewScriptWindow(fileName_, objects, steps, header_[1], header_[2]) : nullptr;
        // The steps and objects are later stored by the header's counts without another capacity
        // test, so a window whose script is too small is closed here.
        if (script_ && (script_->objectCapacity < objects || script_->stepCapacity < steps)) {
            window_->CloseWindow(*script_);
            script_ = nullptr;
        }
    } else {
        script_ = NewScript(objects, steps);
    }
    if (!script_)
        return rcOutOfMemory;
    script_->widestLine = 0;
    script_->stepsHeaderLine = header_[6];
    if (in_.bigEndian && steps > 0 && script_->stepsHeaderLine == 0)
        script_->stepsHeaderLine = 1;
    script_->mode = smStop;
    if (mode_ == srmWindow) {
        window_->SetComment(*script_, comment_);
    } else if (!comment_.empty()) {
        void* p = nullptr;
        // A return from here on leaves the partial script in script_, and Read discards it.
        if (!AllocMemorySized(p, comment_.size() + 1))
            return rcOutOfMemory;
        std::memcpy(p, comment_.c_str(), comment_.size() + 1);
        script_->comment = static_cast<char*>(p);
    }
    if (!ReadCoordinates())
        return rcFormatError;
    // In these files the number of comment lines stands after the coordinates and replaces the one
    // from the header.
    if (in_.bigEndian && version_ >= 10 && !in_.Int32(commentLines_))
        return rcFormatError;
    if (mode_ == srmWindow) {
        const POINT screen = window_->ScreenSize();
        const int16_t w = header_[1];
        const int16_t h = header_[2];
        // Big-endian files had their sizes set to 0 in ReadHeader, so they fail this test and the
        // window stays where it was made.
        if (w >= 186 && w < screen.x && h >= 200 && h < screen.y)
            window_->PlaceWindow(*script_, w, h);
        if (commentLines_ >= 1 && commentLines_ <= 19)
            window_->SetCommentPaneLines(*script_, static_cast<int16_t>(commentLines_));
    }
    for (int16_t i = 1; i <= steps; ++i) {
        if (const int16_t r = ReadStep(i); r != rcOk)
            return r;
    }
    if (!ReadObjects())
        return rcFormatError;
    // Only now are the objects known: the steps' references are checked.
    for (int16_t i = 1; i <= script_->stepCount; ++i)
        if (!CheckStep(*script_->steps[i]))
            return rcFormatError;
    // A use that the file states is kept; only a missing one is worked out from the steps.
    if (version_ >= 11 && script_->coordinates.use == cuNone)
        ComputeCoordinateUse(*script_);
    if (version_ < 8)
        script_->stepsHeaderLine = static_cast<int16_t>(givens_ + 3);
    if (script_->stepsHeaderLine < 0 || script_->stepsHeaderLine > script_->objectCount + 3)
        return rcFormatError;
    if (mode_ == srmWindow)
        window_->UpdateStepListScrollRanges(*script_);
    if (script_->stepCount > 0) {
        script_->buttonDisabled[1] = script_->buttonDisabled[2] = script_->buttonDisabled[3] = 0;
        script_->buttonDisabled[4] = 1;
    }
    if (mode_ == srmMemory)
        out_.script = script_;
    // The script now belongs to the caller or to its window, and the reader must no longer free
    // it.
    script_ = nullptr;
    return rcOk;
}

int16_t ScriptReader::ReadStep(int16_t index)
{
    if (index % 8 == 0)
        StepBusyCursor();
    ScriptStep* step = in_.bigEndian ? ReadBigEndianStep() : ReadLittleEndianStep();
    if (!step)
        return stepAllocationFailed_ ? rcOutOfMemory : rcFormatError;
    if (!ConvertStep(step)) {
        FreeScriptStep(step);
        return rcFormatError;
    }
    // Before version 11 each step is followed by a length and that many bytes which are not used.
    // Skipping them puts the cursor at the next step.
    if (version_ < 11) {
        int32_t m = 0;
        if (!in_.Int32(m) || !in_.Skip(m)) {
            FreeScriptStep(step);
            return rcFormatError;
        }
    }
    // Slot 0 is not filled, as steps count from 1. Until this line the step is freed here on
    // failure; afterwards it goes with the script.
    script_->steps[++script_->stepCount] = step;
    script_->keptSteps = script_->stepCount;
    --script_->freeStepSlots;
    if (step->kind == skLoop)
        script_->hasLoop = 1;
    return rcOk;
}

// The stored length includes the 7 fixed bytes, so 13 means 3 words. Bytes 1 to 4 repeat the
// length and are not read.
ScriptStep* ScriptReader::ReadLittleEndianStep()
{
    int32_t length = 0;
    if (!in_.Int32(length) || length < 7 || length > kMaxStepBytes || (length - 7) % 2 != 0 || length > in_.Remaining())
        return nullptr;
    std::vector<uint8_t> b(static_cast<size_t>(length));
    if (!in_.Bytes(b.data(), b.size()))
        return nullptr;
    const int32_t words = (length - 7) / 2;
    ScriptStep* step = NewScriptStep(b[0], static_cast<int16_t>(words));
    if (!step) {
        stepAllocationFailed_ = true;
        return nullptr;
    }
    // Count and number of words are separate values, since a step can carry words beyond its
    // count. CheckStep compares them once the objects are known.
    step->count = ScriptFileCursor::Decode16(b.data() + 5, false);
    for (int32_t i = 0; i < words; ++i)
        step->refs()[i] = ScriptFileCursor::Decode16(b.data() + 7 + 2 * i, false);
    return step;
}

// Before version 11 four bytes come before the step and are passed over. Then follow kind, a
// filler byte, the count and the words, and the whole step is read into memory before it is
// decoded.
ScriptStep* ScriptReader::ReadBigEndianStep()
{
    int32_t n = 0;
    const int32_t skipped = version_ < 11 ? 4 : 0;
    if (!in_.Int32(n) || n < skipped + 4 || n > in_.Remaining() || (n - skipped - 4) % 2 != 0 ||
        n - skipped - 4 > kMaxStepBytes - 7)
        return nullptr;
    std::vector<uint8_t> b(static_cast<size_t>(n));
    if (!in_.Bytes(b.data(), b.size()))
        return nullptr;
    const uint8_t* p = b.data() + skipped;
    const uint8_t kind = p[0];  // p[1] is a filler byte
    int16_t count = ScriptFileCursor::Decode16(p + 2, true);
    // The count is set before decoding because it decides how many words are read in big-endian
    // order.
    if (kind == 15 && version_ >= 12)
        count = 6;
    const int32_t words = (n - skipped - 4) / 2;
    const uint8_t* w = p + 4;
    ScriptStep* step = NewScriptStep(kind, static_cast<int16_t>(words));
    if (!step) {
        stepAllocationFailed_ = true;
        return nullptr;
    }
    step->count = count;
    // Only the words the step uses were written in the other byte order.
    int32_t swapped = kind == skMeasure ? count + 1 : count;
    for (int32_t i = 0; i < words; ++i)
        step->refs()[i] = ScriptFileCursor::Decode16(w + 2 * i, i < swapped);
    if (kind == skMeasure && count >= 1 && step->refs()[1] == mkCalculation) {
        // With count 4, words 0 to 4 have been decoded above and the token count stands in word 5.
        // It and its tokens are big-endian too, so they are decoded again in that order.
        const int32_t at = count + 1;  // the token count, word count + 2
        if (at < words) {
            const int16_t tokens = ScriptFileCursor::Decode16(w + 2 * at, true);
            step->refs()[at] = tokens;
            for (int32_t i = at + 1; i < words && i <= at + tokens; ++i)
                step->refs()[i] = ScriptFileCursor::Decode16(w + 2 * i, true);
        }
    }
    return step;
}

// Brings an older step forward through one change after another, so the order of the blocks
// matters. It may replace the step by a new one; on failure the caller's pointer is still valid
// and the caller frees it.
bool ScriptReader::ConvertStep(ScriptStep*& step)
{
    // The kind is tested first because it later selects a row of the step kind table.
    if (step->kind >= kStepKindCount || step->count < 0)
        return false;
    const int32_t words = (step->length - 7) / 2;
    int16_t* w = step->refs();
    if (version_ < 9 && step->kind == 4) {
        // The ratio was two integers, numerator and denominator.
        if (words < 5 || w[4] == 0)
            return false;
        const float ratio = static_cast<float>(w[3]) / static_cast<float>(w[4]);
        uint32_t bits = 0;
        std::memcpy(&bits, &ratio, sizeof bits);
        // The real is kept in two words, low half first. The ratio 1 to 2 gives 0.5, whose bits
        // 0x3F000000 become 0 and 0x3F00.
        w[3] = static_cast<int16_t>(bits & 0xFFFF);
        w[4] = static_cast<int16_t>(bits >> 16);
    }
    if (version_ < 10 && step->kind == 15) {
        if (words < 4)
            return false;
        // Whole units become tenths, the form the version 13 conversion below expects. An offset
        // of 3 becomes 30 here and 3.0 there.
        w[2] = static_cast<int16_t>(w[2] * 10);
        w[3] = static_cast<int16_t>(w[3] * 10);
    }
    if (version_ < 12 && step->kind == skMeasure && step->count >= 1 && words >= 2 && w[1] == mkCalculation) {
        const int32_t at = step->count + 1;
        const int32_t tokens = at < words ? w[at] : -1;
        if (tokens < 0 || at + tokens >= words)
            return false;
        // The older function and operand keys were numbered 89 higher.
        for (int32_t i = at + 1; i <= at + tokens; ++i)
            if (w[i] > -200 && w[i] < -10)
                w[i] = static_cast<int16_t>(w[i] - 89);
    }
    if (version_ < 13 && step->kind == 15) {
        // The offsets were integers in tenths: they become two reals.
        if (words < 4)
            return false;
        // Two integers take two words and two reals take four, hence two more words, and never
        // fewer than the six this kind needs. An offset of 35 is stored as 3.5, in words 2 and 3
        // or in words 4 and 5.
        ScriptStep* grown = NewScriptStep(15, static_cast<int16_t>(std::max<int32_t>(words + 2, 6)));
        if (!grown)
            return false;
        grown->refs()[0] = w[0];
        grown->refs()[1] = w[1];
        const float offsets[2] = {static_cast<float>(w[2]) / 10.0f, static_cast<float>(w[3]) / 10.0f};
        for (int i = 0; i < 2; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, &offsets[i], sizeof bits);
            grown->refs()[2 + 2 * i] = static_cast<int16_t>(bits & 0xFFFF);
            grown->refs()[3 + 2 * i] = static_cast<int16_t>(bits >> 16);
        }
        // From here on words and w describe the freed step, so the code below works out the length
        // again from the new one.
        FreeScriptStep(step);
        step = grown;
    }
    if (step->kind == 15) {
        if ((step->length - 7) / 2 < 6)
            return false;
        step->count = 6;
    }
    if (step->kind == skPolygonInterior) {
        // ReverseStepReferences would cut too large a count to the words present; such a step is
        // refused instead.
        if (step->count > (step->length - 7) / 2)
            return false;
        ReverseStepReferences(*step);
    }
    return true;
}

// The helper names takes word numbers from 1, so names(1) looks at w[0]. The count is compared
// with the words present before w is read.
bool ScriptReader::CheckStep(const ScriptStep& step) const
{
    const int32_t words = (step.length - 7) / 2;
    const int32_t used = step.kind == skMeasure ? step.count + 1 : step.count;
    if (step.count < StepWordsNeeded(step.kind) || used > words)
        return false;
    const int16_t* w = step.refs();
    auto names = [&](int k) { return w[k - 1] >= 1 && w[k - 1] <= script_->objectCount; };
    // A kind that makes an object names it in its first word, and the index must be within the
    // script's objects.
    if ((StepKindAt(step.kind).flags & skfHasOutput) && !names(1))
        return false;
    int16_t first = 0;
    int16_t last = 0;
    if (GetStepReferenceRange(&step, 1, first, last))
        for (int k = std::max<int>(first, 1); k <= last; ++k)
            if (!names(k))
                return false;
    if (step.kind != skMeasure || w[1] != mkCalculation)
        return true;
    // The token list: operands name parent words, constants carry two
    // words, components name the operand that follows them.
    const int32_t c = step.count;
    const int32_t tokens = c + 2 <= words ? w[c + 1] : -1;
    if (tokens < 0 || c + 2 + tokens > words)
        return false;
    // Operand t names word -97 - t. With count 4 the parents are words 3 to 5, so -100 to -102
    // pass and -103, which would be word 6, fails.
    auto operand = [&](int16_t t) { return t >= -199 && t <= -100 && -97 - t >= 3 && -97 - t <= c + 1; };
    for (int32_t k = 1; k <= tokens; ++k) {
        const int16_t t = w[c + 1 + k];
        if (t >= -199 && t <= -100) {
            if (!operand(t))
                return false;
        } else if (t == kcReal || t == kcAngleConstant || t == kcDistanceConstant) {
            // A constant needs its two value words inside the list: at token 1 of 3 it fits, at
            // token 1 of 2 it does not. Those words are stepped over so that they are not taken
            // for keys.
            if (k + 2 > tokens)
                return false;
            k += 2;
        } else if (t <= kcComponent) {
            if (k + 1 > tokens || !operand(w[c + 2 + k]))
                return false;
            ++k;
        }
    }
    return true;
}

// Four layouts, by byte order and by version 12, end in the same record. The whole record is read
// before it is decoded, and a type outside the known range makes the file invalid.
bool ScriptReader::ReadObject(ScriptObjectRecord& r)
{
    r = ScriptObjectRecord{};
    if (!in_.bigEndian && version_ >= 12) {
        uint8_t b[kStoredScriptObjectSize];
        if (!in_.Bytes(b, sizeof b))
            return false;
        ReadObjectLabel(std::span<const uint8_t, kStoredObjectLabelSize>(b, kStoredObjectLabelSize), r.label);
        SanitiseLabel(r.label);
        r.typeId = ScriptFileCursor::Decode16(b + 75, false);
        r.style = b[77];
        // Any non-zero byte counts as set, so the flags in memory are 0 or 1. The style byte is
        // taken as it is.
        r.isGiven = b[78] != 0;
        r.thick = b[79] != 0;
        r.hidden = b[80] != 0;
        r.labelShown = b[81] != 0;
        r.traced = b[82] != 0;
        r.markB = b[83] != 0;
        r.fixedLabel = b[84] != 0;
        return IsValidType(r.typeId);
    }
    if (!in_.bigEndian) {
        uint8_t b[kOldObjectSize];
        if (!in_.Bytes(b, sizeof b))
            return false;
        std::string label(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), 16));
        // The older records have no flag for a fixed label; the brackets carry it. "[B]" gives
        // label B, not fixed, and "B" gives label B, fixed.
        r.fixedLabel = IsBracketed(label) ? 0 : 1;
        SetPlainLabel(r.label, r.fixedLabel ? label : WithoutBrackets(label));
        r.typeId = ScriptFileCursor::Decode16(b + 16, false);
        if (r.typeId == tiCurve)
            r.typeId = tiCircle;  // the old numbering's circle
        r.isGiven = b[18] != 0;
        r.thick = b[19] != 0;
        r.hidden = b[20] != 0;
        r.labelShown = b[21] != 0;
        r.traced = b[22] != 0;
        r.markB = b[23] != 0;
        r.style = b[24];
        return IsValidType(r.typeId);
    }
    uint16_t flags = 0;
    if (version_ >= 12) {
        uint8_t b[kMacObjectSize];
        if (!in_.Bytes(b, sizeof b))
            return false;
        ReadMacLabel(b, r.label);
        r.typeId = ScriptFileCursor::Decode16(b + 78, true);
        flags = static_cast<uint16_t>(ScriptFileCursor::Decode16(b + 80, true));
        r.style = b[83];
        r.fixedLabel = (flags & kMacFixedLabel) != 0;
    } else {
        uint8_t b[kOldMacObjectSize];
        if (!in_.Bytes(b, sizeof b))
            return false;
        // The first of the 16 bytes is the length, which leaves at most 15 for the text.
        const size_t length = std::min<size_t>(b[0], 15);
        std::string label(reinterpret_cast<const char*>(b + 1), length);
        label.resize(strnlen(label.c_str(), label.size()));
        r.fixedLabel = IsBracketed(label) ? 0 : 1;
        SetPlainLabel(r.label, r.fixedLabel ? label : WithoutBrackets(label));
        r.typeId = ScriptFileCursor::Decode16(b + 16, true);
        flags = static_cast<uint16_t>(ScriptFileCursor::Decode16(b + 18, true));
        r.style = b[21];
    }
    r.isGiven = (flags & kMacGiven) != 0;
    r.thick = (flags & kMacThick) != 0;
    r.hidden = (flags & kMacHidden) != 0;
    r.labelShown = (flags & kMacLabelShown) != 0;
    r.traced = (flags & kMacTraced) != 0;
    // Before version 10 the bit is ignored, whatever it holds.
    r.markB = version_ >= 10 && (flags & kMacMarkB) != 0;
    return IsValidType(r.typeId);
}

bool ScriptReader::ReadObjects()
{
    const int16_t n = header_[7];
    for (int16_t i = 1; i <= n; ++i) {
        if (i % 16 == 0)
            StepBusyCursor();
        ScriptObjectRecord r;
        if (!ReadObject(r))
            return false;
        // The counters follow each stored record, so after a failure the script's object count
        // covers only what was really read.
        script_->objects[i] = r;
        script_->objectCount = i;
        --script_->freeObjectSlots;
        if (r.isGiven)
            ++givens_;
    }
    return true;
}

// A script made with a window goes through its window's closing, any other is freed directly.
void ScriptReader::Discard()
{
    if (!script_)
        return;
    if (mode_ == srmWindow)
        window_->CloseWindow(*script_);
    else
        FreeScript(script_);
    script_ = nullptr;
    out_.script = nullptr;
}

} // namespace

int16_t ReadScript(FileStream& stream, const std::string& fileName, bool report, int mode, ScriptReadOutput& out,
                   ScriptWindowTarget* window)
{
    // Window mode creates its script through the target, so it cannot start without one.
    if (mode == srmWindow && !window)
        return rcFormatError;
    ScriptReader reader(stream, fileName, report, mode, out, window);
    return reader.Read();
}

int16_t OpenScriptFile(const std::string& fileName, bool report, int mode, ScriptReadOutput& out,
                       ScriptWindowTarget* window)
{
    auto stream = OpenFileStream(fileName.c_str(), smOpenRead, kStreamBuffer, report ? 1 : 0);
    // This result is separate from the read errors: the stream could not be opened and nothing was
    // read.
    if (stream->status != stOk)
        return kScriptFileNotOpened;
    const int16_t result = ReadScript(*stream, fileName, report, mode, out, window);
    // A failure of the stream itself has been reported by the stream.
    if (result != rcOk && report && stream->status == stOk)
        ShowFileError(result);
    return result;
}

int16_t WriteScript(FileStream& stream, Script& script, const ScriptWindowLayout& layout)
{
    // A script still recording has its objects' look and its coordinate use only in the drawing,
    // so they are fetched before the first byte is written.
    if (script.mode == smRecord)
        CaptureScriptAttributes(&script);
    ScriptFileWriter out(stream);
    out.Bytes(kMagic, sizeof kMagic);
    const int16_t header[kScriptFileHeaderWords] = {
        kScriptFileVersion, layout.width,           layout.height,      layout.commentLines, 0,
        script.widestLine,  script.stepsHeaderLine, script.objectCount, script.stepCount};
    for (int16_t w : header)
        out.Int16(w);
    // The comment is stored without a terminator; its length alone marks the end.
    out.Int32(static_cast<int32_t>(layout.comment.size()));
    out.Bytes(layout.comment.data(), layout.comment.size());
    std::array<uint8_t, kStoredCoordinateBlockSize> coordinates{};
    WriteCoordinateBlock(script.coordinates, coordinates);
    out.Bytes(coordinates.data(), coordinates.size());
    BeginBusyCursor();
    for (int16_t i = 1; i <= script.stepCount && out.Ok(); ++i) {
        StepBusyCursor();
        const std::vector<uint8_t> b = StoredStep(*script.steps[i]);
        // The length stands in front of the step as well as inside it. The reader goes by this
        // one.
        out.Int32(static_cast<int32_t>(b.size()));
        out.Bytes(b.data(), b.size());
    }
    for (int16_t i = 1; i <= script.objectCount && out.Ok(); ++i) {
        StepBusyCursor();
        const auto b = StoredObject(script.objects[i]);
        out.Bytes(b.data(), b.size());
    }
    EndBusyCursor();
    return out.Ok() ? rcOk : rcFormatError;
}

bool SaveScriptBinary(Script& script, const std::string& fileName, const ScriptWindowLayout& layout)
{
    auto stream = OpenFileStream(fileName.c_str(), smCreate, kStreamBuffer, 1);
    if (stream->status != stOk)
        return false;
    if (WriteScript(*stream, script, layout) != rcOk)
        return false;  // the stream has reported it; the old file stays
    // The new content takes effect only here, after the whole script has been written without an
    // error.
    return stream->Commit();
}

bool ExportScriptText(const Script& script, const std::string& fileName, uint8_t options,
                      const ScriptListingSource& source)
{
    auto stream = OpenFileStream(fileName.c_str(), smCreate, kStreamBuffer, 1);
    if (stream->status != stOk)
        return false;
    ScriptFileWriter out(*stream);
    std::string line;
    bool bold = false;
    // The listing ends when GetScriptTextLine has no line n. The bold setting is returned with
    // each line but has no place in plain text.
    for (int32_t n = 1; out.Ok() && GetScriptTextLine(script, source, n, options, line, 500, bold); ++n) {
        out.Bytes(line.data(), line.size());
        out.Bytes("\r\n", 2);
    }
    if (!out.Ok() || !stream->Commit())
        return false;
    ShowErrorMessage(kTextFileWarning);
    return true;
}

// The size counts a terminator: 64 gives at most 63 bytes, larger sizes give the same, and 0 gives
// an empty string. A text that starts with a line break also gives an empty string.
std::string FirstCommentLine(const std::string& text, size_t size)
{
    const size_t max = std::min<size_t>(size, 64);
    if (max == 0)
        return std::string();
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    CutGbkText(line, max - 1);
    return line;
}

// Word 0 stays, the others change places in pairs: with count 5 words 1 and 4, then 2 and 3; with
// count 4 only 1 and 3. Applying it twice restores the step.
void ReverseStepReferences(ScriptStep& step)
{
    const int32_t words = step.length > 7 ? (step.length - 7) / 2 : 0;
    const int16_t count = static_cast<int16_t>(std::min<int32_t>(step.count, words));
    for (int k = 1; k <= (count - 1) / 2; ++k)
        std::swap(step.refs()[k], step.refs()[count - k]);
}

// A step with its own system outweighs the drawing's system, so the search stops at the first one.
// After a step that uses the drawing's system it goes on, since a later step may still have its
// own.
void ComputeCoordinateUse(Script& script)
{
    int16_t use = cuNone;
    for (int16_t i = 1; i <= script.stepCount; ++i) {
        const ScriptStep* step = script.steps[i];
        if (!step)
            continue;
        const StepKindRow row = StepKindAt(step->kind);
        if (row.flags & skfCoordinates) {
            if (row.flags & skfOwnSystem) {
                use = cuOwnSystem;
                break;
            }
            use = cuDravelSystem;
        }
        // A length of 11 is the 7 fixed bytes and two words, the least for which the measurement's
        // kind in word 1 can be read.
        if (step->kind == skMeasure && step->length >= 11) {
            const int sub = step->refs()[1] & 0xFF;
            if (sub >= mkCoordinates && sub <= mkCircleEquation)
                use = cuDravelSystem;
        }
    }
    script.coordinates.use = use;
    // The axis descriptions are reset to defaults whenever a system is used.
    // ComputeCoordinateUseFromDravel then takes the drawing's labels; without a system they are
    // left alone.
    if (use != cuNone)
        SetDefaultAxisDescriptions(script.coordinates);
}

} // namespace vistrel
