/*
 * Shows what an object is and how it depends on others, and lets the user change its visibility,
 * label, trace, sample count or delay. Changes go straight into the objects, so the constructor
 * first saves a snapshot of each object of the drawing in its moveGroup word. Fill sets up the
 * controls for object_, and the parent and child popups replace object_ and call Fill again
 * without closing the dialog. On OK, Commit compares the snapshots with the present state to write
 * undo records; on Cancel, Restore writes the snapshots back. Both therefore need moveGroup
 * untouched while the dialog is open.
 */
#include "shell/win/object_info_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <vector>

#include "commands/mouse_tools.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "render/selection_marks.h"
#include "shell/blink.h"
#include "shell/object_explanation.h"
#include "shell/shell_services.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/edit_controls.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

enum Item : int32_t {
    kHidden = 4,
    kLabelShown = 5,
    kSampleCount = 120,
    kSampleLabel = 121,
    kTrace = 116,
    kConnected = 117,
    kDisconnected = 118,
    kSentence = 201,
    kReason = 202,
    kDelayLabel = 210,
    kDelay = 211,
    kDelayUnit = 212,
    kTraceNote = 223,
    kLowerFrame = 160,
    kParents = 150,
    kChildren = 151,
};

constexpr int32_t kHelpObjectInfo = 33;
constexpr int32_t kMinSamples = 10;
constexpr int32_t kMaxSamples = 1000;

// The state kept in each object's move-group word while the dialog is open.
enum Snapshot : uint16_t {
    snHidden = 1,
    snLabelShown = 2,
    snTraced = 4,
    snSecond = 8,    // a point locus drawn as crosses; others: trace bit 1
};
// The delay sits above the flags, in bits 5 to 14, which holds 0 to 1023 and leaves the sign bit
// of the word clear. A hidden object with delay 3 and no other flag is saved as 1 + 3 * 32 = 97,
// and 97 >> 5 gives back 3.
constexpr int kDelayShift = 5;
constexpr uint16_t kDelayMask = 0x3FF;

bool HasSeriesDelay(const GeoObject* o) { return o->kind == okButton || o->kind == okPicture; }

// The seconds a series waits after a button (its first parameter) or a
// picture (its own word).
int16_t& SeriesDelay(GeoObject* o) { return o->kind == okButton ? o->param1.words[0] : AsPicture(o)->delay; }
// Both overloads require HasSeriesDelay: an object that is not a button is read as a picture. The
// cast serves reading alone.
int16_t SeriesDelay(const GeoObject* o) { return SeriesDelay(const_cast<GeoObject*>(o)); }

uint16_t SnapshotOf(const GeoObject* o)
{
    uint16_t s = 0;
    if (o->hidden)
        s |= snHidden;
    if (o->labelShown)
        s |= snLabelShown;
    if (o->traced & 1)
        s |= snTraced;
    // For a point locus the bit means "not connected"; for the other kinds it copies trace bit 1,
    // which stands for the disconnected style. Restore has to make the same distinction.
    if (o->kind == okPointLocus ? !AsLocus(o)->drawConnected : (o->traced & 2) != 0)
        s |= snSecond;
    if (HasSeriesDelay(o))
        s = static_cast<uint16_t>(s | ((static_cast<uint16_t>(SeriesDelay(o)) & kDelayMask) << kDelayShift));
    return s;
}

// Unsigned, so that shifting and masking the saved bits involves no sign.
uint16_t Saved(const GeoObject* o) { return static_cast<uint16_t>(o->moveGroup); }

DravelPane* CurrentPane()
{
    Dravel* d = CurrentDravel;
    if (!d || !d->paneHandle)
        return nullptr;
    // Also null when the widget is not a DravelPane.
    return qobject_cast<DravelPane*>(WidgetOf(d->paneHandle));
}

std::vector<GeoObject*> References(LinkHandle chain)
{
    // Keeps the order of the chain. FillPopup numbers its items by it, and the popup handlers turn
    // an id back into an index of the same list.
    std::vector<GeoObject*> refs;
    ForEachInChain(chain, [&](GeoObject* o) { refs.push_back(o); });
    return refs;
}

