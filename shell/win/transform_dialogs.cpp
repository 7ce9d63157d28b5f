/*
 * Runs the Translate, Rotate and Dilate dialogs, which turn typed numbers or marked objects into a
 * kind code and into the global TransformVector, TransformAngle or DragDilationRatio. Each dialog
 * first finds out which marks of the current drawing are usable, and then shows the controls for
 * the kind that its radio buttons and boxes add up to. An object clicked in the drawing is marked
 * at once and the dialog switches over to it. CanClose works the kind out once more, reads the
 * fields and stores the result; by returning false it keeps the dialog open after a bad entry. The
 * last choices live in globals, so a later dialog starts from them.
 */
#include "shell/win/transform_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cmath>
#include <numbers>

#include "commands/marks.h"
#include "commands/transform_commands.h"
#include "geometry/find_construction.h"
#include "geometry/screen_geometry_hooks.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "platform/qt/qt_key_state.h"
#include "render/number_format.h"
#include "render/object_names.h"
#include "shell/win/edit_controls.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kTitles = 600;          // 600 + t - 1 and 600 + t
constexpr int32_t kByText = 611;
constexpr int32_t kByAngleText = 612;
constexpr int32_t kAboutCentreText = 613;
constexpr int32_t kMarkMeasureText = 614;
constexpr int32_t kMarkVectorText = 615;
constexpr int32_t kCentreWord = 616;
constexpr int32_t kMarkCentreText = 617;
constexpr int32_t kMarkRatioText = 619;
constexpr int32_t kRatioBar = 620;
constexpr int32_t kDistanceUnitNames = 1056;
constexpr int16_t kRatioOutOfRange = 55;
constexpr int16_t kRatioUndefined = 75;
constexpr float kLargestTypedDistance = 1500;   // pixels

// Needs a current drawing; RunDialog tests for one before it builds a dialog.
Dravel& D() { return *CurrentDravel; }
GeoObject* Mark(MarkSlot s) { return D().marks[s]; }
// A mark slot may still hold an object that has been deleted or has become undefined, so a filled
// slot alone does not make a mark available.
bool Usable(const GeoObject* o) { return o && o->defined && o->deletedTag == 0; }
bool IsMeasure(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }
bool IsSegment(const GeoObject* o) { return o && o->kind == okStraight && AsStraight(o)->straightKind == strSegment; }

std::string Name(GeoObject* o)
{
    std::string s;
    if (o)
        GetObjectName(o, s, false);
    return s;
}

// The length is bounded by the array's size, so a label that fills the array without an end
// character is still read correctly.
std::string Label(const GeoObject* o) { return o ? std::string(o->label.text, strnlen(o->label.text, sizeof o->label.text)) : std::string(); }

// The unit names must stand in the string table in the order of the distance unit codes.
std::string DistanceUnitName() { return ResString(kDistanceUnitNames + D().units.distanceUnit); }

std::string AngleUnitName()
{
    switch (D().units.angleUnit) {
    case 0: return ResString(1078);
    case 1: return ResString(1079);
    default: return ResString(1074);
    }
}

// The single selected object, which a transformation cannot take as its centre.
bool OnlySelected(const GeoObject* o) { return D().selection == o && o && !o->selNext; }

// A measurement's value in pixels (distances) or radians (angles); 0 when undefined.
double MeasureValue(const GeoObject* o, bool angle)
{
    double v = 0;
    if (!o || !o->defined || !geohooks::MeasuredValue(*o, v))
        return 0;
    // The value comes in the drawing's units, hence the conversion. Callers cannot tell an
    // undefined measurement from one that measures 0.
    return angle ? AngleFromUnits(D().units.angleUnit, v) : DistanceFromUnits(D().units.distanceUnit, v);
}

void ShowReal(QLineEdit* edit, double value, int decimals)
{
    if (edit)
        edit->setText(FromGbk(FormatReal(static_cast<int16_t>(decimals), static_cast<long double>(value))));
}

// A missing field counts as unreadable; value is to be used only when the answer is true.
bool ReadReal(const QLineEdit* edit, double& value) { return edit && GetItemReal(edit, value, DecimalSeparator); }

void SelectEdit(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
}

// The window of the current drawing: the transformation dialogs belong to it.
QWidget* DrawingWindow()
{
    // The pane is a child of the drawing window, so the window is one parent up. Without a pane
    // the dialog gets no parent.
    Dravel* d = CurrentDravel;
    QWidget* pane = d && d->paneHandle ? WidgetOf(d->paneHandle) : nullptr;
    return pane ? pane->parentWidget() : nullptr;
}

// The dialog keeps a reference to kind and writes it in CanClose, so kind must outlive the run.
// False means no drawing, no dialog resource, or a dialog not closed with OK.
template <class Dialog>
bool RunDialog(unsigned id, uint8_t& kind)
{
    if (!CurrentDravel)
        return false;
    auto t = LoadDialogResource(id);
    if (!t)
        return false;
    Dialog dialog(DrawingWindow(), *t, kind);
    return dialog.Run() == 1;
}

} // namespace

// Translate -------------------------------------------------------------------------

