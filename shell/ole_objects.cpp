/*
 * Takes pictures that the OLE client library manages through their life in a drawing, from
 * creation and placing to drawing, storing and release. An OleClientBlock joins a record, its
 * library object and its drawing, and the library hands that block to OleClientCallback with each
 * report. Links and clipboard pictures enter the drawing at once, while a file to be embedded
 * waits in osInserting until a changed or saved report lets FinishInsertedObject add it. Messages
 * and releases that come up during a report are queued in OleWorkList, which ProcessOleWorkList
 * empties one node at a time. InstallOleObjects connects these functions to the rest of the
 * program through hook tables.
 */
#include "shell/ole_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "commands/mouse_tools.h"
#include "commands/transfer_block.h"
#include "model/drawing_file_hooks.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"
#include "platform/file_opener.h"
#include "platform/message_box.h"
#include "platform/motion_loop.h"
#include "platform/text_encoding.h"
#include "render/draw_object.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/menu_model.h"
#include "shell/ole_registry.h"
#include "shell/preferences.h"

namespace vistrel {

// Kind 0 is a record to release, kind 1 a message to show. Nodes are added and taken at the back,
// so the newest is handled first.
std::vector<OleWorkNode> OleWorkList;
// Files to be embedded are created under this document, not under a drawing's, because the drawing
// may be closed before the object reports. FinishInsertedObject then clones the object into the
// drawing's own document.
OleClientDoc* InsertClientDoc = nullptr;

VISTREL_SERVICE_TABLE(OleDialogServices, GetOleDialogServices)

namespace {

constexpr int32_t kOleTitle = 1716;
constexpr int32_t kVerbEdit = 2124;
constexpr int32_t kVerbObject = 2121;
constexpr int32_t kFirstVerbCommand = 260;
constexpr int16_t kMinimumSide = 15;
constexpr uint16_t kNoticeFlags = 0x4001;
constexpr uint16_t kFailureFlags = 0x1020;
constexpr uint16_t kQuestionFlags = 0x3006;
constexpr int16_t kErrorClipboard = 19;
constexpr const char* kClientClass = "Vistrel";
constexpr const char* kUnknownSource = "????????.???";

// Messages of failures the user should hear of.
constexpr int32_t kCannotReadFile = 1764;
constexpr int32_t kFileTooLarge = 1765;
constexpr int32_t kNotAnImage = 1766;
constexpr int32_t kWouldStartProgram = 1767;
constexpr int32_t kSourceMissing = 1768;

struct DravelDocument {
    Dravel* dravel;
    std::string title;
};

// Being in this list is what counts as open. The list lives inside the function, so it is built at
// its first use.
std::vector<DravelDocument>& OpenDravels()
{
    static std::vector<DravelDocument> open;
    return open;
}

// Compares addresses without reading through d, so it can be asked about a drawing that has
// already been closed. The answer points into the vector and lasts only until a drawing is added
// or removed.
const DravelDocument* DocumentOf(const Dravel* d)
{
    for (const DravelDocument& doc : OpenDravels())
        if (doc.dravel == d)
            return &doc;
    return nullptr;
}

std::string TitleOf(const Dravel* d)
{
    const DravelDocument* doc = DocumentOf(d);
    return doc ? doc->title : std::string();
}

int32_t OleClientCallback(OleClient* client, OleNotification notification, OleObject* object);
const OleClientVtbl ClientVtbl{OleClientCallback};

// A stream over bytes in memory: Get reads them, Put fills a buffer of
// known size.
struct MemoryStream : OleStream {
    const uint8_t* from = nullptr;
    uint8_t* to = nullptr;
    size_t left = 0;
};

// Hands out what is left, at most count bytes, and 0 at the end or for a count that is not
// positive. With 10 bytes left, reads of 8 return 8, then 2, then 0.
int32_t MemoryGet(OleStream* s, uint8_t* buffer, int32_t count)
{
    auto* m = static_cast<MemoryStream*>(s);
    const size_t n = std::min<size_t>(m->left, count > 0 ? static_cast<size_t>(count) : 0);
    if (n == 0 || !m->from)
        return 0;
    std::memcpy(buffer, m->from, n);
    m->from += n;
    m->left -= n;
    return static_cast<int32_t>(n);
}

// Does not write past the buffer: what no longer fits is cut and the shorter count returned.
// Callers check afterwards that left is 0, which shows that the object filled exactly the size it
// had announced.
int32_t MemoryPut(OleStream* s, const uint8_t* buffer, int32_t count)
{
    auto* m = static_cast<MemoryStream*>(s);
    const size_t n = std::min<size_t>(m->left, count > 0 ? static_cast<size_t>(count) : 0);
    if (n == 0 || !m->to)
        return 0;
    std::memcpy(m->to, buffer, n);
    m->to += n;
    m->left -= n;
    return static_cast<int32_t>(n);
}

const OleStreamVtbl MemoryStreamVtbl{MemoryGet, MemoryPut};

// A null pointer gives an empty stream whatever size is passed; WritingStream does the same.
MemoryStream ReadingStream(const uint8_t* data, size_t size)
{
    MemoryStream s;
    s.vtbl = &MemoryStreamVtbl;
    s.from = data;
    s.left = data ? size : 0;
    return s;
}

MemoryStream WritingStream(uint8_t* buffer, size_t size)
{
    MemoryStream s;
    s.vtbl = &MemoryStreamVtbl;
    s.to = buffer;
    s.left = buffer ? size : 0;
    return s;
}

// Record and object are filled in later by the callers. Serial number and pointer are stored
// together so that IsClientDravelOpen can tell this drawing from a later one at the same address.
// ReleaseOleObject deletes the block.
OleClientBlock* NewClientBlock(Dravel* d)
{
    auto* c = new OleClientBlock;
    c->vtbl = &ClientVtbl;
    c->version = OleQueryClientVersion();
    c->dravelSerial = d ? d->serialNumber : 0;
    c->dravel = d;
    return c;
}

// Null records and objects of other kinds answer null here, so the functions below can pass
// whatever record they were given.
OleClientBlock* BlockOf(const GeoObject* record)
{
    return record && record->kind == okPicture ? static_cast<OleClientBlock*>(AsPicture(record)->client) : nullptr;
}

OleObject* ObjectOf(const GeoObject* record)
{
    OleClientBlock* b = BlockOf(record);
    return b ? b->object : nullptr;
}

OleClientDoc* DocOf(const Dravel* d) { return d ? static_cast<OleClientDoc*>(d->oleClientDoc) : nullptr; }

// Only reads the counter; whoever uses the name has to raise oleObjectCounter, or the next object
// would get the same one.
std::string NextObjectName(const Dravel& d) { return std::to_string(d.oleObjectCounter); }

// Prefers the window's device, then the current one, and falls back to 96 dots per inch when there
// is none or it answers 0, so the conversions below do not divide by zero.
int LogPixels(DeviceCap cap)
{
    DeviceContext* dc = WindowDC ? WindowDC : CurrentDC;
    const int v = dc ? dc->GetDeviceCaps(cap) : 0;
    return v > 0 ? v : 96;
}

// The product is formed in double, so large sizes do not overflow int before the division; the
// result is rounded to the nearest whole number.
int MulDiv(int a, int b, int c) { return c ? static_cast<int>(std::lround(double(a) * b / c)) : 0; }

// The server's size of the object in drawing pixels.
void GetOleObjectSize(OleObject* object, int16_t& width, int16_t& height)
{
    // Zero means that no size is known, and FitOleObjectToServer leaves the box alone then.
    width = height = 0;
    OleBounds b;
    if (!object || OleQueryBounds(object, &b) != oleOk)
        return;
    // The server measures 2540 units to the inch: a width of 5080 at 96 dots per inch gives 192
    // pixels. Its y axis points up, so the height is top minus bottom. The limit of 30000 keeps
    // the result within 16 bits.
    width = static_cast<int16_t>(std::clamp(MulDiv(b.right - b.left, LogPixels(DeviceCap::LogPixelsX), 2540), 0, 30000));
    height = static_cast<int16_t>(std::clamp(MulDiv(b.top - b.bottom, LogPixels(DeviceCap::LogPixelsY), 2540), 0, 30000));
}

void SetServerBounds(OleObject* object, int width, int height)
{
    if (!object)
        return;
    // The reverse of GetOleObjectSize: 192 by 96 pixels at 96 dots per inch become a right edge of
    // 5080 and a bottom edge of -2540.
    const OleBounds b{0, 0, MulDiv(2540, width, LogPixels(DeviceCap::LogPixelsX)),
                      -MulDiv(2540, height, LogPixels(DeviceCap::LogPixelsY))};
    OleSetBounds(object, &b);
}

// Screen coordinates are 16 bits wide; without the limit a box pushed far out would wrap round to
// the other side.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

// A text already waiting is not queued again, so repeated reports lead to one message, with the
// parameters of the first.
void QueueOleMessage(int32_t textId, int32_t flags, const std::string& p0 = {}, const std::string& p1 = {},
                     const std::string& p2 = {}, const std::string& p3 = {})
{
    for (const OleWorkNode& n : OleWorkList)
        if (n.kind == 1 && n.textId == textId)
            return;
    OleWorkNode node;
    node.kind = 1;
    node.textId = textId;
    node.flags = flags;
    const std::string* params[] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < 4; ++i)
        node.params[i] = params[i]->substr(0, 255);
    OleWorkList.push_back(std::move(node));
}

void QueueOleRelease(OleObjectRecord* record)
{
    // A record queued twice would be freed twice.
    for (const OleWorkNode& n : OleWorkList)
        if (n.kind == 0 && n.record == record)
            return;
    OleWorkNode node;
    node.kind = 0;
    node.record = record;
    OleWorkList.push_back(std::move(node));
}

void ShowOleNotice(int32_t textId, uint16_t flags) { MessageDialog(nullptr, kOleTitle, textId, flags, 0, 0); }

// The failure of an open request, by what the library answered.
void ShowOleMessage(OleStatus status, const GeoObject* record)
{
    switch (status) {
    case oleErrorStatic: ShowOleNotice(1751, kFailureFlags); return;
    case oleErrorRegistration: ShowOleNotice(1752, kFailureFlags); return;
    case oleErrorRefused: ShowOleNotice(kWouldStartProgram, kFailureFlags); return;
    case oleErrorOpen:
        // Only a link that cannot be opened is reported by its source's name; other pictures fall
        // through to the general message with the status number.
        if (record && AsPicture(record)->oleState == osLink) {
            SetMessageParams(GetLinkSourceName(ObjectOf(record)));
            ShowOleNotice(kSourceMissing, kFailureFlags);
            return;
        }
        break;
    default: break;
    }
    SetMessageParams(std::to_string(static_cast<int>(status)));
    ShowOleNotice(1754, kFailureFlags);
}

// A drawing that is still open, and the same one (not a new drawing at the same place).
bool IsClientDravelOpen(const OleClientBlock* block)
{
    const DravelDocument* doc = block ? DocumentOf(block->dravel) : nullptr;
    // The list is searched first, so the serial number is read only from a drawing that is still
    // there.
    return doc && doc->dravel->serialNumber == block->dravelSerial;
}

bool IsLivePoint(const GeoObject* p, const Dravel& d)
{
    if (!p || p->kind != okPoint || !p->defined)
        return false;
    // Being defined is not enough: the point must be found among the drawing's objects, so one
    // that has left it or belongs to another drawing is refused.
    for (const GeoObject* o = d.objects; o; o = o->next)
        if (o == p)
            return true;
    return false;
}

// Both boxes must be real ones; an empty box at 0,0 would stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT Inflated(const RECT& r, int by)
{
    return RECT{Clamp16(r.left - by), Clamp16(r.top - by), Clamp16(r.right + by), Clamp16(r.bottom + by)};
}

DevRect Dev(const RECT& r) { return DevRect{r.left, r.top, r.right, r.bottom}; }

// Unless the picture spans two points, a box whose size differs from the
// server's keeps its top-left corner and takes that size.
void FitOleObjectToServer(OleObjectRecord* record)
{
    // Such a picture takes its box from its two points, so the server's size must not override it.
    if (record->construction == ckPlacedBetween)
        return;
    int16_t w = 0, h = 0;
    GetOleObjectSize(ObjectOf(record), w, h);
    if (w <= 0 || h <= 0)
        return;
    RECT& b = record->bounds;
    if (b.right - b.left != w || b.bottom - b.top != h) {
        // With a left edge of 100 and a server width of 300 the right edge becomes 400, whatever
        // it was before.
        b.right = Clamp16(b.left + w);
        b.bottom = Clamp16(b.top + h);
    }
}

void RepaintOleObject(OleObjectRecord* record, bool refit)
{
    OleClientBlock* block = BlockOf(record);
    Dravel* d = block ? block->dravel : nullptr;
    // A picture that cannot be seen, or whose drawing is closed, is still refitted when asked, but
    // nothing is drawn.
    if (!d || !record->defined || record->deletedTag || record->hidden || !DocumentOf(d)) {
        if (refit)
            FitOleObjectToServer(record);
        return;
    }
    // Erasing and redrawing work on the current drawing, so the picture's own one is made current
    // for the time and the previous one put back at the end.
    Dravel* previous = SelectCurrentDravel(d);
    HiliteSelection();
    // Kept as a copy because refitting changes the box, and the area to redraw has to cover the
    // old place as well as the new one.
    const RECT old = record->bounds;
    EraseRect(old);
    if (refit)
        FitOleObjectToServer(record);
    RedrawObjectsInRect(Union(Inflated(old, 1), Inflated(record->bounds, 1)), false);
    HiliteSelection();
    if (previous != d)
        SelectCurrentDravel(previous);
}

// The first report of an inserted object's server: it joins its drawing.
bool FinishInsertedObject(OleClientBlock* block)
{
    // Returns false when the record could not join a drawing; it has then been queued for release
    // and the caller must not go on with it.
    OleObjectRecord* record = block->record;
    Dravel* target = IsClientDravelOpen(block) ? block->dravel : nullptr;
    bool pointsLost = false;
    if (!target) {
        // The drawing the object was meant for is gone. With no other drawing to take it the
        // record is given up; otherwise it goes to the current one as a free picture.
        if (!CurrentDravel) {
            QueueOleRelease(record);
            QueueOleMessage(1710, kFailureFlags);
            return false;
        }
        target = CurrentDravel;
        // Its cells went with the drawing that was closed.
        record->parentChain = 0;
        record->construction = ckFree;
        QueueOleMessage(1717, kNoticeFlags, TitleOf(target));
    }
    Dravel* previous = SelectCurrentDravel(target);
    OleObject* clone = nullptr;
    // The object was made under InsertClientDoc and has to belong to the target's document. It is
    // cloned there first and the original deleted only afterwards, so a failure leaves one object,
    // which goes with the record.
    OleStatus s = OleClone(block->object, block, DocOf(target), NextObjectName(*target).c_str(), &clone);
    WaitForOleRelease(s, clone, s);
    if (s != oleOk) {
        if (previous != target)
            SelectCurrentDravel(previous);
        QueueOleRelease(record);
        return false;
    }
    OleDelete(block->object);
    block->object = clone;
    block->dravel = target;
    block->dravelSerial = target->serialNumber;
    ++target->oleObjectCounter;

    GeoObject* p1 = GetNthParent(record, 1);
    GeoObject* p2 = GetNthParent(record, 2);
    // Time has passed since the points were chosen, so they are checked again: an attached picture
    // needs its one point, a picture between points needs both.
    if (record->construction == ckAttached && !IsLivePoint(p1, *target))
        pointsLost = true;
    if (record->construction == ckPlacedBetween && !(IsLivePoint(p1, *target) && IsLivePoint(p2, *target)))
        pointsLost = true;
    if (pointsLost) {
        // Without its points the picture becomes a free one, so it still reaches the drawing and
        // is placed in the middle of the view.
        FreeLinkChain(record->parentChain);
        record->parentChain = 0;
        record->construction = ckFree;
        record->defined = 1;
    } else if (record->construction != ckFree) {
        // CreateOleObjectRecord registers dependents only for records it adds at once, so for this
        // record the points learn of their picture here.
        ForEachInChain(record->parentChain, [&](GeoObject* p) { AddDependent(p, record); });
        record->defined = 1;
    }

    record->oleState = osEmbedded;
    int16_t w = 0, h = 0;
    GetOleObjectSize(block->object, w, h);
    // The size must be set before placing: PlaceOleObject keeps width and height for free and
    // attached pictures and only moves the corner.
    record->bounds = RECT{0, 0, w, h};
    PlaceOleObject(record);
    EndInteractionModes(imTracesShown);
    GetOleClassName(record, true);
    AddObject(record);
    DeselectAll();
    DrawObject(record);
    AddToSelection(record);
    if (UndoRecording)
        PushObjectUndo(record, uaInsert);

    const std::string title = TitleOf(target);
    // Apart from the notice about a closed drawing above, at most one message is queued, with lost
    // points taking precedence. A free picture put into the drawing that was already current gets
    // none.
    if (pointsLost)
        QueueOleMessage(1715, kNoticeFlags, title);
    else if (record->construction == ckAttached)
        QueueOleMessage(1712, kNoticeFlags, {}, GetObjectLabel(GetNthParent(record, 1)), {}, title);
    else if (record->construction == ckPlacedBetween)
        QueueOleMessage(1714, kNoticeFlags, {}, GetObjectLabel(GetNthParent(record, 1)),
                        GetObjectLabel(GetNthParent(record, 2)), title);
    else if (previous != target)
        QueueOleMessage(1711, kNoticeFlags, title);
    if (previous != target)
        SelectCurrentDravel(previous);
    return true;
}

// Runs inside the library's call. It answers 1 on every path, including the failures, which are
// dealt with through the queue.
int32_t OleClientCallback(OleClient* client, OleNotification notification, OleObject*)
{
    auto* block = static_cast<OleClientBlock*>(client);
    OleObjectRecord* record = block ? block->record : nullptr;
    // A block that has not been joined to a record yet has nothing to update, so its report is
    // dropped.
    if (!record)
        return 1;
    if (notification == oleChanged || notification == oleSaved) {
        // While the record is waiting, the first changed or saved report is what adds it to a
        // drawing. Later reports skip this step and only mark the drawing modified and repaint.
        if (record->oleState == osInserting && !FinishInsertedObject(block))
            return 1;
        MarkDravelModified(block->dravel);
        RepaintOleObject(record, true);
    } else if (notification == oleClosed && record->oleState == osInserting) {
        // Closed before anything was handed over: the record is in no drawing, so it is queued to
        // be released once the library's call is over.
        QueueOleRelease(record);
    }
    return 1;
}

// Drawn when the program cannot draw the presentation: a frame with the
// class, so the picture can still be seen, picked and kept.
void DrawPlaceholder(const OleObjectRecord* record)
{
    DeviceContext& dc = *CurrentDC;
    const DevRect box = Dev(record->bounds);
    dc.FillRect(box, Brush::WhiteBrush());
    dc.FrameRect(box, Brush::GrayBrush());
    // Without a stored class the frame shows "?", and a class that has no readable name shows its
    // key. The text is clipped to the inner box, and the font, colour and background mode are put
    // back afterwards.
    const std::string name = record->className[0] ? ReadableClassName(record->className).value_or(record->className)
                                                  : std::string("?");
    const LogFont font = dc.SelectFont(StyleToLogFont(record->textStyle));
    const ColourRef text = dc.SetTextColour(Rgb(96, 96, 96));
    const BkMode mode = dc.SetBkMode(BkMode::Transparent);
    const DevRect inner = box.Inflate(-2, -2);
    dc.ExtTextOut({inner.left + 1, inner.top + 1}, ExtTextOption::kClipped, &inner, name);
    dc.SetBkMode(mode);
    dc.SetTextColour(text);
    dc.SelectFont(font);
}

// Resizing ------------------------------------------------------------------------

int16_t PushedOut(int v, int anchor)
{
    // Keeps a corner at least 15 pixels from the anchor on the side it is already on. With the
    // anchor at 100, 105 becomes 115, 95 becomes 85, and 100 itself counts as the right side and
    // becomes 115.
    return Clamp16(v >= anchor ? std::max(v, anchor + kMinimumSide) : std::min(v, anchor - kMinimumSide));
}

POINT ClampToAttachPoint(POINT p, const GeoObject* record, POINT anchor)
{
    POINT q = p;
    // An attached picture hangs from its point and can only extend right and down. With the anchor
    // at 50,50 a pointer at 40,90 is taken as 65,90. Other pictures may be turned over to any
    // side.
    if (record->construction == ckAttached) {
        q.x = std::max<int16_t>(q.x, Clamp16(anchor.x + kMinimumSide));
        q.y = std::max<int16_t>(q.y, Clamp16(anchor.y + kMinimumSide));
    }
    return q;
}

} // namespace

