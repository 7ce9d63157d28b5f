/*
 * Builds a measurement calculator over an expression object that decides which keys are allowed
 * next. Pad clicks, typed characters, popup menu choices and clicks on measurements in the drawing
 * all end as signed key codes entered into that expression, mostly through Command and Enter.
 * Refresh then rebuilds the displayed text, enables or disables the buttons and repaints the
 * expression box and the units line. The list of measurements is shared by the Values menu, the
 * Ctrl+digit keys and object clicks, and a measurement's index in it determines its menu ids.
 * CanClose turns the expression into a calculation object and keeps the dialog's place for the
 * next opening.
 */
#include "shell/win/calculator_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <cctype>

#include "commands/equation_components.h"
#include "commands/mouse_tools.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/qt/backing_image.h"
#include "platform/qt/qt_key_state.h"
#include "render/markup/expression_markup.h"
#include "render/markup/markup_layout.h"
#include "render/number_format.h"
#include "render/object_names.h"
#include "render/text_styles.h"
#include "shell/blink.h"
#include "shell/component_menu.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/measure_format_dialog.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

// Control ids of the dialog template. The pad itself takes 100 to 119, so the delete key is the
// last pad button, and control 1 is OK.
constexpr int32_t kExpressionBox = 121;
constexpr int32_t kUnitsLine = 124;
constexpr int32_t kValuesButton = 120;
constexpr int32_t kFunctionsButton = 125;
constexpr int32_t kUnitsButton = 126;
constexpr int32_t kMathRadio = 122;
constexpr int32_t kTextRadio = 123;
constexpr int32_t kEnterButton = 130;
constexpr int32_t kDeleteKey = 119;
constexpr int16_t kTooComplexMessage = 11;
// Command enters a menu id with its sign turned, so these are the codes of the two constants made
// positive: item 8 enters key -8.
constexpr int32_t kPiItem = 8;
constexpr int32_t kEItem = 27;
// Counted in bytes, so a two-byte character uses two of the sixteen.
constexpr size_t kTypeAheadMax = 16;
constexpr size_t kBoxTextLimit = 500;
// The limit also keeps the menu ids apart: value 0 has id 100 and value 99 has id 199, while the
// functions start at 200.
constexpr int kMaxValues = 100;   // the measurement keys -100..-199

// Both live outside the dialog object, so the place outlasts it. KeptPlace means something only
// while PlaceKept is true.
bool PlaceKept = false;
QPoint KeptPlace;

const ColourRef kBoxColour = Rgb(255, 255, 128);
const ColourRef kUnitsColour = Rgb(192, 192, 192);
const ColourRef kUnitsInk = Rgb(96, 96, 96);

bool IsMeasure(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }
// IsMeasure must come first: it rejects null and other kinds of object before AsMeasurement reads
// the form.
bool HasComponents(const GeoObject* m) { return IsMeasure(m) && AsMeasurement(m)->form != 0; }

// The key a pad button enters.
int16_t KeyOfButton(int32_t id)
{
    // Digit codes run downwards from kcDigit0, so button 107 enters kcDigit0 - 7.
    if (id >= 100 && id <= 109)
        return static_cast<int16_t>(kcDigit0 - (id - 100));
    switch (id) {
    case 110: return kcAdd;
    case 111: return kcSubtract;
    case 112: return kcMultiply;
    case 113: return kcDivide;
    case 114: return kcOpenBracket;
    case 115: return kcCloseBracket;
    case 116: return kcPower;
    case 117: return kcNegate;
    case 118: return kcDecimalPoint;
    case 119: return kcDelete;
    default: return 0;
    }
}

// The pad button of a typed character, 0 for none.
int32_t ButtonOfChar(char c)
{
    // '7' gives 107. The decimal separator is not handled here because it is a variable; CharTyped
    // compares it itself. Since 0 is no pad button, callers can use the result directly as a
    // condition.
    if (c >= '0' && c <= '9')
        return 100 + (c - '0');
    switch (c) {
    case '+': return 110;
    case '-': return 111;
    case '*': return 112;
    case '/': return 113;
    case '(': return 114;
    case ')': return 115;
    case '^': return 116;
    default: return 0;
    }
}

