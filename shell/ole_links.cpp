/*
 * Holds one line for each linked picture of a chain and carries out the link actions on the
 * selected lines. ApplyToSelectedLinks passes each line to Apply, which has SaveLinkForCancel
 * clone the picture, asks the OLE library for the change and then writes the outcome into the
 * picture's record. The library object hangs from the record's client block, so block and record
 * have to be changed together. A saved clone ends in one of three ways: Accept deletes it, Restore
 * puts it back into the block, or the destructor deletes it.
 */
#include "shell/ole_links.h"

#include <algorithm>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "platform/file_opener.h"
#include "platform/text_encoding.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/selection_marks.h"
#include "shell/ole_objects.h"
#include "shell/ole_registry.h"

namespace vistrel {

namespace {

constexpr int32_t kOleTitle = 1716;
constexpr int32_t kUpdateKindBase = 1740;
constexpr int32_t kOleErrorText = 1755;
constexpr uint16_t kFailureFlags = 0x1020;
constexpr const char* kUnknown = "???";

// The kind is not tested here, so the record must be a picture. Its client may be null, and
// ObjectOf then answers null as well.
OleClientBlock* BlockOf(GeoObject* record) { return static_cast<OleClientBlock*>(AsPicture(record)->client); }
OleObject* ObjectOf(GeoObject* record)
{
    OleClientBlock* b = BlockOf(record);
    return b ? b->object : nullptr;
}

// Goes by updateState, not by oleState; laCancelLink sets both, so the two agree after a
// conversion.
bool IsStatic(GeoObject* record) { return AsPicture(record)->updateState == lusStatic; }

// The class, document and item of a link; nothing when they cannot be had.
std::optional<std::array<std::string, 3>> ObjectLinkOf(GeoObject* record)
{
    std::vector<char> data;
    OleObject* object = ObjectOf(record);
    if (!object || OleGetData(object, OleDataFormat::objectLink, data) != oleOk)
        return std::nullopt;
    std::array<std::string, 3> parts;
    size_t at = 0;
    for (std::string& p : parts) {
        // After the last terminator at equals data.size(), so the search starts at the end and
        // finds nothing. "A\0B\0C\0" moves at through 0, 2, 4 and 6 and gives three parts; with
        // one string fewer the whole link is refused.
        const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(std::min(at, data.size())), data.end(), '\0');
        if (end == data.end())
            return std::nullopt;
        p.assign(data.begin() + static_cast<std::ptrdiff_t>(at), end);
        at = static_cast<size_t>(end - data.begin()) + 1;
    }
    return parts;
}

std::string ReadableNameOf(GeoObject* record)
{
    std::string name = ReadableClassName(AsPicture(record)->className).value_or(std::string());
    if (name.size() > 32)
        name.resize(32);
    return name;
}

void ReportOleError(OleStatus status, GeoObject* record)
{
    SetMessageParams(std::to_string(static_cast<int>(status)), ReadableNameOf(record));
    MessageDialog(nullptr, kOleTitle, kOleErrorText, kFailureFlags, 0, 0);
}

// Gives the final status as a value, so a call can be written in one expression. Statuses other
// than oleWaitForRelease come back unchanged.
OleStatus Wait(OleStatus s, OleObject* object)
{
    OleStatus final = s;
    WaitForOleRelease(s, object, final);
    return final;
}

// An empty a stands for "nothing collected yet" and gives b back, so a repaint box can start as
// 0,0,0,0 without pulling the result to the origin. Only a is tested.
RECT Union(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

} // namespace

std::string CutToWidth(const std::string& text, const std::function<int(std::string_view)>& width, int limit)
{
    // The ends of the characters, so a cut never splits a two-byte one.
    std::vector<size_t> ends;
    // A one-byte character followed by a two-byte one gives the ends 1 and 3; offset 2 is not
    // offered as a cut.
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
        ends.push_back(i + GbkCharLength(text, i));
    // Tries the longest prefix first. With characters 10 wide and a limit of 30, "abcdef" is
    // measured at 60, 50, 40 and 30 and comes back as "abc". A text of fewer than two characters
    // skips the loop and is returned unmeasured.
    for (size_t n = ends.size(); n >= 2; --n) {
        const std::string_view prefix(text.data(), ends[n - 1]);
        if (width(prefix) <= limit)
            return std::string(prefix);
    }
    return text;
}

LinksModel::LinksModel(GeoObject* chain)
{
    // The pointers are copied out of the chain, so a later use of scratchNext does not disturb the
    // lines. The position here is the line number that the other methods take.
    for (GeoObject* o = chain; o; o = o->scratchNext)
        lines_.push_back(Line{o, std::nullopt});
}

// Accept and Restore both reset saved, so after either of them this loop finds nothing and no
// clone is deleted twice.
LinksModel::~LinksModel()
{
    // Closed without OK or Cancel: what was saved is not needed.
    for (Line& line : lines_)
        if (line.saved && line.saved->clone)
            OleDelete(line.saved->clone);
}

std::array<std::string, 4> LinksModel::Columns(size_t i) const
{
    GeoObject* record = lines_[i].record;
    std::array<std::string, 4> columns;
    columns[0] = ReadableNameOf(record);
    const std::optional<std::array<std::string, 3>> link = ObjectLinkOf(record);
    if (link) {
        columns[1] = FileNameText(LastPathPart((*link)[1]));
        columns[2] = FileNameText((*link)[2]);
    } else {
        columns[1] = columns[2] = kUnknown;
    }
    // A state above lusStatic is shown as static, which keeps the string number within the update
    // kinds.
    const uint8_t state = std::min<uint8_t>(AsPicture(record)->updateState, lusStatic);
    // A static picture keeps its kind text even when no link data could be read; for other
    // pictures missing link data makes the kind unknown too.
    columns[3] = !link && !IsStatic(record) ? std::string(kUnknown) : ResString(kUpdateKindBase + state);
    return columns;
}

std::string LinksModel::FormatLinkLine(size_t i, const std::function<int(std::string_view)>& width,
                                       int columnWidth) const
{
    const std::array<std::string, 4> c = Columns(i);
    std::string line;
    for (size_t k = 0; k < 3; ++k)
        line += CutToWidth(c[k], width, columnWidth - 7) + "\t";
    return line + c[3];
}

// One automatic and one manual link together leave both kind buttons unchecked and disabled, while
// updating and cancelling stay enabled. A single static picture in the selection disables
// everything.
LinkButtonState LinksModel::UpdateLinkButtons(const std::vector<size_t>& selected) const
{
    LinkButtonState b;
    if (selected.empty())
        return b;
    bool noneStatic = true, allAutomatic = true, allManual = true, sameSource = true;
    std::optional<std::string> source;
    for (size_t i : selected) {
        GeoObject* record = lines_[i].record;
        const uint8_t state = AsPicture(record)->updateState;
        if (IsStatic(record))
            noneStatic = false;
        if (state != lusAutomatic)
            allAutomatic = false;
        // States from lusManual upward pass this test; the static ones among them are taken out by
        // noneStatic after the loop.
        if (state < lusManual)
            allManual = false;
        // File names are told apart by case here, as the file system does.
        const std::string name = GetLinkSourceName(ObjectOf(record));
        if (!source)
            source = name;
        else if (*source != name)
            sameSource = false;
    }
    allAutomatic = allAutomatic && noneStatic;
    allManual = allManual && noneStatic;
    b.automaticChecked = allAutomatic;
    b.manualChecked = allManual;
    b.updateKindEnabled = allAutomatic || allManual;
    b.updateNowEnabled = noneStatic;
    b.cancelLinkEnabled = noneStatic;
    b.changeLinkEnabled = noneStatic && sameSource;
    return b;
}

std::optional<ChangeLinkRequest> LinksModel::ChangeLinkFor(const std::vector<size_t>& selected) const
{
    if (selected.empty())
        return std::nullopt;
    // The extension from the last dot: the names of this system have any length of it.
    const std::string ext = FileExtension(GetLinkSourceName(ObjectOf(lines_[selected.front()].record)));
    ChangeLinkRequest r;
    // The extension carries its dot, so a source "plot.png" gives the pattern "*.png". Only the
    // first selected line decides it.
    r.pattern = "*" + ext;
    const std::string readable = ReadableClassName(ClassOfExtension(ext)).value_or(std::string());
    r.hint = readable + " " + ResString(2532) + FileNameText(ext) + ResString(2531);
    return r;
}

void LinksModel::SaveLinkForCancel(Line& line)
{
    // A second action on the same line must not replace the first clone, because Cancel goes back
    // to the state before the first change.
    if (line.saved)
        return;
    OleObjectRecord* o = AsPicture(line.record);
    OleClientBlock* block = BlockOf(line.record);
    Dravel* d = block ? block->dravel : CurrentDravel;
    if (!block || !block->object || !d)
        return;
    OleObject* clone = nullptr;
    // The clone is a further object in the drawing's client document and takes the next number as
    // its name: with the counter at 7 it is called "7", and the counter goes to 8 once cloning has
    // succeeded.
    const std::string name = std::to_string(d->oleObjectCounter);
    // The clone is given the same client block as the object it copies, so Restore can put it into
    // that block without joining it to the record again.
    const OleStatus s = Wait(OleClone(block->object, block, static_cast<OleClientDoc*>(d->oleClientDoc), name.c_str(),
                                      &clone),
                             clone);
    if (s != oleOk) {
        // Without its clone the line's changes cannot be taken back.
        if (clone)
            OleDelete(clone);
        return;
    }
    ++d->oleObjectCounter;
    line.saved = LinkSaveRecord{clone, o->typeId, o->oleState, o->updateState, o->bounds};
}

// changed tells the caller that the line needs showing again; it is separate from the status, and
// a failed update returns an error with changed set.
OleStatus LinksModel::Apply(LinkAction action, Line& line, const std::string& newPath, bool& changed)
{
    GeoObject* record = line.record;
    OleObjectRecord* o = AsPicture(record);
    OleClientBlock* block = BlockOf(record);
    OleObject* object = block ? block->object : nullptr;
    changed = false;
    // A static picture or one without an object is passed over as a success, so it causes no error
    // message.
    if (!object || IsStatic(record))
        return oleOk;
    switch (action) {
    case laManual:
    case laAutomatic: {
        const uint8_t want = action == laManual ? lusManual : lusAutomatic;
        // A link that already follows its source in the wanted way costs neither a library call
        // nor a clone.
        if (o->updateState == want)
            return oleOk;
        SaveLinkForCancel(line);
        const OleStatus s =
            OleSetLinkUpdateOptions(object, action == laManual ? oleUpdateOnCall : oleUpdateAlways);
        if (s == oleOk) {
            // The record follows only after the library has accepted the option, so the two do not
            // drift apart on a failure.
            o->updateState = want;
            changed = true;
        }
        return s;
    }
    case laUpdateNow: {
        SaveLinkForCancel(line);
        const OleStatus s = Wait(OleUpdate(object), object);
        // An update that works again brings an unavailable link back to automatic, provided the
        // library takes the option; a manual link stays manual. Any failed update marks the link
        // unavailable.
        if (s == oleOk && o->updateState == lusUnavailable &&
            OleSetLinkUpdateOptions(object, oleUpdateAlways) == oleOk)
            o->updateState = lusAutomatic;
        else if (s != oleOk)
            o->updateState = lusUnavailable;
        changed = true;
        return s;
    }
    case laCancelLink: {
        SaveLinkForCancel(line);
        Dravel* d = block->dravel ? block->dravel : CurrentDravel;
        OleObject* converted = nullptr;
        const std::string name = d ? std::to_string(d->oleObjectCounter) : std::string("0");
        // The static picture is made as a second object beside the link. The link is deleted only
        // after this has succeeded, so a failure leaves the line as it was.
        const OleStatus s = Wait(OleObjectConvert(object, kStaticProtocol, block,
                                                  d ? static_cast<OleClientDoc*>(d->oleClientDoc) : nullptr,
                                                  name.c_str(), &converted),
                                 converted);
        if (s != oleOk) {
            if (converted)
                OleDelete(converted);
            return s;
        }
        if (d)
            ++d->oleObjectCounter;
        OleDelete(object);
        block->object = converted;
        // Object, both states and type are changed in one go; the saved clone still is the link,
        // with its old states and type beside it.
        o->oleState = osStatic;
        o->updateState = lusStatic;
        o->typeId = tiPicture;
        changed = true;
        return oleOk;
    }
    case laChangeLink: {
        const std::optional<std::array<std::string, 3>> link = ObjectLinkOf(record);
        if (!link || newPath.empty())
            return oleErrorNotLink;
        SaveLinkForCancel(line);
        // The object's link data again: its class, the new document, the old item.
        std::vector<char> data;
        // Each part gets its own terminator and one more closes the block: class "A", document
        // "B.png" and an empty item give 2 + 6 + 1 + 1 = 10 bytes.
        for (const std::string* p : {&(*link)[0], &newPath, &(*link)[2]}) {
            data.insert(data.end(), p->begin(), p->end());
            data.push_back(0);
        }
        data.push_back(0);
        if (data.size() > 1024)
            return oleErrorFormat;
        OleStatus s = Wait(OleSetData(object, OleDataFormat::objectLink, data), object);
        if (s != oleOk)
            return s;
        // Set before the update, because the object already points at the new document even when
        // reading that document then fails.
        changed = true;
        s = Wait(OleUpdate(object), object);
        if (s == oleOk) {
            if (o->updateState == lusUnavailable && OleSetLinkUpdateOptions(object, oleUpdateAlways) == oleOk)
                o->updateState = lusAutomatic;
        } else {
            o->updateState = lusUnavailable;
        }
        return s;
    }
    }
    return oleOk;
}

std::vector<size_t> LinksModel::ApplyToSelectedLinks(LinkAction action, const std::vector<size_t>& selected,
                                                    const std::string& newPath)
{
    std::vector<size_t> changedLines;
    for (size_t i : selected) {
        // A line number past the end is skipped, and an error on one line does not stop the lines
        // after it.
        if (i >= lines_.size())
            continue;
        bool changed = false;
        const OleStatus s = Apply(action, lines_[i], newPath, changed);
        // A request the library is still working on is no failure and is not reported.
        if (s != oleOk && s != oleWaitForRelease)
            ReportOleError(s, lines_[i].record);
        if (changed)
            changedLines.push_back(i);
    }
    return changedLines;
}

void LinksModel::Accept()
{
    for (Line& line : lines_)
        if (line.saved) {
            if (line.saved->clone)
                OleDelete(line.saved->clone);
            line.saved.reset();
        }
}

// Undoes the changes line by line and then redraws once, over the union of the old and the
// restored boxes.
void LinksModel::Restore()
{
    RECT repaint{0, 0, 0, 0};
    bool marksHidden = false;
    for (Line& line : lines_) {
        if (!line.saved)
            continue;
        GeoObject* record = line.record;
        OleObjectRecord* o = AsPicture(record);
        OleClientBlock* block = BlockOf(record);
        if (record->defined && !record->hidden && CurrentDC) {
            // The selection marks are taken off once, before the first erase, and put back by the
            // matching call at the end. The flag keeps the two calls paired however many lines
            // were saved.
            if (!marksHidden) {
                HiliteSelection();
                marksHidden = true;
            }
            // With EraseMode set, drawing the picture paints background over its present box. This
            // has to come before the saved box is copied back, and the mode must be off again
            // before anything is redrawn.
            EraseMode = 1;
            DrawObject(record);
            EraseMode = 0;
            repaint = Union(repaint, record->bounds);
        }
        if (block) {
            if (block->object)
                OleDelete(block->object);
            // From here the clone belongs to the block, so the reset below drops the saved record
            // without deleting it.
            block->object = line.saved->clone;
        }
        o->typeId = line.saved->typeId;
        o->oleState = line.saved->oleState;
        o->updateState = line.saved->updateState;
        o->bounds = line.saved->box;
        repaint = Union(repaint, o->bounds);
        line.saved.reset();
    }
    // Still empty when no line had been saved, and then nothing is redrawn.
    if (repaint.right > repaint.left && repaint.bottom > repaint.top)
        RedrawObjectsInRect(repaint, false);
    if (marksHidden)
        HiliteSelection();
}

} // namespace vistrel