// Start-up and client documents ---------------------------------------------------

void InitOle()
{
    OleWorkList.clear();
    DravelSerialCounter = 0;
    // Registered only when there is none yet, so a second call keeps the existing document.
    if (!InsertClientDoc)
        OleRegisterClientDoc(kClientClass, "Inserted", &InsertClientDoc);
}

void DoneOle()
{
    // Objects still waiting to be inserted go with their records.
    for (OleWorkNode& n : OleWorkList)
        if (n.kind == 0 && n.record) {
            // The object is released before the record is freed, because the release goes through
            // the record's client block. The shared document is revoked only after these objects
            // are gone.
            ReleaseOleObject(n.record, false);
            FreeObjectRecord(n.record);
        }
    OleWorkList.clear();
    if (InsertClientDoc)
        OleRevokeClientDoc(InsertClientDoc);
    InsertClientDoc = nullptr;
    OleRemoveCopies();
}

void RegisterDravelClientDoc(Dravel* dravel, const std::string& title)
{
    // A drawing already in the list is left as it is, so each drawing has one entry and one client
    // document.
    if (!dravel || DocumentOf(dravel))
        return;
    OleClientDoc* doc = nullptr;
    if (OleRegisterClientDoc(kClientClass, title.c_str(), &doc) == oleOk)
        dravel->oleClientDoc = doc;
    // The drawing is listed even when the library refused it a document, so it counts as open;
    // DocOf then gives whatever oleClientDoc already held.
    OpenDravels().push_back({dravel, title});
}