// These kinds are listed in the popups by type name instead of by label.
bool ShowsOnlyItsType(const GeoObject* o)
{
    return o->kind == okTable || o->kind == okPicture || o->kind == okCoordSystem ||
           (o->kind == okText && !AsText(o)->isMeasurement);
}

// Fill asks this for defined objects; an undefined one of these kinds still gets the tall layout,
// which has room for the reason.
bool UsesCompactLayout(const GeoObject* o)
{
    switch (o->kind) {
    case okText:
    case okTable:
    case okReserved6:
    case okReserved9:
    case okArc:
    case okArcInterior:
    case okCoordSystem:
    case okAxis: return true;
    default: return o->kind >= okReserved16;
    }
}

bool ShowsLabelCheck(uint8_t kind)
{
    // The first test relies on the order of the kind values from okPoint to okInterior.
    return (kind >= okPoint && kind <= okInterior) || kind == okArc || kind == okArcInterior || kind == okAxis;
}

} // namespace

ObjectInfoDialog::ObjectInfoDialog(QWidget* parent, const DialogTemplate& t, GeoObject* object)
    : TemplateDialog(parent, t, false, kHelpObjectInfo), object_(object)
{
    // Must come before Fill, whose ApplyLayout changes the geometry measured here.
    MeasureLayouts();
    // The whole drawing is saved, not just the opened object, because the popups can lead on to
    // its relatives. A locus also parks its sample count in param2, as the snapshot word has no
    // room for it.
    for (GeoObject* o = CurrentDravel ? CurrentDravel->objects : nullptr; o; o = o->next) {
        o->moveGroup = static_cast<int16_t>(SnapshotOf(o));
        if (IsLocusKind(o->kind))
            o->param2.number = o->param1.number;
    }
    auto* delay = new FilterEdit(this, 1);
    ReplaceControl(kDelay, delay);
    // textEdited reports typing but not text set by code, so filling the field does not store a
    // delay.
    connect(delay, &QLineEdit::textEdited, this, [this] { DelayChanged(); });
    // Four digits, so that the largest count, 1000, can be typed.
    auto* samples = new FilterEdit(this, 4);
    ReplaceControl(kSampleCount, samples);
    // Comes on Enter or when the field loses the focus, so a half-typed number is not applied.
    connect(samples, &QLineEdit::editingFinished, this, [this] {
        if (!filling_)
            ApplySampleCount();
    });
    for (int32_t id : {kHidden, kLabelShown, kTrace, kConnected, kDisconnected})
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] {
                if (filling_)
                    return;
                switch (id) {
                case kHidden: ToggleHidden(); break;
                case kLabelShown: ToggleLabel(); break;
                case kTrace: ToggleTrace(); break;
                default: ChooseTraceStyle(id == kConnected); break;
                }
            });
    for (int32_t id : {kSentence, kReason, kTraceNote})
        if (auto* label = qobject_cast<QLabel*>(Control(id)))
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    parents_ = PopupButton::Attach(*this, kParents);
    children_ = PopupButton::Attach(*this, kChildren);
    // Either popup may be null; FillPopup makes the same allowance.
    for (PopupButton* p : {parents_, children_})
        if (p) {
            connect(p, &PopupButton::commandChosen, this, [this](int id) { PopupCommand(id); });
            connect(p, &PopupButton::commandHovered, this, [this](int id) { PopupHovered(id); });
        }
    // Fill puts the object's name in front of this, so the bare caption is kept for the next
    // object.
    baseTitle_ = t.caption;
    PlaceBesideContent();
    Fill();
}

// Ends the blinking however the dialog was closed, so that none goes on after it.
ObjectInfoDialog::~ObjectInfoDialog() { StopBlink(); }

void ObjectInfoDialog::StartBlink() { BlinkObject(boAdd, object_); }

void ObjectInfoDialog::StopBlink() { BlinkObject(boRemove, nullptr); }