// Whether text begins with prefix, Latin letters without case; the prefix
// must end on a character of the text, so half a two-byte character never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Steps by whole characters. A text shorter than the prefix stops with end too small, and a
    // prefix that cuts a two-byte character is overshot: a one-byte prefix against such a
    // character gives 2, not 1. Both fail the comparison that follows.
    size_t end = 0;
    while (end < prefix.size() && end < text.size())
        end += GbkCharLength(text, end);
    if (end != prefix.size())
        return false;
    return StringsEqual(std::string(text.substr(0, end)).c_str(), std::string(prefix).c_str(), false);
}

// The commands of a menu and of its submenus that type-ahead can choose.
void CollectChoices(const Menu& menu, std::vector<const MenuItem*>& out)
{
    for (const MenuItem& item : menu.items) {
        // This also drops the greyed caption at the top of each popup menu, so typing a menu's
        // title never chooses anything.
        if (item.IsSeparator() || !item.IsEnabled())
            continue;
        // A submenu contributes its items but not its own title, so a measurement with components
        // is offered only through those components.
        if (item.popup)
            CollectChoices(*item.popup, out);
        else if (item.id != 0)
            out.push_back(&item);
    }
}

// A key of the pad: a raised face with its caption, pressed in while held,
// its caption greyed while it cannot be pressed.
class CalcKeyButton : public QAbstractButton {
public:
    CalcKeyButton(QWidget* parent, const QString& caption, const QFont& font) : QAbstractButton(parent)
    {
        setText(caption);
        setFont(font);
        // Tab can reach a key but a mouse click does not move the focus to it, so clicking the pad
        // leaves the focus where EnableKeys put it.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
        // rectangle is shrunk to keep the right and bottom edges inside the widget.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        const bool down = isDown();
        p.fillRect(r, QColor(208, 208, 208));
        p.setPen(Qt::black);
        p.drawRect(r);
        const QRect face = r.adjusted(1, 1, 0, 0);
        // The upper and left edges are light and the lower and right edges dark; while the key is
        // held the upper pair turns dark and the lower pair takes the face colour, which makes it
        // look sunken.
        p.setPen(down ? QColor(128, 128, 128) : Qt::white);
        p.drawLine(face.topLeft(), face.topRight() - QPoint(1, 0));
        p.drawLine(face.topLeft(), face.bottomLeft() - QPoint(0, 1));
        p.setPen(down ? QColor(208, 208, 208) : QColor(128, 128, 128));
        p.drawLine(face.bottomLeft() + QPoint(1, -1), face.bottomRight() - QPoint(1, 1));
        p.drawLine(face.topRight() + QPoint(-1, 1), face.bottomRight() - QPoint(1, 1));
        QRect text = face;
        if (down)
            text.translate(1, 1);
        p.setFont(font());
        if (isEnabled()) {
            p.setPen(Qt::black);
        } else {
            // The white copy one pixel down and right lies under the grey caption, which gives the
            // engraved look of a disabled key. It must be drawn first.
            p.setPen(Qt::white);
            p.drawText(text.translated(1, 1), Qt::AlignCenter, this->text());
            p.setPen(QColor(128, 128, 128));
        }
        p.drawText(text, Qt::AlignCenter, this->text());
        if (hasFocus()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(face.adjusted(2, 2, -3, -3));
        }
    }
};

// Gives the widget that holds the current drawing's pane, or null when there is no drawing or it
// has no pane. The result becomes the dialog's parent.
QWidget* DrawingWindow()
{
    Dravel* d = CurrentDravel;
    QWidget* pane = d && d->paneHandle ? WidgetOf(d->paneHandle) : nullptr;
    return pane ? pane->parentWidget() : nullptr;
}

} // namespace

bool CalculatorDialog::PlaceRemembered() { return PlaceKept; }
QPoint CalculatorDialog::RememberedPlace() { return KeptPlace; }
void CalculatorDialog::ForgetPlace() { PlaceKept = false; }

// Returned by reference so that a caller can install a function. While one is set, ObjectClicked
// uses it in place of the real popup menu; it must return the chosen item's id, or 0 for no
// choice.
std::function<int(const Menu&, const QPoint&)>& CalculatorDialog::ComponentMenuRunner()
{
    static std::function<int(const Menu&, const QPoint&)> runner;
    return runner;
}