void RevokeDravelClientDoc(Dravel* dravel)
{
    auto& open = OpenDravels();
    // The drawing leaves the list before its document is revoked, so from this point
    // IsClientDravelOpen answers false for its pictures.
    open.erase(std::remove_if(open.begin(), open.end(), [&](const DravelDocument& d) { return d.dravel == dravel; }),
               open.end());
    if (dravel && dravel->oleClientDoc) {
        OleRevokeClientDoc(DocOf(dravel));
        dravel->oleClientDoc = nullptr;
    }
}

// The stored title is the one that queued messages show; the library's document is renamed along
// with it.
void RenameDravelClientDoc(Dravel* dravel, const std::string& title)
{
    for (DravelDocument& d : OpenDravels())
        if (d.dravel == dravel)
            d.title = title;
    if (dravel && dravel->oleClientDoc)
        OleRenameClientDoc(DocOf(dravel), title.c_str());
}

// Creation --------------------------------------------------------------------------

namespace {

// CreateOleObject answers only true or false; InsertObjectCommand reads here why it failed, to
// choose its message.
OleStatus LastCreationStatus = oleOk;

} // namespace

// kind is 0 for a static picture, 1 for a link and 2 for an embedded one. It comes back changed
// when the clipboard gave something else than was asked for. On failure no object, block or record
// is left behind.
bool CreateOleObject(bool fromClipboard, uint8_t& kind, const std::string& className, const std::string& path)
{
    Dravel* d = CurrentDravel;
    LastCreationStatus = oleErrorObject;
    if (!d)
        return false;
    const std::string name = NextObjectName(*d);
    BeginBusyCursor();
    OleClientBlock* client = NewClientBlock(d);
    OleObject* object = nullptr;
    OleStatus s = oleErrorObject;
    bool fellBack = false;
    if (!fromClipboard) {
        // A link belongs to the drawing's document from the start. An embedded file goes under
        // InsertClientDoc instead, because it joins a drawing only at its first report.
        if (kind == 1)
            s = OleCreateLinkFromFile(kStdFileEditing, client, className.c_str(), path, DocOf(d), name.c_str(),
                                      &object);
        else
            s = OleCreateFromFile(kStdFileEditing, client, className.c_str(), path, InsertClientDoc, name.c_str(),
                                  &object);
        WaitForOleRelease(s, object, s);
    } else if (kind == 1) {
        s = OleCreateLinkFromClip(kStdFileEditing, client, DocOf(d), name.c_str(), &object);
        WaitForOleRelease(s, object, s);
    } else {
        // Embedding is tried only when the clipboard offers something to embed.
        if (kind == 2 && OleQueryCreateFromClip(kStdFileEditing) == oleOk) {
            s = OleCreateFromClip(kStdFileEditing, client, DocOf(d), name.c_str(), &object);
            WaitForOleRelease(s, object, s);
            if (s != oleOk) {
                // A failed attempt may still have handed back an object; it is deleted and the
                // pointer cleared before the static attempt reuses it.
                if (object)
                    OleDelete(object);
                object = nullptr;
                fellBack = true;
            }
        }
        // Reached for a plain static paste, and also when embedding failed or was not on offer: s
        // starts as oleErrorObject, so an attempt that was skipped counts as failed here.
        if (kind != 2 || s != oleOk) {
            s = OleCreateFromClip(kStaticProtocol, client, DocOf(d), name.c_str(), &object);
            WaitForOleRelease(s, object, s);
            kind = 0;
        }
    }
    if (s == oleOk && fromClipboard) {
        // The library's own answer about the object decides between embedded and link, as the
        // record's type is derived from kind further down.
        int32_t type = 0;
        if (OleQueryType(object, &type) == oleOk) {
            if (type == otEmbedded)
                kind = 2;
            else if (type == otLink)
                kind = 1;
        }
    }
    EndBusyCursor();
    LastCreationStatus = s;
    if (s != oleOk) {
        if (object)
            OleDelete(object);
        delete client;
        return false;
    }
    client->object = object;
    // Everything but an embedded file is complete now and enters the drawing at once. The embedded
    // file gets a record of size 0 by 0 that waits for its server.
    const bool addNow = fromClipboard || kind == 1;
    int16_t w = 0, h = 0;
    if (addNow)
        GetOleObjectSize(object, w, h);
    const int16_t typeId = kind == 1 ? tiLinkedObject : kind == 2 ? tiEmbeddedObject : tiPicture;
    GeoObject* point1 = nullptr;
    GeoObject* point2 = nullptr;
    // One selected point attaches the picture to it, and exactly two points place the picture
    // between them. When the first selected object is a point but the rest is anything else, only
    // that first point is used.
    if (d->selection && d->selection->kind == okPoint) {
        point1 = d->selection;
        GeoObject* other = point1->selNext;
        if (other && !other->selNext && other->kind == okPoint)
            point2 = other;
    }
    OleObjectRecord* record = nullptr;
    // The record did not come about, so object and block still belong to this function and are
    // given up here.
    if (!CreateOleObjectRecord(client, w, h, point1, point2, typeId, record, addNow, addNow)) {
        OleDelete(object);
        delete client;
        LastCreationStatus = oleErrorMemory;
        return false;
    }
    // Points may have given the box another size than the server's, so the server is told the size
    // the picture really has.
    if (addNow)
        SetServerBounds(object, record->bounds.right - record->bounds.left, record->bounds.bottom - record->bounds.top);
    GetOleClassName(record, true);
    ++d->oleObjectCounter;
    if (fellBack)
        ShowOleNotice(1753, kNoticeFlags);
    return true;
}