void ObjectInfoDialog::Repaint()
{
    if (DravelPane* pane = CurrentPane()) {
        // Invalidates the visible part of the drawing and has it redrawn at once, so a change
        // shows while the dialog is still open.
        pane->InvalidateLogical(CurrentDravel->visibleRect);
        pane->RefreshInvalid();
    }
}

void ObjectInfoDialog::FillPopup(PopupButton* popup, bool parents, int32_t base, int32_t wordString)
{
    if (!popup)
        return;
    const std::vector<GeoObject*> refs = References(parents ? object_->parentChain : object_->childChain);
    const std::string word = ResString(wordString);
    // With no references the caption gets string 2215 in front and the button is disabled.
    const std::string caption = refs.empty() ? ResString(2215) + word : word;
    popup->ResetMenu();
    popup->setText(FromGbk(caption));
    popup->setEnabled(!refs.empty());
    // The heading takes the id just below the range and is disabled, so the first object has id
    // base itself, the second base + 1.
    popup->AddItem(caption + ResString(2487), base - 1, mfDisabled);
    int32_t id = base;
    for (GeoObject* o : refs) {
        const std::string name = ShowsOnlyItsType(o) ? LoadTypeName(o->typeId, false) : GetObjectLabel(o);
        popup->AddItem(name + ResString(2486), id++);
    }
}

std::string ObjectInfoDialog::Reason() const
{
    // Counts the parents (i) and the defined ones among them (j), then picks a string. If the two
    // are equal the fault lies in the construction itself, so its kind decides.
    const std::vector<GeoObject*> refs = References(object_->parentChain);
    const int i = static_cast<int>(refs.size());
    const int j = static_cast<int>(std::count_if(refs.begin(), refs.end(), [](GeoObject* p) { return p->defined; }));
    int d = 24;
    if (i == j) {
        switch (object_->construction) {
        case ckFree: d = 58; break;
        case ckJoin:
        case ckCircleByPoint: d = 6; break;
        case ckIntersectLines:
        case ckIntersectLineCircle1:
        case ckIntersectLineCircle2:
        case ckIntersectCircles1:
        case ckIntersectCircles2: d = 5; break;
        case ckAngleBisector: d = 7; break;
        case ckCoordSysByUnitPoint:
        case ckCoordSysByCircle:
        case ckCoordSysByMeasure:
        case ckCoordSysBySegment: d = 23; break;
        default: d = 24; break;
        }
    } else {
        // One parent, undefined, gives 2. With several, 25 means that a single one is undefined, 3
        // that some are defined, 4 that none is. Three parents with two defined give 25, hence
        // string 2232.
        d = i == 1 ? 2 : j + 1 == i ? 25 : j > 0 ? 3 : 4;
    }
    return GetObjectLabel(object_) + ResString(2208) + ResString(2207 + d);
}

void ObjectInfoDialog::MeasureLayouts()
{
    QWidget* frame = Control(kLowerFrame);
    QWidget* trace = Control(kTrace);
    QWidget* note = Control(kTraceNote);
    if (!frame || !trace || !note)
        return;
    const QRect f = frame->geometry();
    // Layout 2 is the template as it stands. Layout 1 cuts the frame off just below the trace
    // check and its note, and layout 0 ends the dialog where the frame begins.
    layouts_[2] = {height(), f.size(), note->pos()};
    // With the frame ending at 190, the trace check at 126, a unit height of 16 and a note 20
    // high, d is 190 - (126 + 6 + 20) = 38. Dialog and frame lose 38 in height and the note moves
    // up by as much.
    const int d = (f.y() + f.height()) - (trace->y() + trace->height() + Units().height * 3 / 8 + note->height());
    layouts_[1] = {height() - d, QSize(f.width(), f.height() - d), note->pos() - QPoint(0, d)};
    layouts_[0] = {f.y(), f.size(), note->pos()};
}