TranslateDialog::TranslateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind)
    : PickDialog(parent, t, 501), out_(kind)
{
    // The number fields take the place of the template's controls under the same ids; EditDistance
    // and EditAngle later fetch them by 111 and 121.
    first_ = new NumberEdit(this, 6, 1000.0f, DecimalSeparator);
    ReplaceControl(111, first_);
    second_ = new NumberEdit(this, 6, 1000.0f, DecimalSeparator);
    ReplaceControl(121, second_);
    firstName_ = InitPickDialogLabel(115, nullptr);
    secondName_ = InitPickDialogLabel(125, nullptr);
    PlaceBesideContent();
    // Form 0 means nothing has been set up yet. Form 1 is horizontal and vertical distance, 2 is
    // angle and distance, 3 is a marked vector. The start is form 2 at angle 0 with one unit of
    // length, or 100 when the unit is the pixel.
    if (TranslateForm == 0) {
        TranslateForm = 2;
        TranslateUseMarkedAngle = TranslateUseMarkedFirst = TranslateUseMarkedSecond = 0;
        TranslateSecondValue = D().units.distanceUnit == duPixels ? 100.0f : 1.0f;
        TranslateFirstValue = 0.0f;
    }
    GeoObject* a1 = Mark(msAngle1);
    // The first angle mark is either a measurement, which is enough by itself, or the first of
    // three points, and then the other two must be usable as well.
    angleAvailable_ = Usable(a1) && (a1->kind != okPoint || (Usable(Mark(msAngle2)) && Usable(Mark(msAngle3))));
    vectorAvailable_ = Usable(Mark(msVector1)) && Usable(Mark(msVector2));
    distanceAvailable_ = Usable(Mark(msDistance));
    // Choices kept from last time are dropped when their marks are gone, before the controls are
    // set, so no ticked box refers to a missing mark.
    if (!vectorAvailable_ && TranslateForm == 3)
        TranslateForm = 2;
    if (!angleAvailable_)
        TranslateUseMarkedAngle = 0;
    if (!distanceAvailable_)
        TranslateUseMarkedFirst = TranslateUseMarkedSecond = 0;
    form_ = TranslateForm;
    SetItemCheck(100 + form_, true);
    SetItemCheck(114, TranslateUseMarkedFirst);
    SetItemCheck(124, TranslateUseMarkedSecond);
    SetItemCheck(104, TranslateUseMarkedAngle);
    // Reads the kind back from the controls, so it has to follow the checks above and come before
    // Layout, which works from kind_.
    ComputeKind();
    const UnitSettings& u = D().units;
    // The first field holds an angle in form 2 and a distance otherwise, which decides the number
    // of decimals.
    ShowReal(first_, TranslateFirstValue, form_ == 2 ? u.anglePrecision : u.distancePrecision);
    ShowReal(second_, TranslateSecondValue, u.distancePrecision);
    EnableItem(103, vectorAvailable_);
    EnableItem(114, distanceAvailable_);
    EnableItem(124, distanceAvailable_);
    EnableItem(104, angleAvailable_);
    Layout();
    // Only the buttons numbered 100 to 199 change the layout. The clicked signal comes from the
    // user's clicks and not from setChecked, so the ticks that Layout sets do not call Relayout
    // again.
    for (const DialogControl& c : t.controls)
        if (c.id >= 100 && c.id <= 199)
            if (auto* b = qobject_cast<QAbstractButton*>(Control(c.id)))
                connect(b, &QAbstractButton::clicked, this, [this] { Relayout(); });
}

void TranslateDialog::Relayout()
{
    ComputeKind();
    Layout();
}

// The radio buttons 101 to 103 give the form. Box 104 asks for the marked angle, 114 for the
// marked distance in the first row and 124 for it in the second. Boxes that do not belong to the
// form are ignored here, and Layout then clears them.
void TranslateDialog::ComputeKind()
{
    if (GetItemCheck(101))
        form_ = 1;
    else if (GetItemCheck(102))
        form_ = 2;
    else if (GetItemCheck(103))
        form_ = 3;
    const bool b104 = GetItemCheck(104), b114 = GetItemCheck(114), b124 = GetItemCheck(124);
    const bool anglePoints = Mark(msAngle1) && Mark(msAngle1)->kind == okPoint;
    switch (form_) {
    case 3: {
        // What the first vector mark is decides how the pair is read: a point means two end
        // points, an angle measurement means angle and distance, and any other measurement means
        // horizontal and vertical distance.
        GeoObject* v1 = Mark(msVector1);
        if (v1 && v1->kind == okPoint)
            kind_ = ckTranslateByVector;
        else if (IsAngleMeasure(v1))
            kind_ = kTranslateMeasuredVectorPolar;
        else
            kind_ = ckTranslateMeasuredDxDy;
        break;
    }
    case 2:
        // For example, 104 ticked and 124 clear gives ckTranslateMarkedAngle when the angle is
        // marked by points and ckTranslateMeasuredAngle when it is a measurement; the distance is
        // typed in both.
        if (!b104)
            kind_ = b124 ? ckTranslateMeasuredDistance : ckTranslateFixedPolar;
        else if (!b124)
            kind_ = anglePoints ? ckTranslateMarkedAngle : ckTranslateMeasuredAngle;
        else
            kind_ = anglePoints ? ckTranslateMarkedAngleMeasuredDistance : ckTranslateMeasuredPolar;
        break;
    default:
        if (!b114)
            kind_ = b124 ? ckTranslateMeasuredDy : ckTranslateFixed;
        else
            kind_ = b124 ? ckTranslateMeasuredBoth : ckTranslateMeasuredDx;
        break;
    }
}

std::string TranslateDialog::MarkedAngleText() const
{
    GeoObject* a1 = Mark(msAngle1);
    if (IsMeasure(a1))
        return Name(a1);
    // Three marked points are shown by their labels with string 2484 between them, so points A, B
    // and C read as A, B, C with that separator.
    const std::string dash = ResString(2484);
    return Label(a1) + dash + Label(Mark(msAngle2)) + dash + Label(Mark(msAngle3));
}

double TranslateDialog::MarkedAngle() const
{
    GeoObject* a1 = Mark(msAngle1);
    if (IsMeasure(a1))
        return MeasureValue(a1, true);
    GeoObject* a2 = Mark(msAngle2);
    GeoObject* a3 = Mark(msAngle3);
    // In radians, and 0 when the marks are not three points or the points form no angle.
    double angle = 0;
    if (a1 && a2 && a3 && a1->kind == okPoint && a2->kind == okPoint && a3->kind == okPoint &&
        AngleBetweenVectors(AsPoint(a1)->position, AsPoint(a2)->position, AsPoint(a3)->position, angle))
        return angle;
    return 0;
}