// Makes the record and joins it to client both ways. With addNow false it stays outside the
// drawing and the points do not learn of it; the caller has to see to both. On failure client
// remains the caller's.
bool CreateOleObjectRecord(OleClientBlock* client, int16_t width, int16_t height, GeoObject* point1,
                           GeoObject* point2, int16_t typeId, OleObjectRecord*& record, bool addNow, bool select)
{
    record = nullptr;
    const uint8_t construction = !point1 ? ckFree : point2 ? ckPlacedBetween : ckAttached;
    OleObjectRecord* o = NewPictureRecord(typeId, construction);
    if (!o)
        return false;
    // A picture exists only where its points do: free ones are defined, attached ones follow their
    // point, and those between points need both.
    o->defined = !point1 ? 1 : point2 ? (point1->defined && point2->defined) : point1->defined;
    o->labelShown = 0;
    ClearObjectLabel(o->label);
    o->label.text[0] = static_cast<char>(0xA4);
    o->textStyle = Prefs.tableStyle;
    o->lineWeight = CurrentDravel ? CurrentDravel->newLineWeight : static_cast<uint8_t>(lwThin);
    o->param1.number = 0;
    o->bounds = RECT{0, 0, width, height};
    switch (typeId) {
    case tiLinkedObject:
        o->oleState = osLink;
        o->updateState = lusAutomatic;
        break;
    case tiPicture:
        o->oleState = osStatic;
        o->updateState = lusStatic;
        break;
    default:
        // Waiting for the server is the state of an embedded object that is not added now;
        // ReadOleObject also passes addNow as false and sets the stored state over it.
        o->oleState = addNow ? osEmbedded : osInserting;
        o->updateState = lusUnavailable;
        break;
    }
    o->client = client;
    if (client) {
        client->record = o;
        client->dravel = CurrentDravel;
        o->clientVersion = client->version;
    }
    if (point1) {
        const LinkHandle cell = AllocLinkCell();
        if (cell == 0) {
            // The block is taken off the record before the record is freed, since the caller still
            // owns it and will delete it.
            o->client = nullptr;
            if (client)
                client->record = nullptr;
            FreeObjectRecord(o);
            return false;
        }
        LinkCellAt(cell)->first = point1;
        LinkCellAt(cell)->second = point2;
        o->parentChain = cell;
    }
    if (addNow) {
        AddObject(o);
        if (point1)
            AddDependent(point1, o);
        if (point2)
            AddDependent(point2, o);
        // Comes after the parent cell is filled, because the place is worked out from the points
        // found through it.
        PlaceOleObject(o);
    }
    if (select && o->defined && !o->hidden) {
        DeselectAll();
        DrawObject(o);
        AddToSelection(o);
    }
    if (addNow && UndoRecording)
        PushObjectUndo(o, uaPaste);
    record = o;
    return true;
}