CalculatorDialog::CalculatorDialog(QWidget* parent, const DialogTemplate& t) : PickDialog(parent, t, 615)
{
    // The program's Num Lock is turned on for as long as the dialog exists, because HandleKey
    // reads the keypad as digits only then. The destructor puts the saved state back.
    savedNumLock_ = QtNumLockOn();
    SetQtNumLock(true);
    mathFormat_ = Prefs.mathematicalFormat != 0;

    // The selected measurements, in the order they were selected.
    std::vector<GeoObject*> selected;
    for (GeoObject* o = CurrentDravel ? CurrentDravel->selection : nullptr; o; o = o->selNext)
        if (IsMeasure(o))
            selected.push_back(o);
    // The selection chain is walked backwards to get the order of selecting. When more than a
    // hundred measurements are selected, the ones selected last are left out.
    for (auto it = selected.rbegin(); it != selected.rend() && static_cast<int>(expression_.Values().size()) < kMaxValues;
         ++it)
        expression_.AddValue(*it);

    // The key pad: its captions in the fonts of their signs.
    const QFont base = font();
    const int unitHeight = Units().height;
    for (int32_t id = 100; id <= 119; ++id) {
        const DialogControl* c = t.Find(id);
        if (!c)
            continue;
        QFont f = base;
        if (id == 112) {
            f = QFont(QStringLiteral("Times New Roman"));
            // Sizes follow the dialog unit height but never fall below 8 pixels. With a unit
            // height of 16 the multiply sign gets 24 pixels, the plus and minus signs 22 and the
            // power sign 24.
            f.setPixelSize(std::max(8, unitHeight * 3 / 2));
        } else if (id == 110 || id == 111 || id == 116) {
            f = QFont(QStringLiteral("Arial"));
            f.setPixelSize(std::max(8, unitHeight * (id == 116 ? 12 : 11) / 8));
        }
        auto* key = new CalcKeyButton(this, FromGbk(c->text), f);
        ReplaceControl(id, key);
        // The source is passed along because pad ids 100 to 119 are also ids of the first twenty
        // values in the Values menu.
        connect(key, &QAbstractButton::clicked, this, [this, id] { Command(id, CommandSource::Button); });
    }
    box_ = new DrawnBox(this, [this](DeviceContext& dc, int w, int h) { PaintExpression(dc, w, h); });
    ReplaceControl(kExpressionBox, box_);
    unitsLine_ = new DrawnBox(this, [this](DeviceContext& dc, int w, int h) { PaintUnits(dc, w, h); });
    ReplaceControl(kUnitsLine, unitsLine_);

    // The three pointers are tested for null wherever they are used, so a popup that could not be
    // attached leaves the rest of the dialog working.
    values_ = PopupButton::Attach(*this, kValuesButton);
    functions_ = PopupButton::Attach(*this, kFunctionsButton);
    units_ = PopupButton::Attach(*this, kUnitsButton);
    for (PopupButton* b : {values_, functions_, units_}) {
        if (!b)
            continue;
        connect(b, &PopupButton::commandChosen, this, [this](int id) { Command(id, CommandSource::Menu); });
        connect(b, &PopupButton::itemPointed, this, [this](int id) { ItemPointed(id); });
    }
    FillValuesMenu();
    FillFunctionsMenu();
    FillUnitsMenu();

    // The initial state is set before the signals are connected, so it does not run the handler
    // while the constructor is still at work.
    SetItemCheck(mathFormat_ ? kMathRadio : kTextRadio, true);
    for (int32_t id : {kMathRadio, kTextRadio})
        if (auto* r = qobject_cast<QRadioButton*>(Control(id)))
            connect(r, &QRadioButton::toggled, this, [this] {
                // Changing the choice toggles both radio buttons and so can run this twice.
                // Reading the state afresh, not taking it from the signal, makes the last run
                // leave the right format.
                mathFormat_ = GetItemCheck(kMathRadio);
                Refresh();
            });
    if (PlaceKept) {
        if (auto* ok = qobject_cast<QAbstractButton*>(Control(1)))
            TabReleaseButton::Attach(ok);
        move(KeptPlace);
    } else {
        PlaceBesideContent();
    }
    // Must come last: it enables the buttons and repaints the boxes created above, and fills the
    // text they paint.
    Refresh();
}

// Undoes what lasts beyond the dialog: the Num Lock state, any blinking started by ItemPointed and
// the mode flag set in showEvent.
CalculatorDialog::~CalculatorDialog()
{
    SetQtNumLock(savedNumLock_);
    BlinkObject(boRemove, nullptr);
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imCalculatorOpen);
}

