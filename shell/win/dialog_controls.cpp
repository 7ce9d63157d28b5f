/*
 * Turns the program's own Menu model into a QMenu at the moment it is opened, runs it and hands
 * back the chosen id. PopupButton keeps such a model, measures its width as items are added and
 * reports through signals; ExecMenuAt does the same for a menu without a button. In both, 0 means
 * that nothing was chosen, so a command needs a nonzero id. Separately, TabReleaseButton watches a
 * button for focus lost through Tab and then puts a filter on the whole application until that key
 * is released.
 */
#include "shell/win/dialog_controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <functional>

#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

namespace {

constexpr int kMenuWidthExtra = 28;

int SystemTextWidth(const std::string& gbk)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(FromGbk(MenuTextWithoutMnemonic(gbk)));
}

// Copies the model level by level, calling itself for submenus. The ids are stored as action data,
// where WatchPointing finds them again, and a chosen command is reported through the callback.
void FillQMenu(QMenu& target, const Menu& menu, QObject* owner, const std::function<void(int)>& chosen)
{
    for (const MenuItem& item : menu.items) {
        if (item.IsSeparator()) {
            target.addSeparator();
        } else if (item.popup) {
            QMenu* sub = target.addMenu(FromGbk(item.text));
            sub->setEnabled(item.IsEnabled());
            sub->menuAction()->setData(item.id);
            FillQMenu(*sub, *item.popup, owner, chosen);
        } else {
            QAction* a = target.addAction(FromGbk(item.text));
            a->setEnabled(item.IsEnabled());
            // Only an item that is checked now is made checkable; the menu is built anew for each
            // opening, so the mark comes from the model and not from Qt's toggling.
            a->setCheckable(item.flags & mfChecked);
            a->setChecked(item.flags & mfChecked);
            const int id = item.id;
            a->setData(id);
            QObject::connect(a, &QAction::triggered, owner, [chosen, id] { chosen(id); });
        }
    }
}

// Every menu below target tells which item is pointed at.
void WatchPointing(QMenu& target, const std::function<void(int)>& pointed)
{
    QObject::connect(&target, &QMenu::hovered, &target, [pointed](QAction* a) { pointed(a->data().toInt()); });
    for (QAction* a : target.actions())
        if (QMenu* sub = a->menu())
            WatchPointing(*sub, pointed);
}

} // namespace

PopupButton::PopupButton(QWidget* parent) : QPushButton(parent), menu_(std::make_shared<Menu>())
{
    // Inside a dialog a push button would otherwise be an auto-default button and could take the
    // Enter key meant for the dialog's default.
    setAutoDefault(false);
}

PopupButton* PopupButton::Attach(TemplateDialog& dialog, int32_t id)
{
    QWidget* old = dialog.Control(id);
    if (!old)
        return nullptr;
    auto* button = new PopupButton(&dialog);
    if (auto* from = qobject_cast<QAbstractButton*>(old))
        button->setText(from->text());
    button->setEnabled(old->isEnabled());
    dialog.ReplaceControl(id, button);
    return button;
}

void PopupButton::ResetMenu()
{
    menu_ = std::make_shared<Menu>();
    // Insert only ever widens this value, so it has to go back to zero together with the items.
    menuWidth_ = 0;
    update();
}

void PopupButton::Insert(MenuItem item, int position)
{
    // The text is measured before the item is moved into the list, since the move may leave it
    // empty.
    menuWidth_ = std::max(menuWidth_, SystemTextWidth(item.text) + kMenuWidthExtra);
    // A position at or past the end appends as well: in a menu of three items, 3 and 10 both add
    // at the end.
    if (position < 0 || static_cast<size_t>(position) >= menu_->items.size())
        menu_->items.push_back(std::move(item));
    else
        menu_->items.insert(menu_->items.begin() + position, std::move(item));
    update();
}

void PopupButton::AddItem(const std::string& text, int32_t id, uint16_t flags, int position)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    item.flags = flags;
    Insert(std::move(item), position);
}

void PopupButton::AddSubmenu(const MenuHandle& submenu, const std::string& text, int position, int32_t id)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    item.flags = mfPopup;
    item.popup = submenu;
    Insert(std::move(item), position);
}