// Asks again and again until the library is no longer busy, so the caller stands still meanwhile.
// The status is taken by value, which lets callers pass the same variable as input and result.
bool WaitForOleRelease(OleStatus status, OleObject* object, OleStatus& finalStatus)
{
    finalStatus = status;
    if (status == oleWaitForRelease) {
        do
            finalStatus = OleQueryReleaseStatus(object);
        while (finalStatus == oleBusy);
    }
    return finalStatus == oleOk;
}

// Frees the object, the block and the stored bytes but not the record itself, which remains for
// the caller. With close set the object is closed and released, otherwise deleted.
void ReleaseOleObject(GeoObject* record, bool close)
{
    if (!record || record->kind != okPicture)
        return;
    OleClientBlock* block = BlockOf(record);
    if (block && block->object) {
        OleStatus s = oleOk;
        if (close) {
            WaitForOleRelease(OleClose(block->object), block->object, s);
            WaitForOleRelease(OleRelease(block->object), block->object, s);
        } else {
            WaitForOleRelease(OleDelete(block->object), block->object, s);
        }
        block->object = nullptr;
    }
    delete block;
    // A second call finds no block and has nothing left to delete.
    AsPicture(record)->client = nullptr;
    FreePayloadData(record);
}

void PlaceOleObject(OleObjectRecord* record)
{
    RECT& b = record->bounds;
    // Measured before the box is replaced, so that moving a free or attached picture keeps its
    // size.
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (record->construction == ckAttached && record->defined) {
        if (const GeoObject* p = GetNthParent(record, 1); p && p->kind == okPoint) {
            const POINT s = AsPoint(p)->screenPos;
            b = RECT{s.x, s.y, Clamp16(s.x + w), Clamp16(s.y + h)};
        }
    } else if (record->construction == ckPlacedBetween && record->defined) {
        const GeoObject* p = GetNthParent(record, 1);
        const GeoObject* q = GetNthParent(record, 2);
        if (p && q && p->kind == okPoint && q->kind == okPoint) {
            const POINT a = AsPoint(p)->screenPos, c = AsPoint(q)->screenPos;
            // The points may lie in any order: 200,50 and 80,120 give the box 80,50 to 200,120.
            b = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
        }
    } else if (record->construction == ckFree && CurrentDravel) {
        const RECT& v = CurrentDravel->visibleRect;
        // Centres the box in the visible part: in a view from 0 to 800 a picture 200 wide starts
        // at 300.
        const int16_t left = Clamp16((v.left + v.right - w) / 2);
        const int16_t top = Clamp16((v.top + v.bottom - h) / 2);
        b = RECT{left, top, Clamp16(left + w), Clamp16(top + h)};
    }
}

// Drawing -----------------------------------------------------------------------------

void DrawOleObject(GeoObject* record)
{
    if (!record || !CurrentDC)
        return;
    // Erasing fills the whole box with background and does not ask the library at all.
    if (EraseMode) {
        CurrentDC->FillRect(Dev(record->bounds), BackgroundBrush);
        return;
    }
    OleObject* object = ObjectOf(record);
    // Falls through to the placeholder when the picture has no object or the library could not
    // draw it.
    if (object && OleDraw(object, *CurrentDC, Dev(record->bounds)) == oleOk)
        return;
    DrawPlaceholder(AsPicture(record));
}

void InvertOleObjectHandles(GeoObject* record)
{
    if (!record || !CurrentDC)
        return;
    DeviceContext& dc = *CurrentDC;
    const RECT& b = record->bounds;
    // Inverting is its own reverse, so the same call shows the marks and takes them away, provided
    // the box has not changed in between.
    dc.InvertRect(Dev(b));
    // These squares are inverted a second time and so stand out from the box. The lower right one
    // is left out between two points, where the box follows the points; the upper left one is for
    // free pictures only.
    if (record->construction != ckPlacedBetween)
        dc.InvertRect({b.right - 5, b.bottom - 5, b.right, b.bottom});
    if (record->construction == ckFree)
        dc.InvertRect({b.left + 1, b.top + 1, b.left + 6, b.top + 6});
}

void ResizeOleObject(GeoObject* record, POINT anchor)
{
    if (!CurrentDravel || !record || !WindowDC)
        return;
    const RECT start = record->bounds;
    HiliteSelection();
    const int boxWidth = start.right - start.left, boxHeight = start.bottom - start.top;
    // The grabbed corner is the one diagonally opposite the anchor: with the anchor at the top
    // left it is the bottom right.
    const POINT grabbed{anchor.x == start.left ? start.right : start.left,
                        anchor.y == start.top ? start.bottom : start.top};
    double startDistance = 1;
    POINT grab{};
    BoxResize resize;
    resize.erase = [&] { EraseRect(record->bounds); };
    resize.begin = [&](POINT cursor) {
        POINT pos = ClampToAttachPoint(cursor, record, anchor);
        pos.x = PushedOut(pos.x, anchor.x);
        // At least 1, since the shift case divides by it.
        startDistance = std::max(1.0, std::round(std::hypot(pos.x - anchor.x, pos.y - anchor.y)));
        // The pointer rarely hits the corner exactly; this offset is taken off again at each move,
        // so the corner does not jump to the pointer.
        grab = POINT{Clamp16(pos.x - grabbed.x), Clamp16(pos.y - grabbed.y)};
    };
    resize.boundsAt = [&](POINT p, bool shift) {
        if (shift) {
            // The box keeps its shape: the pointer's distance scales it.
            const double r = std::hypot(p.x - anchor.x, p.y - anchor.y) / startDistance;
            // The distance has lost its direction, so the signs restore it from the side of the
            // anchor the pointer is on; an attached picture stays right and below.
            int sx = 1, sy = 1;
            if (record->construction != ckAttached) {
                sx = p.x >= anchor.x ? 1 : -1;
                sy = p.y >= anchor.y ? 1 : -1;
            }
            // A box of 100 by 50 with the pointer at twice the starting distance aims for 200 by
            // 100 from the anchor, before the grab offset is taken off.
            p = POINT{Clamp16(anchor.x + sx * static_cast<int>(std::lround(boxWidth * r))),
                      Clamp16(anchor.y + sy * static_cast<int>(std::lround(boxHeight * r)))};
        }
        p = ClampToAttachPoint(p, record, anchor);
        const POINT corner{PushedOut(p.x - grab.x, anchor.x), PushedOut(p.y - grab.y, anchor.y)};
        return RECT{std::min(corner.x, anchor.x), std::min(corner.y, anchor.y), std::max(corner.x, anchor.x),
                    std::max(corner.y, anchor.y)};
    };
    if (!TrackBoxResize(record, resize)) {
        // Without the memory for the feedback the drag does not start.
        services::Beep();
        DrawObject(record);
    }
    HiliteSelection();
    const RECT& b = record->bounds;
    // A drag that ends at the starting size leaves the drawing unmodified and the server untold.
    if (b.right - b.left != start.right - start.left || b.bottom - b.top != start.bottom - start.top) {
        MarkDocumentModified();
        SetServerBounds(ObjectOf(record), b.right - b.left, b.bottom - b.top);
    }
}