// unitKind: 0 a distance, 1 an angle.
void TranslateDialog::ShowRow(int row, bool edit, int unitKind, GeoObject* object, const std::string& ownText)
{
    // Both rows number their controls alike: 111 or 121 is the field, 112 or 122 its unit, and 115
    // or 125 the object name shown in place of the two.
    const int32_t base = row == 1 ? 110 : 120;
    ShowItemIf(base + 1, edit);
    ShowItemIf(base + 2, edit);
    ShowItemIf(base + 5, !edit);
    if (edit) {
        SetItemText(base + 2, unitKind == 1 ? AngleUnitName() : DistanceUnitName());
        return;
    }
    ObjectNameLabel* label = row == 1 ? firstName_ : secondName_;
    label->SetOwnText(ownText);
    label->SetObject(object);
}

// Turns kind_ into the caption pair, the source of each row and the set of boxes on view, and then
// applies them. The starting values are those of two typed distances, so ckTranslateFixed changes
// nothing.
void TranslateDialog::Layout()
{
    enum Source { kEditDistance, kEditAngle, kDistanceMark, kVector1, kVector2, kAngleMark };
    int t = 7;
    Source rows[2] = {kEditDistance, kEditDistance};
    bool angleBoxes = false, noBoxes = false;
    switch (kind_) {
    case ckTranslateFixed: break;
    case ckTranslateMeasuredDx: rows[0] = kDistanceMark; break;
    case ckTranslateMeasuredDy: rows[1] = kDistanceMark; break;
    case ckTranslateMeasuredBoth: rows[0] = rows[1] = kDistanceMark; break;
    case ckTranslateByVector:
    case ckTranslateMeasuredDxDy:
    case kTranslateMeasuredVectorPolar:
        t = kind_ == ckTranslateByVector ? 5 : kind_ == ckTranslateMeasuredDxDy ? 1 : 3;
        rows[0] = kVector1;
        rows[1] = kVector2;
        noBoxes = true;
        break;
    case ckTranslateMeasuredAngle:
    case ckTranslateMarkedAngle:
        t = 9;
        rows[0] = kAngleMark;
        angleBoxes = true;
        break;
    case ckTranslateMeasuredPolar:
    case ckTranslateMarkedAngleMeasuredDistance:
        t = 9;
        rows[0] = kAngleMark;
        rows[1] = kDistanceMark;
        angleBoxes = true;
        break;
    case ckTranslateMeasuredDistance:
        t = 9;
        rows[0] = kEditAngle;
        rows[1] = kDistanceMark;
        angleBoxes = true;
        break;
    default:   // fixed polar
        t = 9;
        rows[0] = kEditAngle;
        angleBoxes = true;
        break;
    }
    // The two captions are neighbours in the string table: t = 7 takes strings 606 and 607, t = 9
    // takes 608 and 609.
    SetItemText(110, ResString(kTitles + t - 1));
    SetItemText(120, ResString(kTitles + t));
    // Box 104 goes with an angle in the first row and 114 with a distance there, so they are never
    // on view together. A marked vector shows none of the three.
    ShowItemIf(104, !noBoxes && angleBoxes);
    ShowItemIf(114, !noBoxes && !angleBoxes);
    ShowItemIf(124, !noBoxes);
    for (int row = 1; row <= 2; ++row) {
        switch (rows[row - 1]) {
        case kEditDistance: ShowRow(row, true, 0, nullptr, {}); break;
        case kEditAngle: ShowRow(row, true, 1, nullptr, {}); break;
        case kDistanceMark: ShowRow(row, false, 0, Mark(msDistance), {}); break;
        case kVector1: ShowRow(row, false, 0, Mark(msVector1), {}); break;
        case kVector2: ShowRow(row, false, 0, Mark(msVector2), {}); break;
        case kAngleMark: {
            GeoObject* a1 = Mark(msAngle1);
            ShowRow(row, false, 1, IsMeasure(a1) ? a1 : nullptr, MarkedAngleText());
            break;
        }
        }
    }
    // This range test depends on the numbering of the kinds: those between the two ends must be
    // just the ones with a marked angle. Check it when a kind is added.
    const bool ticked104 = kind_ >= ckTranslateMeasuredAngle && kind_ <= ckTranslateMarkedAngleMeasuredDistance;
    const bool ticked114 = kind_ == ckTranslateMeasuredDx || kind_ == ckTranslateMeasuredBoth;
    const bool ticked124 = kind_ == ckTranslateMeasuredPolar || kind_ == ckTranslateMarkedAngleMeasuredDistance ||
                           kind_ == ckTranslateMeasuredDistance || kind_ == ckTranslateMeasuredDy ||
                           kind_ == ckTranslateMeasuredBoth;
    // The ticks are set again from the kind, which clears those left over from another form: 114
    // ticked in form 1 goes off when form 2 is chosen.
    SetItemCheck(104, ticked104);
    SetItemCheck(114, ticked114);
    SetItemCheck(124, ticked124);
    SetItemCheck(100 + form_, true);
    // The focus goes to the first row that takes typing. The second row never holds an angle, so a
    // distance is all that is tested there.
    if (rows[0] == kEditDistance || rows[0] == kEditAngle)
        SelectEdit(first_);
    else if (rows[1] == kEditDistance)
        SelectEdit(second_);
}