void CalculatorDialog::showEvent(QShowEvent* event)
{
    // Set once the modes outside the dialog's keep mask have ended.
    InteractionModes |= imCalculatorOpen;
    PickDialog::showEvent(event);
}

// Rebuilds the whole menu, so it can be called again when ObjectClicked adds a value. The third
// value (i = 2) gets id 102 if it is plain; with components it becomes a submenu numbered from
// 500, and Command turns 503 back into value 2, component 3.
void CalculatorDialog::FillValuesMenu()
{
    if (!values_)
        return;
    values_->ResetMenu();
    values_->AddItem(GetItemText(kValuesButton), 0, mfGrayed);
    values_->AddItem({}, 0, mfSeparator);
    const auto& list = expression_.Values();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string text = expression_.ValueMenuText(static_cast<int>(i));
        if (HasComponents(list[i]))
            values_->AddSubmenu(BuildComponentMenu(list[i], static_cast<int32_t>(300 + 100 * i)), text, -1,
                                static_cast<int32_t>(300 + 100 * i));
        else
            values_->AddItem(text, static_cast<int32_t>(100 + i));
    }
    // Without values the separator under the caption is enough; a second one would stand directly
    // beneath it.
    if (!list.empty())
        values_->AddItem({}, 0, mfSeparator);
    std::string pi, e;
    CalcKeyName(kcPi, pi, 1);
    CalcKeyName(kcE, e, 1);
    values_->AddItem(pi, kPiItem);
    values_->AddItem(e, kEItem);
}

void CalculatorDialog::FillFunctionsMenu()
{
    if (!functions_)
        return;
    functions_->ResetMenu();
    functions_->AddItem(GetItemText(kFunctionsButton), 0, mfGrayed);
    functions_->AddItem({}, 0, mfSeparator);
    // The resource string lays out the menu: a letter names a function by its distance from 'A', a
    // star makes a separator and other characters are skipped. 'C' gives function 2, with caption
    // 2322 and item id 202.
    for (char letter : ResString(2334)) {
        if (letter == '*') {
            functions_->AddItem({}, 0, mfSeparator);
        } else if (letter >= 'A' && letter < 'A' + kCalcFunctionCount) {
            const int f = letter - 'A';
            functions_->AddItem(ResString(2320 + f), 200 + f);
        }
    }
}

void CalculatorDialog::FillUnitsMenu()
{
    if (!units_)
        return;
    const UnitSettings u = CurrentDravel ? CurrentDravel->units : UnitSettings{};
    units_->ResetMenu();
    units_->AddItem(GetItemText(kUnitsButton), 0, mfGrayed);
    units_->AddItem({}, 0, mfSeparator);
    // Key codes are negative, so the id is the code with its sign turned; Command turns it back.
    // The caption is that of the unit the drawing currently uses.
    units_->AddItem(ResString(1081 + u.angleUnit), -kcAngleUnit);
    units_->AddItem(ResString(1065 + u.distanceUnit), -kcDistanceUnit);
}

// Only an expression that has grown too complex gets a message; other refusals are silent. The
// refresh follows in either case, so display and buttons match the expression.
void CalculatorDialog::Enter(int16_t key)
{
    if (expression_.Enter(key) == CalcEntry::TooComplex)
        ShowErrorMessage(kTooComplexMessage);
    Refresh();
}