void ActivateOleObject(GeoObject* record, int verb)
{
    OleObject* object = ObjectOf(record);
    if (!object || !CurrentDravel)
        return;
    // A negative verb asks for the object's own default.
    if (verb < 0)
        verb = AsPicture(record)->defaultVerb;
    BeginBusyCursor();
    const DevRect box = Dev(record->bounds);
    OleStatus s = OleActivate(object, verb, true, true, CurrentDravel->paneHandle, &box);
    WaitForOleRelease(s, object, s);
    EndBusyCursor();
    if (s != oleOk)
        ShowOleMessage(s, record);
}

bool BuildObjectVerbMenu(GeoObject* record)
{
    // The entry is replaced in place, so the menu must already be long enough to hold one at that
    // position.
    if (!record || record->kind != okPicture || !EditPopup || EditPopup->items.size() <= kObjectItemPosition)
        return false;
    const OleObjectRecord* o = AsPicture(record);
    MenuItem& item = EditPopup->items[kObjectItemPosition];
    const std::optional<std::string> readable = ReadableClassName(o->className);
    const std::vector<std::string> verbs = readable ? ClassVerbs(o->className) : std::vector<std::string>{};
    MenuItem made;
    // A static picture has nothing to activate, and for a class without a readable name the verbs
    // are not looked up; both get a greyed entry.
    if (o->oleState == osStatic || !readable) {
        made.id = kFirstVerbCommand;
        made.text = ResString(kVerbEdit) + ResString(kVerbObject);
        made.flags = mfGrayed;
    } else if (verbs.empty()) {
        made.id = kFirstVerbCommand;
        made.text = ResString(kVerbEdit) + *readable + ResString(kVerbObject);
    } else if (verbs.size() == 1) {
        made.id = kFirstVerbCommand;
        made.text = verbs[0] + " " + *readable + ResString(kVerbObject);
    } else {
        made.text = *readable + ResString(kVerbObject);
        made.flags = mfPopup;
        made.popup = std::make_shared<Menu>();
        // At most 30 verbs are listed, with the commands 260 to 289, so the verb's number is the
        // command minus 260.
        for (size_t i = 0; i < verbs.size() && i < 30; ++i)
            made.popup->items.push_back(MenuItem{kFirstVerbCommand + static_cast<int32_t>(i), verbs[i], 0, nullptr});
    }
    // The menu is touched only when something changed. An entry with a submenu does not count as
    // the same and is replaced each time.
    const bool same = item.id == made.id && item.text == made.text && item.flags == made.flags && !item.popup &&
                      !made.popup;
    if (!same) {
        item = std::move(made);
        TouchMenu(MainMenu ? *MainMenu : *EditPopup);
    }
    return true;
}

uint16_t GetPasteEnable()
{
    // One of the two protocols being able to take the clipboard's contents is enough for 0; when
    // neither can, the answer is 3.
    return OleQueryCreateFromClip(kStdFileEditing) == oleOk || OleQueryCreateFromClip(kStaticProtocol) == oleOk ? 0
                                                                                                                 : 3;
}

uint16_t GetPasteLinkEnable() { return OleQueryLinkFromClip(kStdFileEditing) == oleOk ? 0 : 3; }

// The clipboard side ------------------------------------------------------------------

bool CopyOleObjectToClipboard(GeoObject* record)
{
    OleObject* object = ObjectOf(record);
    return object && OleCopyToClipboard(object) == oleOk;
}

int32_t GetOleDataSize(const GeoObject* record)
{
    // Asks the library first; only when there is no object or it gives no size does the count of
    // bytes kept in the record apply.
    int32_t size = 0;
    if (OleObject* object = ObjectOf(record); object && OleQuerySize(object, &size) == oleOk)
        return size;
    return record && record->kind == okPicture ? AsPicture(record)->dataSize : 0;
}

// Writes the header followed by the object's bytes. The buffer must hold kOleStreamHeaderSize plus
// what GetOleDataSize answers, which is the sum the pictureDataSize hook gives.
bool WriteOleObjectData(uint8_t* buffer, GeoObject* record)
{
    if (!buffer || !record || record->kind != okPicture)
        return false;
    OleObjectRecord* o = AsPicture(record);
    uint8_t* h = buffer;
    // Low byte first, whatever the machine: 0x1234 is stored as 34 12. ReadOleObject puts the pair
    // together in the same order.
    auto put16 = [](uint8_t* p, int16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    };
    // These offsets are the stored form and ReadOleObject uses the same ones, so a change here
    // needs the same change there.
    put16(h + 0, o->bounds.left);
    put16(h + 2, o->bounds.top);
    put16(h + 4, o->bounds.right);
    put16(h + 6, o->bounds.bottom);
    h[8] = o->oleState;
    h[9] = o->updateState;
    h[10] = o->reserved1;
    put16(h + 11, o->defaultVerb);
    put16(h + 13, o->reserved2);
    put16(h + 15, o->delay);
    const size_t n = strnlen(o->className, sizeof o->className - 1);
    std::memcpy(h + 17, o->className, n);
    h[17 + n] = 0;
    const int32_t size = GetOleDataSize(record);
    uint8_t* data = buffer + kOleStreamHeaderSize;
    bool written = false;
    if (OleObject* object = ObjectOf(record)) {
        MemoryStream stream = WritingStream(data, static_cast<size_t>(std::max(size, 0)));
        // Success needs the announced size to be filled exactly; a shorter stream would leave
        // bytes in the buffer that do not belong to the picture.
        written = OleSaveToStream(object, &stream) == oleOk && stream.left == 0;
    } else if (o->data && o->dataSize == size) {
        std::memcpy(data, o->data, static_cast<size_t>(size));
        written = true;
    }
    if (!written)
        services::Beep();
    return written;
}