void ObjectInfoDialog::ApplyLayout(int layout)
{
    const Layout& l = layouts_[std::clamp(layout, 0, 2)];
    // A layout without a height was not measured, so the template's geometry is kept.
    if (l.height <= 0)
        return;
    ShowItemIf(kLowerFrame, layout != 0);
    if (QWidget* frame = Control(kLowerFrame))
        frame->resize(l.frame);
    if (QWidget* note = Control(kTraceNote))
        note->move(l.note);
    setFixedHeight(l.height);
    // Help, Cancel and OK stacked down the button column, spaced evenly.
    QWidget* help = Control(998);
    if (!help)
        return;
    const int h = help->height();
    // A sixth of the free height goes between neighbouring buttons and the rest is split above and
    // below. Height 200 with buttons 20 high leaves 140: the gap is 23 and the tops are 47, 90 and
    // 133.
    const int free = l.height - 3 * h;
    const int gap = free / 6;
    int top = (free - 2 * gap) / 2;
    for (int32_t id : {998, 2, 1}) {
        if (QWidget* b = Control(id))
            b->move(help->x(), top);
        top += h + gap;
    }
}

void ObjectInfoDialog::Fill()
{
    // While this is set, the handlers of the controls and moveEvent do nothing, so that filling in
    // one object's values does not change the object.
    filling_ = true;
    changed_ = false;
    GeoObject* o = object_;
    const bool locus = IsLocusKind(o->kind);
    ShowItemIf(kSampleCount, locus);
    ShowItemIf(kSampleLabel, locus);
    if (locus)
        SetItemText(kSampleCount, IntToText(o->param1.number));
    const bool pointLocus = o->kind == okPointLocus;

    std::string text;
    // Fills name_ as well as the sentence; the title and the trace note below depend on it.
    FormatObjectExplanation(o, text, name_);
    setWindowTitle(FromGbk(name_ + baseTitle_));
    SetItemText(kSentence, text);
    FillPopup(parents_, true, kParentBase, 2239);
    FillPopup(children_, false, kChildBase, 2240);
    SetItemCheck(kHidden, o->hidden);
    SetItemCheck(kLabelShown, o->labelShown);

    bool showTrace = false, showRadios = pointLocus, showDelay = false;
    const bool undefined = !o->defined;
    int layout = 2;
    // A defined object of a compact kind needs nothing from the lower frame. An undefined one goes
    // on to the other branch, where it keeps layout 2.
    if (o->defined && UsesCompactLayout(o)) {
        layout = 0;
        showRadios = false;
    } else {
        switch (o->kind) {
        case okPoint: showTrace = showRadios = true; break;
        case okStraight:
        case okCircle:
        case okInterior: showTrace = true; break;
        case okButton:
        case okPicture: showDelay = true; break;
        case okCurveLocus: layout = 1; break;
        default: break;
        }
        // A trace check without style radios fits the middle layout, but the reason for an
        // undefined object needs the full one: a defined circle gets layout 1, an undefined circle
        // layout 2.
        if (showTrace && !showRadios && !undefined)
            layout = 1;
    }
    ShowItemIf(kReason, layout != 0 && undefined);
    ShowItemIf(kTrace, showTrace);
    ShowItemIf(kConnected, showRadios);
    ShowItemIf(kDisconnected, showRadios);
    for (int32_t id : {kDelayLabel, kDelay, kDelayUnit})
        ShowItemIf(id, showDelay);
    ShowItemIf(kTraceNote, false);
    if (showDelay)
        SetItemText(kDelay, IntToText(SeriesDelay(o)));
    if (showTrace) {
        SetItemCheck(kTrace, o->traced & 1);
        // The note is meant for an object whose trace was off when the dialog opened. For the
        // others its text is emptied, as it may still hold the previous object's.
        if (Saved(o) & snTraced) {
            SetItemText(kTraceNote, std::string());
        } else {
            // The parameters must be set before SubstituteParams puts the name into the string.
            SetMessageParams(name_);
            std::string note = ResString(2280);
            SubstituteParams(note);
            SetItemText(kTraceNote, note);
        }
        ShowItemIf(kTraceNote, (o->traced & 1) != 0);
    }
    if (pointLocus) {
        EnableItem(kConnected, true);
        EnableItem(kDisconnected, true);
        SetItemCheck(kConnected, AsLocus(o)->drawConnected);
        SetItemCheck(kDisconnected, !AsLocus(o)->drawConnected);
    } else if (showRadios) {
        // In traced, bit 0 is the trace and bit 1 the disconnected style: 1 checks the first
        // radio, 3 the second. With the trace off neither value matches, and both radios are
        // disabled.
        const bool on = o->traced & 1;
        EnableItem(kConnected, on);
        EnableItem(kDisconnected, on);
        SetItemCheck(kConnected, (o->traced & 3) == 1);
        SetItemCheck(kDisconnected, (o->traced & 3) == 3);
    }
    ApplyLayout(layout);
    ShowItemIf(kLabelShown, ShowsLabelCheck(o->kind));
    ShowItemIf(kHidden, o->kind != okCoordSystem);
    if (undefined)
        SetItemText(kReason, Reason());
    StartBlink();
    filling_ = false;
}

