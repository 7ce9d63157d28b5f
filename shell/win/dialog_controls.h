#pragma once
// Controls the dialogs share: the popup button, whose face shows its text and
// an arrow and whose press opens a menu of commands for the dialog, and the
// button that lets one long press of Tab move the focus by one control only.
#include <QAbstractButton>
#include <QPushButton>
#include <array>
#include <functional>
#include <string>

#include "shell/menu_model.h"

namespace vistrel {

class TemplateDialog;

class PopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit PopupButton(QWidget* parent);
    // A popup button in the place of the dialog's item id (its text, geometry
    // and name); nullptr when the dialog has no such item.
    static PopupButton* Attach(TemplateDialog& dialog, int32_t id);

    // The menu starts again empty.
    void ResetMenu();
    // A command (text GBK); position below 0 appends.
    void AddItem(const std::string& text, int32_t id, uint16_t flags = 0, int position = -1);
    // id: what the submenu's item reports when it is pointed at (0 nothing).
    void AddSubmenu(const MenuHandle& submenu, const std::string& text, int position = -1, int32_t id = 0);
    const Menu& PopupMenu() const { return *menu_; }
    // The widest item's text in the system font, plus 28 pixels; 0 when empty.
    int MenuWidth() const { return menuWidth_; }
    // The small arrow pointing down at the face's right.
    std::array<QPoint, 3> Arrow() const;
    // The button's text as the face shows it: cut from its end until it fits
    // before the arrow.
    QString FaceText() const;
    // Opens the menu as a press does; the chosen command goes to commandChosen.
    void OpenMenu(const QPoint& globalCursor);

signals:
    void commandChosen(int id);
    // The item pointed at in the open menu; 0 when the menu closes.
    void itemPointed(int id);
    // The item under the cursor while the menu is open (0: none or a popup).
    void commandHovered(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Insert(MenuItem item, int position);
    MenuHandle menu_;
    int menuWidth_ = 0;
};

// Runs a menu as a popup at a place on the screen and answers the chosen
// command (0 none); pointed hears of every item pointed at, then 0.
int ExecMenuAt(const Menu& menu, const QPoint& global, QWidget* parent,
               const std::function<void(int)>& pointed = {});

// Attached to a dialog's button: when the focus leaves the button while Tab
// is held, the repeats of that Tab are dropped until it is released.
class TabReleaseButton : public QObject {
public:
    static void Attach(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TabReleaseButton(QAbstractButton* button);
};

} // namespace vistrel