// Builds a picture from what WriteOleObjectData stored. The record is returned without being added
// to the drawing, and null means that nothing was kept.
OleObjectRecord* ReadOleObject(const uint8_t* data, size_t size, int16_t typeId)
{
    Dravel* d = CurrentDravel;
    // The header is read at fixed offsets, so a block shorter than the header is refused first.
    if (!d || !data || size < static_cast<size_t>(kOleStreamHeaderSize))
        return nullptr;
    auto get16 = [data](size_t at) { return static_cast<int16_t>(data[at] | (data[at + 1] << 8)); };
    std::unique_ptr<OleClientBlock> owned(NewClientBlock(d));   // the record takes it
    OleClientBlock* client = owned.get();
    const std::string name = NextObjectName(*d);
    // Raised before loading, so the number is used up even when the load fails.
    ++d->oleObjectCounter;
    const uint8_t state = data[8];
    MemoryStream stream = ReadingStream(data + kOleStreamHeaderSize, size - kOleStreamHeaderSize);
    OleObject* object = nullptr;
    OleStatus s = OleLoadFromStream(&stream, state == osStatic ? kStaticProtocol : kStdFileEditing, client, DocOf(d),
                                    name.c_str(), &object);
    WaitForOleRelease(s, object, s);
    OleObjectRecord* record = nullptr;
    // The size of 10 by 10 only fills the record until the stored box replaces it below.
    if (s != oleOk || !CreateOleObjectRecord(client, 10, 10, nullptr, nullptr, typeId, record, false, false)) {
        if (object)
            OleDelete(object);
        return nullptr;
    }
    // The record now points to the block, so the local owner has to let go of it; on the earlier
    // returns it deletes the block.
    owned.release();
    client->object = object;
    record->bounds = RECT{get16(0), get16(2), get16(4), get16(6)};
    // A state from osInserting upward becomes embedded, so no record comes back waiting for a
    // first report.
    record->oleState = state < osInserting ? state : static_cast<uint8_t>(osEmbedded);
    record->updateState = std::min<uint8_t>(data[9], lusStatic);
    record->reserved1 = data[10];
    record->defaultVerb = get16(11);
    record->reserved2 = get16(13);
    record->delay = get16(15);
    std::memcpy(record->className, data + 17, sizeof record->className);
    record->className[sizeof record->className - 1] = 0;
    SetServerBounds(object, record->bounds.right - record->bounds.left, record->bounds.bottom - record->bounds.top);
    return record;
}

// Deferred work and the library's news ---------------------------------------------

bool ProcessOleWorkList()
{
    // Handles one node per call; false means that there was nothing to do.
    if (OleWorkList.empty())
        return false;
    // The node is taken off the list before any work, so reports that queue new nodes while a
    // message is open do not disturb it.
    OleWorkNode node = std::move(OleWorkList.back());
    OleWorkList.pop_back();
    if (node.kind == 0) {
        OleObjectRecord* record = node.record;
        OleClientBlock* block = BlockOf(record);
        const bool open = block && IsClientDravelOpen(block);
        // The cells and the record are freed with their own drawing current if it is still open,
        // otherwise with whichever drawing is current.
        Dravel* d = open ? block->dravel : CurrentDravel;
        Dravel* previous = SelectCurrentDravel(d);
        // The cells of a closed drawing went with it.
        if (open)
            FreeLinkChain(record->parentChain);
        record->parentChain = 0;
        ReleaseOleObject(record, false);
        FreeObjectRecord(record);
        if (previous != d)
            SelectCurrentDravel(previous);
    } else {
        SetMessageParams(node.params[0], node.params[1], node.params[2], node.params[3]);
        MessageDialog(nullptr, kOleTitle, node.textId, static_cast<uint16_t>(node.flags), 0, 0);
    }
    return true;
}

void PollOleObjects() { OlePollObjects(); }

void GetOleClassName(OleObjectRecord* record, bool toLabel)
{
    // Static pictures have no class to ask for and keep what they have.
    if (!record || (record->oleState != osEmbedded && record->oleState != osLink && record->oleState != osInserting))
        return;
    OleObject* object = ObjectOf(record);
    std::vector<char> data;
    // A link answers with its object link, other objects with their owner link; in both the class
    // is the first string.
    const OleDataFormat format = record->oleState == osLink ? OleDataFormat::objectLink : OleDataFormat::ownerLink;
    if (!object || OleGetData(object, format, data) != oleOk || data.empty())
        return;
    const std::string cls(data.data(), strnlen(data.data(), data.size()));
    // At most 31 bytes of the class are taken, and the terminator follows them.
    const size_t n = std::min<size_t>(cls.size(), 31);
    std::memcpy(record->className, cls.data(), n);
    record->className[n] = 0;
    if (toLabel) {
        // The user reads the class's own name where this machine has one
        // ("图像" rather than the class key); another program's class shows as it is.
        const std::string shown = ReadableClassName(cls).value_or(cls);
        const size_t m = std::min<size_t>(shown.size(), kLabelTextMax);
        std::memcpy(record->label.text, shown.data(), m);
        record->label.text[m] = 0;
    }
}

std::string GetLinkSourceName(OleObject* object)
{
    std::vector<char> data;
    if (!object || OleGetData(object, OleDataFormat::objectLink, data) != oleOk)
        return kUnknownSource;
    // The document is the second string. From a class, "C:\a\b.png" and an item the result is
    // "b.png"; if the data cannot be read or names no document, the placeholder name is returned.
    const auto first = std::find(data.begin(), data.end(), '\0');
    if (first == data.end())
        return kUnknownSource;
    const auto second = std::find(first + 1, data.end(), '\0');
    const std::string document(first + 1, second);
    if (document.empty())
        return kUnknownSource;
    return LastPathPart(document);
}

GeoObject* ListLinkedObjects()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return nullptr;
    // Oldest first: the order of the file.
    GeoObject* chain = nullptr;
    for (GeoObject* o = d->objects; o; o = o->next)
        if (o->kind == okPicture && AsPicture(o)->oleState == osLink) {
            // Putting each one in front reverses the list: objects met as c, b, a are chained as
            // a, b, c. The chain uses the shared scratchNext, so it holds only until that is used
            // again.
            o->scratchNext = chain;
            chain = o;
        }
    return chain;
}

void UpdateLinksOnOpen()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    // A box read from the file is the size the user gave the picture.
    for (GeoObject* o = d->objects; o; o = o->next)
        if (o->kind == okPicture)
            SetServerBounds(ObjectOf(o), o->bounds.right - o->bounds.left, o->bounds.bottom - o->bounds.top);
    GeoObject* chain = ListLinkedObjects();
    if (!chain)
        return;
    // A copy, so the two passes below do not depend on scratchNext staying untouched during the
    // updates.
    std::vector<GeoObject*> links;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        links.push_back(o);
    std::vector<GeoObject*> updated;
    bool ask = false, failed = false;
    // Keeps apart the links that were brought up to date and those that failed; a failed one is
    // marked unavailable.
    auto update = [&](GeoObject* o) {
        OleStatus s = oleOk;
        WaitForOleRelease(OleUpdate(ObjectOf(o)), ObjectOf(o), s);
        if (s != oleOk) {
            AsPicture(o)->updateState = lusUnavailable;
            failed = true;
        } else {
            updated.push_back(o);
        }
    };
    for (GeoObject* o : links) {
        OleObject* object = ObjectOf(o);
        int32_t option = oleUpdateAlways;
        if (object && OleGetLinkUpdateOptions(object, &option) == oleOk)
            AsPicture(o)->updateState = option == oleUpdateAlways ? lusAutomatic : lusManual;
        // Only an automatic link whose source is already open is updated without asking. The
        // others make the question below necessary.
        if (object && AsPicture(o)->updateState == lusAutomatic && OleQueryOpen(object) == oleOk)
            update(o);
        else
            ask = true;
    }
    // After a yes, links already updated are left out, and so are the unavailable ones, so a
    // source that has just failed is not tried again.
    if (ask && MessageDialog(nullptr, kOleTitle, 1760, kQuestionFlags, 0, 4) == idYes) {
        for (GeoObject* o : links)
            if (AsPicture(o)->updateState != lusUnavailable &&
                std::find(updated.begin(), updated.end(), o) == updated.end())
                update(o);
    }
    if (failed && MessageDialog(nullptr, kOleTitle, 1756, kQuestionFlags, 0, 0) == idYes)
        LinksCommand();
}