void ObjectInfoDialog::ToggleHidden()
{
    // The blinking is taken off before the object changes and put back after the repaint, so it
    // does not run across the change. The other toggles keep the same order.
    StopBlink();
    object_->hidden = object_->hidden ? 0 : 1;
    if (object_->hidden && CurrentDravel)
        CurrentDravel->anyHidden = 1;
    Repaint();
    StartBlink();
}

void ObjectInfoDialog::ToggleLabel()
{
    StopBlink();
    object_->labelShown = object_->labelShown ? 0 : 1;
    Repaint();
    StartBlink();
}

void ObjectInfoDialog::ToggleTrace()
{
    StopBlink();
    // Flips bit 0 alone, so the style survives switching off: 3 becomes 2, and the next click
    // makes it 3 again.
    object_->traced = static_cast<uint8_t>(object_->traced ^ 1);
    const bool on = object_->traced & 1;
    if ((InteractionModes & imTracesShown) && (Saved(object_) & snTraced))
        Repaint();
    ShowItemIf(kTraceNote, on && !(Saved(object_) & snTraced));
    if (object_->kind == okPoint) {
        EnableItem(kConnected, on);
        EnableItem(kDisconnected, on);
        SetItemCheck(kConnected, (object_->traced & 3) == 1);
        SetItemCheck(kDisconnected, (object_->traced & 3) == 3);
    }
    StartBlink();
}

void ObjectInfoDialog::ChooseTraceStyle(bool connected)
{
    // The style of a point locus lies in its own payload, not in traced; -1 leaves the sample
    // count as it is.
    if (object_->kind == okPointLocus) {
        ApplyLocusChange(-1, connected ? 1 : 0);
        return;
    }
    StopBlink();
    // Either choice also sets the trace bit and keeps the bits above the lowest two.
    object_->traced = static_cast<uint8_t>((object_->traced & ~3) | (connected ? 1 : 3));
    if ((InteractionModes & imTracesShown) && (Saved(object_) & snTraced))
        Repaint();
    StartBlink();
}

void ObjectInfoDialog::DelayChanged()
{
    if (filling_ || !HasSeriesDelay(object_))
        return;
    const std::string text = GetItemText(kDelay);
    // An emptied field keeps the old delay, so the user can erase a digit before typing the new
    // one.
    if (text.empty())
        return;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            // A character that is not a digit brings back the stored delay, selected for retyping.
            SetItemText(kDelay, IntToText(SeriesDelay(object_)));
            SelectAllItemText(kDelay);
            QApplication::beep();
            return;
        }
        value = value * 10 + (c - '0');
    }
    SeriesDelay(object_) = static_cast<int16_t>(value);
}