std::array<QPoint, 3> PopupButton::Arrow() const
{
    const QRect r = rect();
    // QRect::right is the last pixel inside, so one is added to get the width. A face 100 wide has
    // its arrow at (80, 8), (92, 8) and (86, 14).
    const int right = r.right() + 1;
    return {QPoint(right - 20, r.top() + 8), QPoint(right - 8, r.top() + 8), QPoint(right - 14, r.top() + 14)};
}

QString PopupButton::FaceText() const
{
    const QFontMetrics m(QApplication::font());
    // The text starts at x 4 and may be as wide as the arrow's left corner less 5: on a face 100
    // wide, 75 pixels, ending at 79 just before the arrow at 80.
    const int room = Arrow()[0].x() - 5;
    QString t = text();
    while (!t.isEmpty() && m.horizontalAdvance(t) > room)
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
    return t;
}

void PopupButton::paintEvent(QPaintEvent*)
{
    // Without items nothing at all is painted, not even the frame, and OpenMenu does nothing
    // either.
    if (menu_->items.empty())
        return;
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Base));
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QColor ink = isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::Text);
    p.setFont(QApplication::font());
    p.setPen(ink);
    p.drawText(QPoint(4, 2 + QFontMetrics(QApplication::font()).ascent()), FaceText());
    // The arrow promises a choice, so a menu with a single item goes without it.
    if (menu_->items.size() > 1) {
        const auto a = Arrow();
        p.setBrush(ink);
        p.setPen(ink);
        p.drawPolygon(a.data(), static_cast<int>(a.size()));
    }
}

void PopupButton::OpenMenu(const QPoint& globalCursor)
{
    if (menu_->items.empty())
        return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // The menu's right edge is put near the cursor, but its left edge stays at or right of the
    // button's. With the button at 100 and a menu 150 wide, a press at 300 opens it at 150, and a
    // press at 180 gives 30, raised to 100.
    const int x = std::max(topLeft.x(), globalCursor.x() - menuWidth_);
    QMenu popup(this);
    popup.setObjectName("PopupButtonMenu");
    QPointer<PopupButton> self(this);
    // Set by the triggered action while exec runs and sent only after the menu has closed; it
    // stays 0 when the menu is dismissed.
    int chosen = 0;
    FillQMenu(popup, *menu_, &popup, [&chosen](int id) { chosen = id; });
    WatchPointing(popup, [self](int id) {
        if (self)
            emit self->itemPointed(id);
    });
    connect(&popup, &QMenu::hovered, this, [this](QAction* a) {
        emit commandHovered(a->data().isValid() ? a->data().toInt() : 0);
    });
    popup.exec(QPoint(x, topLeft.y()));
    if (self) {
        // Sent before the command, so that whatever was shown for the pointed item is cleared
        // before the command's handler runs.
        emit itemPointed(0);
        update();
        if (chosen)
            emit commandChosen(chosen);
    }
}

int ExecMenuAt(const Menu& menu, const QPoint& global, QWidget* parent, const std::function<void(int)>& pointed)
{
    if (menu.items.empty())
        return 0;
    QMenu popup(parent);
    popup.setObjectName("PopupButtonMenu");
    int chosen = 0;
    FillQMenu(popup, menu, &popup, [&chosen](int id) { chosen = id; });
    if (pointed)
        WatchPointing(popup, pointed);
    popup.exec(global);
    if (pointed)
        pointed(0);
    return chosen;
}

void PopupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // The left press is not passed to QPushButton, so the menu opens on the press and no click
    // follows from it.
    OpenMenu(event->globalPosition().toPoint());
}

// The button is the parent, so the filter is deleted along with it.
TabReleaseButton::TabReleaseButton(QAbstractButton* button) : QObject(button) {}

void TabReleaseButton::Attach(QAbstractButton* button)
{
    if (!button || button->findChild<TabReleaseButton*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    button->installEventFilter(new TabReleaseButton(button));
}

namespace {

// Drops the repeats of a held Tab until its release.
class TabRepeatSwallower : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // ShortcutOverride is included because Qt sends a key press in that form first, and a
        // repeat would otherwise still get through there.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
            event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            // The real release ends the filter's work. It is running at this moment, so the
            // deletion waits for the event loop, and the release itself goes on to its receiver.
            deleteLater();
            qApp->removeEventFilter(this);
            return false;
        }
        return key->isAutoRepeat();
    }
};

} // namespace

bool TabReleaseButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus moves while Tab is still down, so a release is yet to come and will remove the
        // filter. Focus lost by the mouse or to another window installs none.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            qApp->installEventFilter(new TabRepeatSwallower);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vistrel