// The source settles what an id means: 105 from a button is the digit 5, while 105 from a menu is
// the sixth value. Any command also ends the type-ahead in progress, so the next typed letter
// starts a new word.
void CalculatorDialog::Command(int32_t id, CommandSource from)
{
    typeAhead_.clear();
    if (from == CommandSource::Button) {
        // A key typed or clicked while its button is disabled does nothing.
        if (id >= 100 && id <= 119 && dynamic_cast<CalcKeyButton*>(Control(id)) && Control(id)->isEnabled())
            Enter(KeyOfButton(id));
        return;
    }
    // A menu item: the Values items share the ids 100.. with the pad.
    if (id >= 300) {
        // Reverses the numbering of FillValuesMenu: 503 / 100 - 3 is value 2, and 503 % 100 is
        // component 3.
        const int index = id / 100 - 3;
        if (index >= static_cast<int>(expression_.Values().size()))
            return;
        // The component key goes in before its measurement, and the measurement follows only if
        // the component was accepted. Otherwise a refused component would still enter the bare
        // measurement.
        const CalcEntry e = expression_.Enter(static_cast<int16_t>(kcComponent - id % 100));
        if (e == CalcEntry::Entered)
            expression_.Enter(static_cast<int16_t>(kcMeasure - (index + 1)));
        else if (e == CalcEntry::TooComplex)
            ShowErrorMessage(kTooComplexMessage);
        Refresh();
        return;
    }
    // Ids outside these ranges are dropped, including the 0 of captions and separators and the
    // number of a value that is not in the list.
    const bool known = (id >= 100 && id < 100 + static_cast<int>(expression_.Values().size())) || id == kPiItem ||
                       id == kEItem || (id >= 200 && id < 200 + kCalcFunctionCount) || id == -kcAngleUnit ||
                       id == -kcDistanceUnit;
    if (known)
        Enter(static_cast<int16_t>(-id));
}

// Here n counts from 1, as on the keyboard, whereas indexes into the value list start at 0. This
// path bypasses Command, so it clears the type-ahead and refreshes by itself.
void CalculatorDialog::HotkeyMeasure(int n)
{
    typeAhead_.clear();
    if (expression_.EnterMeasure(n) == CalcEntry::TooComplex)
        ShowErrorMessage(kTooComplexMessage);
    Refresh();
}

void CalculatorDialog::CharTyped(const std::string& gbk)
{
    for (size_t i = 0; i < gbk.size();) {
        // A two-byte character only ever goes to type-ahead: its trail byte
        // may look like a key ("^", a letter).
        const size_t n = GbkCharLength(gbk, i);
        const char c = gbk[i];
        if (n > 1) {
            TypeAheadChar(gbk.substr(i, n));
        } else if (c == '\b') {
            // Characters that stand for a pad key go through Command as button presses, so typing
            // obeys the same enabled states as clicking. A digit typed while digits are disabled
            // is dropped and does not reach type-ahead.
            Command(kDeleteKey, CommandSource::Button);
        } else if (int32_t button = ButtonOfChar(c)) {
            Command(button, CommandSource::Button);
        } else if (c == DecimalSeparator) {
            Command(118, CommandSource::Button);
        } else if (c == '"' && (expression_.Allowed() & caUnit) && CurrentDravel &&
                   CurrentDravel->units.distanceUnit == duInches) {
            Command(-kcDistanceUnit, CommandSource::Menu);
        } else {
            TypeAheadChar(std::string(1, c));
        }
        i += n;
    }
}

// Collects letters until they single out one menu item. If the choices were Sin and Sqrt, "s"
// would match both and wait, "si" would enter Sin, and "sx" would beep and start over. Characters
// beyond the length limit are ignored and the collected text stays.
void CalculatorDialog::TypeAheadChar(const std::string& c)
{
    if (typeAhead_.size() + c.size() > kTypeAheadMax)
        return;
    typeAhead_ += c;
    std::vector<const MenuItem*> choices;
    // Only items that the expression can take now are searched, so a letter that is ambiguous over
    // all the menus may be unique here.
    if (expression_.Allowed() & caOperand) {
        if (functions_)
            CollectChoices(functions_->PopupMenu(), choices);
        if (values_)
            CollectChoices(values_->PopupMenu(), choices);
    }
    if ((expression_.Allowed() & caUnit) && units_)
        CollectChoices(units_->PopupMenu(), choices);
    int32_t only = 0;
    int matches = 0;
    for (const MenuItem* item : choices) {
        // A complete match wins at once, even if longer items begin the same way; without this an
        // item whose text begins another could not be typed. Functions are searched before values,
        // so a function wins when both have the same text.
        if (StringsEqual(item->text.c_str(), typeAhead_.c_str(), false)) {
            Command(item->id, CommandSource::Menu);
            return;
        }
        if (StartsWithNoCase(item->text, typeAhead_)) {
            ++matches;
            only = item->id;
        }
    }
    if (matches == 0) {
        services::Beep();
        typeAhead_.clear();
    } else if (matches == 1) {
        Command(only, CommandSource::Menu);
    }
}