bool ObjectInfoDialog::ValidateSampleCount(int32_t& count)
{
    const std::string text = GetItemText(kSampleCount);
    int32_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            value = std::min(value * 10 + (c - '0'), 99999);
    // From six vertices on, twice the vertex count exceeds the usual minimum: a polygon with 8
    // needs 16 samples, while one with 5 stays at 10.
    int32_t minimum = kMinSamples;
    // A locus of a many-sided polygon needs two samples to a vertex.
    if (GeoObject* first = GetNthParent(object_, 1); first && first->kind == okInterior &&
                                                      first->construction == ckPolygonInterior &&
                                                      AsInterior(first)->vertexCount > 5)
        minimum = std::max<int32_t>(minimum, 2 * AsInterior(first)->vertexCount);
    if (value >= minimum && value <= kMaxSamples && !text.empty()) {
        count = value;
        return true;
    }
    QApplication::beep();
    // The field shows the limit that was missed, 1000 for 5000 or the minimum for 3, but the locus
    // is left unchanged until that number is accepted.
    SetItemText(kSampleCount, IntToText(value > kMaxSamples ? kMaxSamples : minimum));
    SelectAllItemText(kSampleCount);
    if (QWidget* w = Control(kSampleCount))
        w->setFocus();
    return false;
}

bool ObjectInfoDialog::ApplySampleCount()
{
    // True means the caller may go on, also when there was nothing to apply; false means the
    // number was refused and the dialog must stay on this object.
    if (!IsLocusKind(object_->kind))
        return true;
    const std::string text = GetItemText(kSampleCount);
    // An unchanged text is not validated, so an existing count outside the limits does not hold
    // the user up.
    if (text == IntToText(object_->param1.number))
        return true;
    int32_t count = 0;
    if (!ValidateSampleCount(count))
        return false;
    if (count != object_->param1.number)
        ApplyLocusChange(count, -1);
    return true;
}

void ObjectInfoDialog::ApplyLocusChange(int32_t count, int connected)
{
    GeoObject* locus = object_;
    // Remembered so that the blinking is resumed only if it was running.
    const bool blinking = InteractionModes & imBlinking;
    if (blinking)
        StopBlink();
    // A count of zero or less, or a negative connected, leaves that property alone, so one call
    // can change either.
    if (count > 0)
        ResizeLocusSamples(locus, count);
    if (connected >= 0 && locus->kind == okPointLocus) {
        AsLocus(locus)->drawConnected = static_cast<uint8_t>(connected);
        // The line weight goes with the style: thin for connected, dashed for crosses. Restore
        // resets the two together.
        locus->lineWeight = connected ? lwThin : lwDashed;
        changed_ = true;
    }
    if (locus->defined && !locus->hidden)
        Repaint();
    if (blinking)
        StartBlink();
}

void ObjectInfoDialog::PopupCommand(int id)
{
    if (id < kParentBase)
        return;
    // The sample field belongs to the present object, so its number is applied before object_
    // changes; a refused one cancels the move.
    if (IsLocusKind(object_->kind) && !ApplySampleCount())
        return;
    const bool parents = id < kChildBase;
    const size_t n = static_cast<size_t>(id - (parents ? kParentBase : kChildBase));
    const std::vector<GeoObject*> refs = References(parents ? object_->parentChain : object_->childChain);
    // An id past the end of the list is ignored, so refs is not read out of range.
    if (n >= refs.size())
        return;
    StopBlink();
    // object_ changes while nothing blinks; Fill then starts the new object blinking.
    object_ = refs[n];
    Fill();
}

void ObjectInfoDialog::PopupHovered(int id)
{
    // The object an item names blinks while the cursor is on the item.
    GeoObject* blink = object_;
    const bool parents = id >= kParentBase && id < kParentBase + 100;
    // Ids outside both ranges, such as the headings, make the dialog's own object blink again.
    if (parents || (id >= kChildBase && id < kChildBase + 100)) {
        const std::vector<GeoObject*> refs = References(parents ? object_->parentChain : object_->childChain);
        const size_t n = static_cast<size_t>(id - (parents ? kParentBase : kChildBase));
        if (n < refs.size())
            blink = refs[n];
    }
    StopBlink();
    BlinkObject(boAdd, blink);
}

void ObjectInfoDialog::moveEvent(QMoveEvent* event)
{
    TemplateDialog::moveEvent(event);
    // Restarts a blink that is running, but does not start one.
    if (!filling_ && (InteractionModes & imBlinking)) {
        StopBlink();
        StartBlink();
    }
}