bool TranslateDialog::AcceptsObject(GeoObject* obj, POINT)
{
    // The point waiting to start a vector is refused as its end, since the vector would have no
    // length.
    if (obj->kind == okPoint)
        return obj != pendingPoint_;
    return IsDistanceMeasure(obj) || IsAngleMeasure(obj);
}

void TranslateDialog::ShowPrompt(GeoObject* obj)
{
    if (IsMeasure(obj))
        ShowPickStatus(ResString(kMarkMeasureText) + Name(obj));
    else if (pendingPoint_)
        ShowPickStatus(ResString(kMarkVectorText) + Name(pendingPoint_) + ResString(kCentreWord) + Name(obj));
    else
        ShowPickStatus(ResString(kMarkVectorText) + Name(obj));
}

void TranslateDialog::ObjectClicked(GeoObject* obj, POINT p)
{
    // The base class handles the click first. A first point then only waits; a second one
    // completes the vector and waits in its turn, so clicking A, B and C marks A with B and then B
    // with C.
    PickDialog::ObjectClicked(obj, p);
    if (obj->kind == okPoint) {
        if (pendingPoint_) {
            // The chain runs as the selection does: the point clicked last first.
            obj->scratchNext = pendingPoint_;
            pendingPoint_->scratchNext = nullptr;
            VectorMarkMode = 2;
            MarkVector(obj);
            vectorAvailable_ = true;
            EnableItem(103, true);
            // The radio button must be checked before Relayout, because ComputeKind takes the form
            // from the buttons.
            CheckAndFocusItem(103);
            form_ = 3;
            Relayout();
        }
        pendingPoint_ = obj;
        return;
    }
    // A measurement is marked alone, so its link is cut; a link left from an earlier chain would
    // bring other objects along.
    obj->scratchNext = nullptr;
    if (IsDistanceMeasure(obj)) {
        MarkDistance(obj);
        TranslateUseMarkedFirst = 1;
        distanceAvailable_ = true;
        EnableItem(114, true);
        EnableItem(124, true);
        // In the angle form the distance belongs to the second row. From the other forms the
        // dialog goes to form 1 and uses the distance in the first row.
        if (form_ == 2) {
            CheckAndFocusItem(124);
        } else {
            CheckAndFocusItem(101);
            form_ = 1;
            CheckAndFocusItem(114);
        }
    } else if (IsAngleMeasure(obj)) {
        MarkAngle(obj);
        TranslateUseMarkedAngle = 1;
        angleAvailable_ = true;
        EnableItem(104, true);
        // A marked angle has a place only in form 2, so the dialog switches there from any other
        // form.
        SetItemCheck(102, true);
        form_ = 2;
        CheckAndFocusItem(104);
    }
    // A measurement gives up a vector begun with one point; the next point clicked starts a new
    // one.
    pendingPoint_ = nullptr;
    Relayout();
}

bool TranslateDialog::EditDistance(int32_t id, float& pixels)
{
    double v = 0;
    pixels = 0;
    if (!ReadReal(qobject_cast<QLineEdit*>(Control(id)), v))
        return false;
    const double px = DistanceFromUnits(D().units.distanceUnit, v);
    // The limit applies after conversion to pixels and to both signs: 1500 passes and 1500.5 does
    // not. Written as a negated test, it refuses a value that is not a number too.
    if (!(std::fabs(px) <= kLargestTypedDistance))
        return false;
    pixels = static_cast<float>(px);
    return true;
}

bool TranslateDialog::EditAngle(int32_t id, float& radians)
{
    double v = 0;
    radians = 0;
    if (!ReadReal(qobject_cast<QLineEdit*>(Control(id)), v))
        return false;
    // Angles have no limit here and are not reduced to one turn.
    radians = static_cast<float>(AngleFromUnits(D().units.angleUnit, v));
    return true;
}

void TranslateDialog::RefuseEdit(int32_t id, bool angle)
{
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    const UnitSettings& u = D().units;
    // Puts a starting value back in the refused field and selects it for retyping. In form 1 each
    // field returns to its own value; in form 2 the angle returns to the first value and the
    // distance to 0.
    if (angle) {
        ShowReal(edit, form_ == 2 ? TranslateFirstValue : 0.0f, u.anglePrecision);
    } else {
        float value = 0;
        if (form_ == 1)
            value = id == 111 ? TranslateFirstValue : TranslateSecondValue;
        ShowReal(edit, value, u.distancePrecision);
    }
    SelectEdit(edit);
    QApplication::beep();
}