// Shows in the drawing what the pointed menu item refers to. The previous blinking is ended first,
// so items that are not values, such as functions, leave nothing blinking. Both numberings are
// understood: 102 and 503 each give the third value.
void CalculatorDialog::ItemPointed(int id)
{
    BlinkObject(boRemove, nullptr);
    int index = -1;
    if (id >= 300)
        index = id / 100 - 3;
    else if (id >= 100 && id < 200)
        index = id - 100;
    if (index < 0 || index >= static_cast<int>(expression_.Values().size()))
        return;
    GeoObject* m = expression_.Values()[static_cast<size_t>(index)];
    BlinkObject(boAdd, m);
    // The parents of a plain measurement blink with it to show what was measured. Calculations and
    // measurements with more than two parents blink alone, and a coordinate system is left out.
    if (IsCalculation(m) || ParentCount(m) > 2)
        return;
    for (int i = 1; i <= ParentCount(m); ++i)
        if (GeoObject* p = GetNthParent(m, i); p && p->kind != okCoordSystem)
            BlinkObject(boAdd, p);
}

// Takes all the states from one snapshot of the expression. Pad keys, popups and OK are therefore
// enabled by what the expression can accept next, which is also what Command relies on for typed
// keys.
void CalculatorDialog::EnableKeys()
{
    const CalcKeyStates s = expression_.KeyStates();
    for (int32_t id = 100; id <= 109; ++id)
        EnableItem(id, s.digits);
    EnableItem(118, s.point);
    for (int32_t id : {110, 111, 112, 113})
        EnableItem(id, s.operators);
    EnableItem(116, s.power);
    EnableItem(114, s.open);
    EnableItem(kFunctionsButton, s.functions);
    EnableItem(115, s.close);
    EnableItem(117, s.negate);
    EnableItem(kValuesButton, s.values);
    EnableItem(kUnitsButton, s.units);
    EnableItem(kDeleteKey, s.erase);
    EnableItem(1, s.ok);
    // Once the expression is complete the focus moves to OK, so Space, which HandleKey leaves to
    // the focused widget, presses it.
    if (s.ok)
        if (QWidget* ok = Control(1))
            ok->setFocus();
}

// Must follow each change of the expression or of the format, since the paint functions use the
// text and open key stored here and do not rebuild the expression text.
void CalculatorDialog::Refresh()
{
    if (mathFormat_) {
        expressionText_ = expression_.MarkupText(openKey_);
    } else {
        // Zero means no open bracket to prompt for; it makes the units line show units instead of
        // the exit prompt in plain text format.
        openKey_ = 0;
        expressionText_ = expression_.PlainText(kBoxTextLimit);
    }
    EnableKeys();
    if (box_)
        box_->update();
    if (unitsLine_)
        unitsLine_->update();
}

LogFont CalculatorDialog::BoxFont(int16_t extraBits) const
{
    TextStyle style = Prefs.largePresentationText ? Prefs.largeStyle : Prefs.defaultStyle;
    // The user's own bold and italic are removed before the extra bits are added, so in the units
    // line these styles mark only the parts that ask for them.
    style.styleBits = static_cast<int16_t>((style.styleBits & ~(tsBold | tsItalic)) | extraBits);
    return StyleToLogFont(style);
}

void CalculatorDialog::PaintExpression(DeviceContext& dc, int width, int height)
{
    const DevRect r{0, 0, width, height};
    dc.FillRect(r, Brush::Solid(kBoxColour));
    dc.SelectFont(BoxFont());
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColour(kBlack);
    if (mathFormat_) {
        DrawMarkupCentred(dc, expressionText_, r);
    } else {
        DevRect text{2, 2, width - 2, height - 2};
        // Without the no-prefix flag an ampersand in the expression would be taken as an underline
        // mark and not shown.
        dc.DrawText(expressionText_, text, DrawTextFlag::kWordBreak | DrawTextFlag::kNoPrefix);
    }
}