void ObjectInfoDialog::Commit()
{
    std::vector<GeoObject*> hidden, shown;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        // Compared with the snapshot, so an object hidden and shown again in the same session
        // lands in neither list.
        const bool wasHidden = Saved(o) & snHidden;
        if (o->hidden && !wasHidden) {
            // A hidden object must not stay selected, whether or not undo is being recorded.
            if (IsSelected(o))
                RemoveFromSelection(o);
            hidden.push_back(o);
        } else if (!o->hidden && wasHidden) {
            shown.push_back(o);
        }
    }
    // Hiding and showing are separate undo actions, so each list that is not empty gets a record
    // of its own, sized to the list.
    for (auto [action, list] : {std::pair{uint8_t{uaHide}, &hidden}, std::pair{uint8_t{uaShow}, &shown}}) {
        if (list->empty() || !UndoRecording)
            continue;
        UndoRecord* r = NewUndoRecord(action, static_cast<int32_t>(list->size()));
        if (!r)
            continue;
        int16_t common = kNoCommonType;
        uint8_t plural = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            r->plain()[i] = (*list)[i];
            // Builds up the type the objects share and the plural flag, one object at a time,
            // starting from kNoCommonType.
            MergeCommonType((*list)[i], common, plural);
        }
        r->count = static_cast<int32_t>(list->size());
        r->commonType = common;
        r->plural = plural;
        PushUndoRecord(r);
    }
    if (changed_)
        SelectionChanged = 1;
}

void ObjectInfoDialog::Restore()
{
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        const uint16_t s = Saved(o);
        o->hidden = (s & snHidden) ? 1 : 0;
        o->labelShown = (s & snLabelShown) ? 1 : 0;
        if (o->kind == okPointLocus) {
            const uint8_t connected = (s & snSecond) ? 0 : 1;
            // The weight is touched only if the style really changed; otherwise Cancel would
            // replace the weight of a locus the user never altered.
            if (AsLocus(o)->drawConnected != connected) {
                AsLocus(o)->drawConnected = connected;
                o->lineWeight = connected ? lwThin : lwDashed;
            }
        } else {
            // Puts back the two trace bits and keeps the higher ones.
            o->traced = static_cast<uint8_t>((o->traced & ~3) | ((s & snTraced) ? 1 : 0) | ((s & snSecond) ? 2 : 0));
        }
        if (IsLocusKind(o->kind) && o->param1.number != o->param2.number && o->defined && !o->hidden)
            ResizeLocusSamples(o, o->param2.number);
        if (HasSeriesDelay(o))
            SeriesDelay(o) = static_cast<int16_t>((s >> kDelayShift) & kDelayMask);
    }
    Repaint();
}

void ObjectInfoDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        // A refused sample count keeps the dialog open, before anything is committed.
        if (IsLocusKind(object_->kind) && !ApplySampleCount())
            return;
        StopBlink();
        Commit();
    } else if (id == 2) {
        StopBlink();
        Restore();
    } else if (id != 998) {
        // Ids other than OK, Cancel and Help stop here; those three go on to the base class.
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

void ShowObjectInfo(GeoObject* object)
{
    // Commit and Restore walk CurrentDravel without a test of their own and rely on this one.
    if (!object || !CurrentDravel)
        return;
    auto t = LoadDialogResource(193);
    if (!t)
        return;
    // HiliteSelection is called before the marks are declared hidden and again after the flag is
    // cleared; the two calls belong together in this order.
    HiliteSelection();
    SelectionMarksHidden = 1;
    {
        // The inner block destroys the dialog, and with it the blinking, before the selection
        // marks return.
        ObjectInfoDialog dialog(TheFrame(), *t, object);
        ExecDialog(dialog);
    }
    SelectionMarksHidden = 0;
    HiliteSelection();
}

void InstallObjectInfo() { GetMouseToolHooks().showObjectInfo = ShowObjectInfo; }

} // namespace vistrel