bool TranslateDialog::CanClose()
{
    // Takes the kind from the controls as they stand at OK. The duplicate parameters start at 0
    // and are filled only by the cases that read a typed value.
    ComputeKind();
    DuplicateParameter = 0;
    DuplicateParameter2 = 0;
    // Angle and distance become components: half of pi with 100 gives about 0 across and 100 in
    // dy.
    auto polar = [](double a, double d) {
        TransformVector.dx = static_cast<float>(d * std::cos(a));
        TransformVector.dy = static_cast<float>(d * std::sin(a));
    };
    // Refuses a translation that moves nothing. Only the cases whose length is typed ask for this
    // test; a vector made from marked points or a measured distance may be zero.
    auto zeroVectorAt = [&](int32_t id) {
        if (TransformVector.dx != 0 || TransformVector.dy != 0)
            return false;
        SelectEdit(qobject_cast<QLineEdit*>(Control(id)));
        QApplication::beep();
        return true;
    };
    float a = 0, dx = 0, dy = 0, d = 0;
    switch (kind_) {
    case ckTranslateByVector: {
        GeoObject* v1 = Mark(msVector1);
        GeoObject* v2 = Mark(msVector2);
        if (!v1 || !v2 || v1->kind != okPoint || v2->kind != okPoint) {
            QApplication::beep();
            return false;
        }
        const RealPoint p1 = AsPoint(v1)->position, p2 = AsPoint(v2)->position;
        // dy runs opposite to the y of the positions: from (10, 50) to (40, 20) the vector is (30,
        // 30).
        TransformVector = {p2.x - p1.x, -(p2.y - p1.y)};
        break;
    }
    case ckTranslateFixed:
        if (!EditDistance(111, dx)) {
            RefuseEdit(111, false);
            return false;
        }
        if (!EditDistance(121, dy)) {
            RefuseEdit(121, false);
            return false;
        }
        TransformVector = {dx, dy};
        // The typed distances are stored in pixels, already converted from the drawing's units.
        DuplicateParameter = dx;
        DuplicateParameter2 = dy;
        if (zeroVectorAt(111))
            return false;
        break;
    case ckTranslateMeasuredAngle:
    case ckTranslateMarkedAngle:
        if (!EditDistance(121, d)) {
            RefuseEdit(121, false);
            return false;
        }
        DuplicateParameter = d;
        // The length is what was typed, so a zero vector is blamed on field 121.
        polar(MarkedAngle(), d);
        if (zeroVectorAt(121))
            return false;
        break;
    case ckTranslateMeasuredPolar:
    case ckTranslateMarkedAngleMeasuredDistance:
        // Nothing is typed in this case, so both duplicate parameters remain 0.
        polar(MarkedAngle(), MeasureValue(Mark(msDistance), false));
        break;
    case kTranslateMeasuredVectorPolar:
        polar(MeasureValue(Mark(msVector1), true), MeasureValue(Mark(msVector2), false));
        break;
    case ckTranslateMeasuredDistance:
        if (!EditAngle(111, a)) {
            RefuseEdit(111, true);
            return false;
        }
        // The one typed value is the angle, kept in radians.
        DuplicateParameter = a;
        polar(a, MeasureValue(Mark(msDistance), false));
        break;
    case ckTranslateMeasuredDx:
        if (!EditDistance(121, dy)) {
            RefuseEdit(121, false);
            return false;
        }
        TransformVector = {static_cast<float>(MeasureValue(Mark(msDistance), false)), dy};
        DuplicateParameter = dy;
        break;
    case ckTranslateMeasuredDy:
        if (!EditDistance(111, dx)) {
            RefuseEdit(111, false);
            return false;
        }
        TransformVector = {dx, static_cast<float>(MeasureValue(Mark(msDistance), false))};
        DuplicateParameter = dx;
        break;
    case ckTranslateMeasuredBoth:
        d = static_cast<float>(MeasureValue(Mark(msDistance), false));
        // One marked distance serves for both directions: 50 pixels give (50, 50).
        TransformVector = {d, d};
        break;
    case ckTranslateMeasuredDxDy:
        TransformVector = {static_cast<float>(MeasureValue(Mark(msVector1), false)),
                           static_cast<float>(MeasureValue(Mark(msVector2), false))};
        break;
    default:   // fixed polar
        if (!EditAngle(111, a)) {
            RefuseEdit(111, true);
            return false;
        }
        if (!EditDistance(121, d)) {
            RefuseEdit(121, false);
            return false;
        }
        polar(a, d);
        // The parameters hold the components and not the typed pair, so polar has to run first:
        // angle 0 and distance 80 give 80 and 0.
        DuplicateParameter = TransformVector.dx;
        DuplicateParameter2 = TransformVector.dy;
        if (zeroVectorAt(121))
            return false;
        break;
    }
    // Reached only when the entries were accepted; a refused entry leaves the remembered form and
    // the caller's kind alone.
    TranslateForm = form_;
    out_ = kind_;
    return true;
}

// Rotate ----------------------------------------------------------------------------

RotateDialog::RotateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind)
    : PickDialog(parent, t, 502), out_(kind)
{
    angle_ = new NumberEdit(this, 6, 1000.0f, DecimalSeparator);
    ReplaceControl(107, angle_);
    angleName_ = InitPickDialogLabel(108, nullptr);
    PlaceBesideContent();
    // The dialog starts from the last typed angle, which replaces whatever another rotation left
    // in TransformAngle.
    TransformAngle = LastRotationAngle;
    Availability();
    // A fixed angle last time stays fixed. Otherwise the marked angle is used again in whatever
    // shape it now has, measurement or points, and without a usable mark the dialog falls back to
    // the typed angle.
    if (RotationKind == 0 || RotationKind == ckRotateFixed)
        kind_ = ckRotateFixed;
    else if (measure_)
        kind_ = ckRotateByMeasure;
    else if (points_)
        kind_ = ckRotateByMarkedAngle;
    else
        kind_ = ckRotateFixed;
    RefreshAngleLabel();
    SetItemText(106, AngleUnitName());
    ShowAngle(TransformAngle);
    // Layout derives the kind from this box, so it must be set first.
    SetItemCheck(104, kind_ != ckRotateFixed);
    RefreshCentre();
    Layout();
    for (const DialogControl& c : t.controls)
        if (c.id >= 100 && c.id <= 199)
            if (auto* b = qobject_cast<QAbstractButton*>(Control(c.id)))
                connect(b, &QAbstractButton::clicked, this, [this] { Layout(); });
}

void RotateDialog::Availability()
{
    GeoObject* a1 = Mark(msAngle1);
    // The first mark cannot be a point and something else at once, so measure_ and points_ are
    // never both true.
    measure_ = Usable(a1) && a1->kind != okPoint;
    points_ = Usable(a1) && a1->kind == okPoint && Usable(Mark(msAngle2)) && Usable(Mark(msAngle3));
}