void LinksCommand()
{
    GeoObject* chain = ListLinkedObjects();
    if (!chain) {
        // No links are left, so the menu entry that led here is disabled.
        MenuEnableCommand(cmLinks, false);
        services::Beep();
        return;
    }
    if (auto& dialog = GetOleDialogServices().linksDialog)
        dialog(chain);
}

void InsertObjectCommand()
{
    auto& dialog = GetOleDialogServices().insertObjectDialog;
    if (!dialog || !CurrentDravel)
        return;
    const std::optional<InsertObjectChoice> choice = dialog();
    if (!choice)
        return;
    // The choice is turned into the kinds of CreateOleObject: 1 for a link, 2 for an embedded
    // file.
    uint8_t kind = choice->link ? 1 : 2;
    if (!CreateOleObject(false, kind, choice->className, choice->path)) {
        SetMessageParams(FileNameText(LastPathPart(choice->path)));
        switch (LastCreationStatus) {
        case oleErrorTooLarge: ShowOleNotice(kFileTooLarge, kFailureFlags); break;
        case oleErrorFormat: ShowOleNotice(kNotAnImage, kFailureFlags); break;
        default: ShowOleNotice(kCannotReadFile, kFailureFlags); break;
        }
        return;
    }
    // The new document's first report puts it into the drawing at once.
    PollOleObjects();
}

void PasteLinkCommand()
{
    uint8_t kind = 1;
    if (!CreateOleObject(true, kind, std::string()))
        ShowErrorMessage(kErrorClipboard);
}

// With shift the picture is pasted as static; otherwise embedding is tried first, with static as
// the fallback inside CreateOleObject.
bool PasteOleObject(bool shift)
{
    uint8_t kind = shift ? 0 : 2;
    return CreateOleObject(true, kind, std::string());
}

// Installation ------------------------------------------------------------------------

void InstallOleObjects()
{
    // Releasing is offered to the model as a hook, so records can be freed there without knowing
    // the library.
    GetServiceHooks().releaseOleObject = ReleaseOleObject;
    DrawServices& draw = GetDrawServices();
    draw.drawOleObject = DrawOleObject;
    draw.invertOleObjectHandles = InvertOleObjectHandles;
    MouseToolHooks& tools = GetMouseToolHooks();
    tools.activateOleObject = [](GeoObject* o, int verb) { ActivateOleObject(o, verb); };
    tools.resizeOleObject = [](GeoObject* o, POINT anchor) { ResizeOleObject(o, anchor); };
    GetMenuRuleHooks().buildObjectVerbMenu = BuildObjectVerbMenu;
    GetIdleHooks().processOleWorkList = ProcessOleWorkList;

    DrawingFileHooks& file = GetDrawingFileHooks();
    file.updateLinksOnOpen = UpdateLinksOnOpen;
    file.oleDocumentSaved = [] {
        if (CurrentDravel)
            OleSavedClientDoc(DocOf(CurrentDravel));
    };
    // Turns the bytes read from a drawing file into a library object. On failure the record keeps
    // its bytes and no block is attached to it.
    file.oleLoadObject = [](GeoObject* record) {
        Dravel* d = CurrentDravel;
        OleObjectRecord* o = AsPicture(record);
        // Owned here until the record takes it, so a read that runs out of
        // memory part way leaves nothing behind.
        std::unique_ptr<OleClientBlock> owned(NewClientBlock(d));
        OleClientBlock* client = owned.get();
        // The reader has counted this picture already.
        const std::string name = d ? std::to_string(d->oleObjectCounter - 1) : std::string("0");
        MemoryStream stream = ReadingStream(o->data, static_cast<size_t>(std::max(o->dataSize, 0)));
        OleObject* object = nullptr;
        OleStatus s = OleLoadFromStream(&stream, o->oleState == osStatic ? kStaticProtocol : kStdFileEditing, client,
                                        DocOf(d), name.c_str(), &object);
        WaitForOleRelease(s, object, s);
        if (s != oleOk) {
            if (object)
                OleDelete(object);
            return false;
        }
        owned.release();
        client->object = object;
        client->record = o;
        o->client = client;
        // The update state is derived from the kind of object; for links UpdateLinksOnOpen later
        // asks the library which option they really have.
        o->updateState = o->oleState == osLink ? lusAutomatic : o->oleState == osStatic ? lusStatic : lusUnavailable;
        // The library holds the bytes from here on.
        FreeMemory(o->data);
        o->data = nullptr;
        o->dataSize = 0;
        return true;
    };
    // Hands the file writer the object's bytes. The pointer stays the record's property, so the
    // writer must not free it, and a later call may replace it.
    file.oleObjectData = [](GeoObject* record, int32_t& size, const uint8_t*& data) {
        OleObjectRecord* o = AsPicture(record);
        OleObject* object = ObjectOf(record);
        // An object that was never loaded is written back from the bytes the record still holds.
        if (!object) {
            size = o->dataSize;
            data = o->data;
            return true;
        }
        int32_t n = 0;
        if (OleQuerySize(object, &n) != oleOk)
            return false;
        void* buffer = nullptr;
        // An object of size 0 needs no buffer and is stored as null with size 0, which counts as
        // success.
        if (n > 0 && !AllocMemorySized(buffer, static_cast<size_t>(n)))
            return false;
        MemoryStream stream = WritingStream(static_cast<uint8_t*>(buffer), static_cast<size_t>(n));
        if (n > 0 && (OleSaveToStream(object, &stream) != oleOk || stream.left != 0)) {
            FreeMemory(buffer);
            return false;
        }
        // The old bytes are freed only after the new ones are complete, so a failed save leaves
        // the record's last good copy in place.
        FreeMemory(o->data);
        o->data = static_cast<uint8_t*>(buffer);
        o->dataSize = n;
        size = n;
        data = o->data;
        return true;
    };

    TransferBlockServices& transfer = GetTransferBlockServices();
    transfer.pictureDataSize = [](const GeoObject* record) { return kOleStreamHeaderSize + GetOleDataSize(record); };
    transfer.writePictureData = [](uint8_t* buffer, GeoObject* record) { return WriteOleObjectData(buffer, record); };
    transfer.readPicture = [](const uint8_t* data, size_t size, int16_t typeId) -> GeoObject* {
        return ReadOleObject(data, size, typeId);
    };

    DravelCommandHooks& commands = GetDravelCommandHooks();
    commands.pasteLink = PasteLinkCommand;
    commands.linksDialog = LinksCommand;
    commands.insertObject = InsertObjectCommand;
}

} // namespace vistrel