// Gives the units line as one string: the bracket prompt while a bracket is open in mathematical
// format, nothing while the expression is incomplete, otherwise the label with the unit, the
// no-unit text or the inconsistent-units text. PaintUnits makes the same choices in separate
// fonts, so the two must be changed together.
std::string CalculatorDialog::UnitsText() const
{
    if (mathFormat_ && openKey_ != 0) {
        std::string prompt;
        FormatBracketExitPrompt(openKey_, prompt);
        return prompt;
    }
    bool consistent = true;
    UnitDimension dim;
    if (!expression_.Complete() || !expression_.Units(consistent, dim))
        return {};
    std::string text = ResString(300);
    if (!consistent) {
        text += ResString(302);
    } else if (dim.lengthPower != 0 || dim.anglePower != 0) {
        std::string unit;
        bool shortAngle = false;
        FormatMeasureUnits(dim, unit, 64, false, shortAngle, false);
        text += unit;
    } else {
        text += ResString(301);
    }
    return text;
}

void CalculatorDialog::PaintUnits(DeviceContext& dc, int width, int height)
{
    const DevRect r{0, 0, width, height};
    // Filled before the early return below, so the old units disappear when the expression becomes
    // incomplete.
    dc.FillRect(r, Brush::Solid(kUnitsColour));
    dc.SetBkMode(BkMode::Transparent);
    // Pieces of one line, each in its own font, centred together.
    std::vector<std::pair<std::string, LogFont>> pieces;
    if (mathFormat_ && openKey_ != 0) {
        pieces.emplace_back(UnitsText(), BoxFont(tsBold));
        dc.SetTextColour(kBlack);
    } else {
        bool consistent = true;
        UnitDimension dim;
        if (!expression_.Complete() || !expression_.Units(consistent, dim))
            return;
        dc.SetTextColour(kUnitsInk);
        pieces.emplace_back(ResString(300), BoxFont(tsBold));
        if (!consistent) {
            pieces.emplace_back(ResString(302), BoxFont(tsItalic));
        } else if (dim.lengthPower != 0 || dim.anglePower != 0) {
            std::string unit;
            bool shortAngle = false;
            FormatMeasureUnits(dim, unit, 64, false, shortAngle, false);
            pieces.emplace_back(unit, BoxFont());
        } else {
            pieces.emplace_back(ResString(301), BoxFont(tsItalic));
        }
    }
    // Two passes are needed because the starting point depends on the total width. Pieces 40 and
    // 20 wide in a box of 200 start at 70 and 110, and share one top position set by the tallest.
    int total = 0;
    int tallest = 0;
    for (auto& [text, font] : pieces) {
        dc.SelectFont(font);
        const DevSize size = dc.GetTextExtent(text);
        total += size.cx;
        tallest = std::max(tallest, size.cy);
    }
    int x = (width - total) / 2;
    const int y = (height - tallest) / 2;
    for (auto& [text, font] : pieces) {
        dc.SelectFont(font);
        dc.TextOut({x, y}, text);
        x += dc.GetTextExtent(text).cx;
    }
}

bool CalculatorDialog::AcceptsObject(GeoObject* obj, POINT)
{
    if (!IsMeasure(obj))
        return false;
    // When no operand may be entered, a measurement not yet selected is still accepted, because
    // clicking it adds it to the selection and to the Values menu. A selected one would gain
    // nothing from a click.
    return (expression_.Allowed() & caOperand) || !IsSelected(obj);
}

void CalculatorDialog::ShowPrompt(GeoObject* obj)
{
    std::string name;
    GetObjectName(obj, name, false);
    ShowPickStatus(ResString(308) + name);
}

// Makes sure the measurement is in the value list and selected, then enters it if an operand is
// allowed. A new value rebuilds the menu at once, so its id is valid from then on.
void CalculatorDialog::ObjectClicked(GeoObject* obj, POINT)
{
    int index = expression_.ValueIndex(obj);
    if (index < 0) {
        // A further value would get id 200, which is the first function. The click is therefore
        // refused before the selection changes.
        if (static_cast<int>(expression_.Values().size()) >= kMaxValues) {
            services::Beep();
            ClearPickStatus();
            return;
        }
        index = expression_.AddValue(obj);
        FillValuesMenu();
    }
    if (!IsSelected(obj))
        AddToSelection(obj);
    ClearPickStatus();
    if (!(expression_.Allowed() & caOperand))
        return;
    if (HasComponents(obj)) {
        const MenuHandle menu = BuildComponentMenu(obj, 300 + 100 * index);
        const QPoint at = QCursor::pos();
        // The menu uses the same numbering as the Values submenu, so Command can decode the
        // choice. A result of 0 means the menu was left without choosing, and nothing is entered.
        const int chosen = ComponentMenuRunner() ? ComponentMenuRunner()(*menu, at) : ExecMenuAt(*menu, at, this);
        if (chosen)
            Command(chosen, CommandSource::Menu);
    } else {
        typeAhead_.clear();
        Enter(static_cast<int16_t>(kcMeasure - (index + 1)));
    }
}