void RotateDialog::RefreshAngleLabel()
{
    GeoObject* a1 = Mark(msAngle1);
    if (measure_) {
        // A measurement is shown by name and tied to its object; three points are shown by their
        // labels, with no object to tie them to.
        angleName_->SetOwnText(ResString(kByText) + Name(a1));
        angleName_->SetObject(a1);
    } else {
        const std::string dash = ResString(2484);
        angleName_->SetOwnText(ResString(kByAngleText) + Label(a1) + dash + Label(Mark(msAngle2)) + dash +
                               Label(Mark(msAngle3)));
        angleName_->SetObject(nullptr);
    }
    // The box can be ticked only while there is a marked angle, which lets Layout treat a tick
    // without a measurement as three points.
    EnableItem(104, measure_ || points_);
}

void RotateDialog::RefreshCentre() { SetItemText(105, ResString(kAboutCentreText) + Name(Mark(msCentre))); }

void RotateDialog::ShowAngle(float radians)
{
    ShowReal(angle_, AngleToUnits(D().units.angleUnit, radians, true), D().units.anglePrecision);
    angle_->selectAll();
}

void RotateDialog::Layout()
{
    if (!GetItemCheck(104))
        kind_ = ckRotateFixed;
    else
        kind_ = measure_ ? ckRotateByMeasure : ckRotateByMarkedAngle;
    // The typed field with its unit and the name of the marked angle take turns: one is hidden
    // whenever the other shows.
    const bool fixed = kind_ == ckRotateFixed;
    ShowItemIf(107, fixed);
    ShowItemIf(101, fixed);
    ShowItemIf(106, fixed);
    ShowItemIf(108, !fixed);
    if (fixed)
        SelectEdit(angle_);
}

bool RotateDialog::AcceptsObject(GeoObject* obj, POINT)
{
    if (obj->kind == okPoint)
        return !OnlySelected(obj);
    return IsAngleMeasure(obj);
}

void RotateDialog::ShowPrompt(GeoObject* obj)
{
    ShowPickStatus(ResString(obj->kind == okPoint ? kMarkCentreText : kMarkMeasureText) + Name(obj));
}

void RotateDialog::ObjectClicked(GeoObject* obj, POINT p)
{
    PickDialog::ObjectClicked(obj, p);
    obj->scratchNext = nullptr;
    // A point becomes the centre and leaves the choice of angle as it was. An angle measurement
    // goes on below and replaces the marked angle.
    if (obj->kind == okPoint) {
        MarkCentre(obj);
        RefreshCentre();
        return;
    }
    MarkAngle(obj);
    // Shared with the Translate dialog, which will open with its marked angle box ticked when it
    // starts in the angle form.
    TranslateUseMarkedAngle = 1;
    // The flags are set by hand to match the new mark, and must go on excluding each other. The
    // label and the box follow from them.
    measure_ = true;
    points_ = false;
    RefreshAngleLabel();
    CheckAndFocusItem(104);
    Layout();
}

bool RotateDialog::CanClose()
{
    Layout();
    switch (kind_) {
    case ckRotateByMeasure: TransformAngle = static_cast<float>(MeasureValue(Mark(msAngle1), true)); break;
    case ckRotateByMarkedAngle: {
        GeoObject* a = Mark(msAngle1);
        GeoObject* v = Mark(msAngle2);
        GeoObject* c = Mark(msAngle3);
        double angle = 0;
        if (!(a && v && c && a->kind == okPoint && v->kind == okPoint && c->kind == okPoint &&
              AngleBetweenVectors(AsPoint(a)->position, AsPoint(v)->position, AsPoint(c)->position, angle)))
            angle = 0;
        TransformAngle = static_cast<float>(angle);
        break;
    }
    default: {
        double v = 0;
        bool ok = ReadReal(angle_, v) && v != 0;
        double r = 0;
        if (ok) {
            r = AngleFromUnits(D().units.angleUnit, v);
            const double turn = 2 * std::numbers::pi;
            // Whole turns are taken off, leaving at most half a turn either way: 450 degrees
            // becomes 90, 270 becomes -90, and 360 becomes 0, which the next test refuses.
            r -= turn * std::round(r / turn);
            ok = std::fabs(r) >= 1e-5;
        }
        if (!ok) {
            QApplication::beep();
            // The field goes back to the last accepted angle.
            ShowAngle(LastRotationAngle);
            SelectEdit(angle_);
            return false;
        }
        TransformAngle = static_cast<float>(r);
        // Only a typed angle is remembered for the next dialog; angles taken from marks are not.
        LastRotationAngle = TransformAngle;
        break;
    }
    }
    out_ = kind_;
    RotationKind = kind_;
    return true;
}

// Dilate ----------------------------------------------------------------------------

DilateDialog::DilateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind)
    : PickDialog(parent, t, 503), out_(kind)
{
    numerator_ = new NumberEdit(this, 6, 10.0f, DecimalSeparator);
    ReplaceControl(104, numerator_);
    denominator_ = new NumberEdit(this, 6, 10.0f, DecimalSeparator);
    ReplaceControl(105, denominator_);
    ratioName_ = InitPickDialogLabel(115, nullptr);
    // Noted before Layout changes the bar's width, so that each new width can be centred on the
    // same spot.
    if (QWidget* bar = Control(111))
        barCentre_ = bar->geometry().center().x();
    for (int32_t id : {108, 107})
        if (auto* l = qobject_cast<QLabel*>(Control(id)))
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    PlaceBesideContent();
    Availability();
    kind_ = DilationKind;
    // The last kind is kept only if it used a mark that is still usable. In other cases, a typed
    // ratio included, ChooseKind prefers a usable mark: with two segments marked, the dialog opens
    // on their ratio.
    if (kind_ == 0 || (kind_ == ckDilateByPointRatio && !points_) || (kind_ == ckDilateBySegmentRatio && !segments_) ||
        (kind_ == ckDilateByMeasure && !measure_) ||
        (kind_ != ckDilateByPointRatio && kind_ != ckDilateBySegmentRatio && kind_ != ckDilateByMeasure))
        kind_ = ChooseKind();
    ShowReal(numerator_, DilateNumerator, D().units.calcPrecision);
    ShowReal(denominator_, DilateDenominator, D().units.calcPrecision);
    // Box 113 stands for both segments and points, 114 for a measurement. Layout reads these
    // ticks, so they are set before it.
    SetItemCheck(113, kind_ == ckDilateByPointRatio || kind_ == ckDilateBySegmentRatio);
    SetItemCheck(114, kind_ == ckDilateByMeasure);
    RefreshCentre();
    Boxes();
    Layout();
    for (const DialogControl& c : t.controls)
        if (c.id >= 100 && c.id <= 199)
            if (auto* b = qobject_cast<QAbstractButton*>(Control(c.id)))
                connect(b, &QAbstractButton::clicked, this, [this] { Layout(); });
}

void DilateDialog::Availability()
{
    measure_ = segments_ = points_ = false;
    // The first ratio mark tells the sort: a measurement is enough alone, segments need a second
    // mark and points need two more. At most one flag ends up true.
    GeoObject* r1 = Mark(msRatio1);
    if (!Usable(r1))
        return;
    if (IsMeasure(r1))
        measure_ = true;
    else if (r1->kind == okStraight)
        segments_ = Usable(Mark(msRatio2));
    else if (r1->kind == okPoint)
        points_ = Usable(Mark(msRatio2)) && Usable(Mark(msRatio3));
}

uint8_t DilateDialog::ChooseKind() const
{
    // With at most one flag set, the order of these tests does not matter.
    if (segments_)
        return ckDilateBySegmentRatio;
    if (measure_)
        return ckDilateByMeasure;
    if (points_)
        return ckDilateByPointRatio;
    return ckDilateFixed;
}

void DilateDialog::Boxes()
{
    // The two boxes take turns: 114 shows for a measurement, otherwise 113 shows, disabled when
    // nothing is marked.
    EnableItem(113, points_ || segments_);
    EnableItem(114, measure_);
    ShowItemIf(113, !measure_);
    ShowItemIf(114, measure_);
}

void DilateDialog::RefreshCentre() { SetItemText(150, ResString(kAboutCentreText) + Name(Mark(msCentre))); }

void DilateDialog::Layout()
{
    // A tick counts only while its mark is there, so a box left ticked without a usable mark still
    // gives the typed ratio.
    if ((measure_ && GetItemCheck(114)) || ((segments_ || points_) && GetItemCheck(113)))
        kind_ = ChooseKind();
    else
        kind_ = ckDilateFixed;
    // The dialog has three faces: the typed fraction in 101 to 106, the name of a measurement in
    // 109 and 115, and a fraction of labels with 108 above the bar 111 and 107 below. Each branch
    // hides the controls of the other two.
    if (kind_ == ckDilateFixed) {
        for (int32_t id : {109, 108, 107, 115, 111})
            ShowItemIf(id, false);
        for (int32_t id = 101; id <= 106; ++id)
            ShowItemIf(id, true);
        SelectEdit(numerator_);
        return;
    }
    for (int32_t id = 102; id <= 106; ++id)
        ShowItemIf(id, false);
    if (kind_ == ckDilateByMeasure) {
        ShowItemIf(101, false);
        ShowItemIf(109, true);
        ShowItemIf(115, true);
        for (int32_t id : {108, 107, 111})
            ShowItemIf(id, false);
        ratioName_->SetObject(Mark(msRatio1));
        return;
    }
    ShowItemIf(115, false);
    ShowItemIf(109, false);
    for (int32_t id : {101, 108, 107})
        ShowItemIf(id, true);
    const bool segments = kind_ == ckDilateBySegmentRatio;
    // Segments show the second mark over the first. Points share their first mark: with marks A, B
    // and C the fraction reads AC over AB.
    const std::string top = segments ? Label(Mark(msRatio2)) : Label(Mark(msRatio1)) + Label(Mark(msRatio3));
    const std::string bottom = segments ? Label(Mark(msRatio1)) : Label(Mark(msRatio1)) + Label(Mark(msRatio2));
    SetItemText(108, top);
    SetItemText(107, bottom);
    QWidget* bar = Control(111);
    QWidget* topText = Control(108);
    if (bar && topText) {
        const QFontMetrics m(topText->font());
        const int wide = std::max(m.horizontalAdvance(FromGbk(top)), m.horizontalAdvance(FromGbk(bottom))) + 10;
        // The bar is as wide as the longer label plus 10, but no wider than the label control:
        // texts of 30 and 42 give 52, and around a centre at 100 the bar begins at 74.
        const int w = std::min(wide, topText->width());
        bar->setGeometry(barCentre_ - w / 2, bar->y(), w, bar->height());
        bar->show();
    }
}

bool DilateDialog::AcceptsObject(GeoObject* obj, POINT)
{
    if (obj->kind == okPoint)
        return !OnlySelected(obj);
    // Mark Ratio takes two segments; a line or ray has no length to compare.
    if (obj->kind == okStraight)
        return IsSegment(obj) && obj != pendingStraight_;
    return IsRatioMeasure(obj);
}

void DilateDialog::ShowPrompt(GeoObject* obj)
{
    if (IsMeasure(obj)) {
        ShowPickStatus(ResString(kMarkMeasureText) + Name(obj));
    } else if (obj->kind == okPoint) {
        ShowPickStatus(ResString(kMarkCentreText) + Name(obj));
    } else {
        std::string text = ResString(kMarkRatioText);
        // Once a first segment waits, the prompt shows the whole ratio that a click would mark.
        if (pendingStraight_)
            text += Name(pendingStraight_) + ResString(kRatioBar);
        ShowPickStatus(text + Name(obj));
    }
}