// The place is kept before the outcome is known, so it is remembered even if closing is refused.
// Only a too complex expression keeps the dialog open; a failed creation beeps and lets it close.
bool CalculatorDialog::CanClose()
{
    KeptPlace = pos();
    PlaceKept = true;
    GeoObject* calculation = nullptr;
    switch (expression_.Create(mathFormat_ ? 1 : 0, calculation)) {
    case CalculatorExpression::Outcome::TooComplex:
        ShowErrorMessage(kTooComplexMessage);
        return false;
    case CalculatorExpression::Outcome::Failed:
        services::Beep();
        return true;
    case CalculatorExpression::Outcome::Created:
        return true;
    }
    return true;
}

void CalculatorDialog::ButtonPressed(int32_t id)
{
    if (id == kEnterButton) {
        // Enter: OK when the expression is complete.
        if (Control(1) && Control(1)->isEnabled())
            PickDialog::ButtonPressed(1);
        else
            services::Beep();
        return;
    }
    PickDialog::ButtonPressed(id);
}

// True means the key is used up. The order matters: Ctrl with 1 to 9 is tested first, the editing
// keys next, and only then are other Ctrl combinations turned away, before any character could be
// typed from them.
bool CalculatorDialog::HandleKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers m = key->modifiers();
    const int k = key->key();
    if ((m & Qt::ControlModifier) && k >= Qt::Key_1 && k <= Qt::Key_9) {
        HotkeyMeasure(k - Qt::Key_0);
        return true;
    }
    switch (k) {
    case Qt::Key_Escape:
        done(2);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ButtonPressed(kEnterButton);
        return true;
    case Qt::Key_Backspace:
        Command(kDeleteKey, CommandSource::Button);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
        // These are left to the window library, which moves the focus with Tab and presses the
        // focused button with Space.
        return false;
    default:
        break;
    }
    if (m & Qt::ControlModifier)
        return false;
    // With the program's Num Lock on, the keypad types digits whatever the
    // window system made of the key.
    if ((m & Qt::KeypadModifier) && QtNumLockOn()) {
        // Keypad keys may arrive as navigation keys: End becomes '1' and Home '7'. A keypad key
        // that arrives as a digit is not in the table and goes on to the text handling below.
        static const std::pair<int, char> keypad[] = {
            {Qt::Key_Insert, '0'}, {Qt::Key_End, '1'},  {Qt::Key_Down, '2'},   {Qt::Key_PageDown, '3'},
            {Qt::Key_Left, '4'},   {Qt::Key_Clear, '5'}, {Qt::Key_Right, '6'}, {Qt::Key_Home, '7'},
            {Qt::Key_Up, '8'},     {Qt::Key_PageUp, '9'}, {Qt::Key_Delete, DecimalSeparator}};
        for (auto [qtKey, c] : keypad)
            if (k == qtKey) {
                CharTyped(std::string(1, c));
                return true;
            }
    }
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // Converted to the encoding of the menu texts, so that type-ahead compares like with like.
    CharTyped(ToGbk(text));
    return true;
}

// Offers key presses meant for the dialog or a widget inside it to HandleKey before the widget
// sees them. Keys it does not use, and other events, go on to the base class.
bool CalculatorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w)) && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return PickDialog::eventFilter(watched, event);
}

// Does nothing without a current drawing or when the dialog template cannot be loaded. The dialog
// is a local object, so its destructor restores Num Lock and the mode flag on return.
void RunCalculatorDialog()
{
    if (!CurrentDravel)
        return;
    auto t = LoadDialogResource(154);
    if (!t)
        return;
    CalculatorDialog dialog(DrawingWindow(), *t);
    dialog.Run();
}

// Connects the calculator to the mouse tools through their hook, whose two flags are not used
// here, and installs the measurement format dialog along with it.
void InstallCalculatorDialogs()
{
    MouseToolHooks& tools = GetMouseToolHooks();
    tools.runCalculatorDialog = [](bool, bool) { RunCalculatorDialog(); };
    InstallMeasureFormatDialog();
}

} // namespace vistrel