void DilateDialog::ObjectClicked(GeoObject* obj, POINT p)
{
    PickDialog::ObjectClicked(obj, p);
    if (obj->kind == okPoint) {
        obj->scratchNext = nullptr;
        MarkCentre(obj);
        RefreshCentre();
        // Marking a centre gives up a ratio begun with one segment.
        pendingStraight_ = nullptr;
        return;
    }
    int32_t box = 0;
    if (obj->kind == okStraight) {
        // The first segment only waits. The second is chained ahead of it for MarkRatio and then
        // waits itself, so clicking S1, S2 and S3 marks S1 with S2 and then S2 with S3.
        if (!pendingStraight_) {
            pendingStraight_ = obj;
            return;
        }
        obj->scratchNext = pendingStraight_;
        pendingStraight_->scratchNext = nullptr;
        MarkRatioOfPoints = 0;
        MarkRatio(obj);
        segments_ = true;
        measure_ = points_ = false;
        kind_ = ckDilateBySegmentRatio;
        box = 113;
        pendingStraight_ = obj;
    } else {
        obj->scratchNext = nullptr;
        // A single measurement is a ratio by itself. It replaces a marked pair and drops a waiting
        // segment.
        MarkRatio(obj);
        measure_ = true;
        segments_ = points_ = false;
        kind_ = ckDilateByMeasure;
        box = 114;
        pendingStraight_ = nullptr;
    }
    // Boxes shows and enables the right box before it is ticked and given the focus; Layout comes
    // last because it reads the tick.
    Boxes();
    CheckAndFocusItem(box);
    Layout();
}

bool DilateDialog::CanClose()
{
    Layout();
    bool ok = true;
    switch (kind_) {
    case ckDilateByPointRatio: {
        GeoObject* r1 = Mark(msRatio1);
        GeoObject* r2 = Mark(msRatio2);
        GeoObject* r3 = Mark(msRatio3);
        // All three marks are checked to be points before they are read as such. When they are
        // not, or the ratio cannot be formed, ok is false and the dialog stays open with a
        // message.
        if (r1 && r2 && r3 && r1->kind == okPoint && r2->kind == okPoint && r3->kind == okPoint)
            DragDilationRatio =
                GetSignedPointRatio(AsPoint(r1)->position, AsPoint(r2)->position, AsPoint(r3)->position, ok);
        else
            ok = false;
        break;
    }
    case ckDilateBySegmentRatio: {
        // The segments are passed in the order of the fraction on view, second mark and then
        // first.
        GeoObject* a = Mark(msRatio2);
        GeoObject* b = Mark(msRatio1);
        if (a && b && a->kind == okStraight && b->kind == okStraight)
            DragDilationRatio = GetLengthRatio(*AsStraight(a), *AsStraight(b), ok);
        else
            ok = false;
        break;
    }
    case ckDilateByMeasure: {
        double v = 0;
        GeoObject* m = Mark(msRatio1);
        // A measurement without a value gives the ratio 0 here and leaves ok true.
        DragDilationRatio = m && m->defined && geohooks::MeasuredValue(*m, v) ? static_cast<float>(v) : 0.0f;
        break;
    }
    default: {
        double n = 0, d = 0;
        // Each number may have either sign but a size from 0.1 to 10, so the denominator is never
        // 0 and the ratio's size lies between 0.01 and 100: -1 over 2 gives -0.5.
        const bool nOk = ReadReal(numerator_, n) && std::fabs(n) >= 0.1 && std::fabs(n) <= 10;
        const bool dOk = ReadReal(denominator_, d) && std::fabs(d) >= 0.1 && std::fabs(d) <= 10;
        if (!nOk || !dOk) {
            ShowErrorMessage(kRatioOutOfRange);
            // When both numbers are bad the numerator is selected first.
            SelectEdit(nOk ? denominator_ : numerator_);
            return false;
        }
        DragDilationRatio = static_cast<float>(n / d);
        if (DragDilationRatio == 1)
            QApplication::beep();   // accepted, though it changes nothing
        // Both numbers are kept for the next dialog only after both have passed.
        DilateNumerator = static_cast<float>(n);
        DilateDenominator = static_cast<float>(d);
        break;
    }
    }
    if (!ok) {
        ShowErrorMessage(kRatioUndefined);
        return false;
    }
    // Reached by each kind once its ratio is settled, so a refused dialog changes neither the
    // caller's kind nor the remembered one.
    out_ = kind_;
    DilationKind = kind_;
    return true;
}

bool RunTranslateDialog(uint8_t& kind) { return RunDialog<TranslateDialog>(150, kind); }
bool RunRotateDialog(uint8_t& kind) { return RunDialog<RotateDialog>(151, kind); }

bool RunDilateDialog(uint8_t& kind)
{
    ShiftDown = 0;
    return RunDialog<DilateDialog>(152, kind);
}

} // namespace vistrel

#include "commands/custom_transformations.h"
#include "shell/win/custom_transform_dialogs.h"

namespace vistrel {

// Connects the dialogs and the arrow key and pause routines to the transform commands, which reach
// them through these hook tables. It has to run before the first such command; the hooks are plain
// assignments, so running it again does no more.
void InstallTransformDialogs()
{
    TransformCommandHooks& h = GetTransformCommandHooks();
    h.runTranslateDialog = RunTranslateDialog;
    h.runRotateDialog = RunRotateDialog;
    h.runDilateDialog = RunDilateDialog;
    h.arrowKeys = QtArrowKeys;
    h.pauseDiscardingKeys = QtPauseDiscardingInput;
    CustomTransformHooks& c = GetCustomTransformHooks();
    c.runDefineDialog = RunDefineTransformationDialog;
    c.runDeleteDialog = RunDeleteTransformationDialog;
}

} // namespace vistrel
