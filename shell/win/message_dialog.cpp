/*
 * Shows the program's messages and returns the id of the button that ended them. ShellMessageBox
 * loads the template and finds an owner; MessageBoxDialog then fills in the text, measures it, has
 * LayoutMessageDialog compute the places, and creates the buttons from that result. A pressed
 * button passes its id to done, and ShowMessageDialog turns that into the answer. Simple messages
 * bypass the template and go to the QtMessageBox that ShellMessageBox owns.
 */
#include "shell/win/message_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/qt/qt_message_box.h"
#include "shell/message_layout.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kBoxId = 32, kIconId = 33, kTextId = 34, kLineId = 35;

QString ButtonText(int16_t id)
{
    // The ampersand makes the letter after it the button's Alt key. An id without a text shows its
    // number.
    switch (id) {
    case idOk: return QStringLiteral("确定");
    case idCancel: return QStringLiteral("取消");
    case idAbort: return QStringLiteral("中止");
    case idRetry: return QStringLiteral("&R 重试");
    case idIgnore: return QStringLiteral("&I 忽略");
    case idYes: return QStringLiteral("&Y 是");
    case idNo: return QStringLiteral("&N 否");
    case idButton12: return QStringLiteral("&S 存盘");
    case idButton13: return QStringLiteral("&D 不存");
    case idHelp: return QStringLiteral("&H 帮助");
    default: return QString::number(id);
    }
}

QStyle::StandardPixmap IconOf(uint8_t icon)
{
    // Icon 0 means no icon and is sorted out by the constructor before this call.
    switch (icon) {
    case 1: return QStyle::SP_MessageBoxQuestion;
    case 2: return QStyle::SP_MessageBoxWarning;
    case 4: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// A missing control counts as an empty rectangle at the origin, so the layout can still be
// computed.
LayoutRect RectOf(QWidget* w) { return w ? LayoutRect{w->x(), w->y(), w->width(), w->height()} : LayoutRect{}; }
void Place(QWidget* w, const LayoutRect& r)
{
    if (w)
        w->setGeometry(r.x, r.y, std::max(1, r.w), std::max(1, r.h));
}

} // namespace

QString MessageBoxDialog::ButtonName(int16_t id) { return QStringLiteral("messageButton%1").arg(id); }

MessageBoxDialog::MessageBoxDialog(QWidget* owner, const DialogTemplate& t, const MessageDialogRequest& request)
    : TemplateDialog(owner, t, false, request.helpContext), request_(request)
{
    setObjectName("messageDialog");
    // Without a title in the request, the one set by the base class stays.
    if (request.hasTitle)
        setWindowTitle(FromGbk(request.title));
    auto* text = qobject_cast<QLabel*>(Control(kTextId));
    if (text)
        text->setText(FromGbk(request.text));
    QWidget* icon = Control(kIconId);
    if (auto* label = qobject_cast<QLabel*>(icon); label && request.icon) {
        const int side = std::min(label->width(), label->height());
        label->setPixmap(style()->standardIcon(IconOf(request.icon)).pixmap(side, side));
    }

    // The input is read from the controls before any is moved, since the layout starts from their
    // template places.
    MessageLayoutInput in;
    in.dialogX = 0;
    in.dialogW = in.clientW = width();
    in.dialogH = in.clientH = height();
    in.box = RectOf(Control(kBoxId));
    in.text = RectOf(text);
    in.line = RectOf(Control(kLineId));
    in.icon = RectOf(icon);
    in.hasIcon = request.icon != 0;
    // The text is measured in two steps: this rectangle gives the width to wrap at, and the
    // bounding box, with 10000 as ample height, gives the size the layout must make room for.
    const LayoutRect measureAt = MessageTextRectBeforeMeasure(in);
    const QRect needed = QFontMetrics(font()).boundingRect(QRect(0, 0, measureAt.w, 10000), Qt::TextWordWrap,
                                                           text ? text->text() : QString());
    in.neededW = needed.width();
    in.neededH = needed.height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    in.screenW = screen ? screen->availableGeometry().width() : 1024;
    in.buttons = request.buttons;
    in.defaultMask = request.defaultMask;
    const MessageLayout out = LayoutMessageDialog(in);

    setFixedSize(out.clientW, out.clientH);
    Place(Control(kBoxId), out.box);
    Place(text, out.text);
    Place(Control(kLineId), out.line);
    if (icon)
        icon->setVisible(out.iconShown);
    QPushButton* focus = nullptr;
    for (const PlacedButton& b : out.buttons) {
        // The button is 60 wide around the centre of its place: a place at x 100 and 40 wide has
        // its centre at 120, so the button starts at 90.
        auto* button = new QPushButton(ButtonText(b.id), this);
        button->setObjectName(ButtonName(b.id));
        // Text buttons need more room than the old picture buttons: centred on their place.
        button->setGeometry(b.rect.x + b.rect.w / 2 - 30, b.rect.y, 60, b.rect.h);
        // With auto-default on, a focused button would take over Enter; off, Enter stays with the
        // button marked as default.
        button->setAutoDefault(false);
        button->setDefault(b.isDefault);
        // Captured by value, because b refers into the layout result, which is gone once the
        // constructor returns.
        const int16_t id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { ButtonPressed(id); });
        if (b.id == out.focusId)
            focus = button;
    }
    if (focus)
        focus->setFocus();
}

void MessageBoxDialog::ButtonPressed(int32_t id)
{
    // Help leaves the dialog open; any other id closes it and becomes its result.
    if (id == idHelp) {
        ShowHelpContext(request_.helpContext);
        return;
    }
    done(id);
}

ShellMessageBox::ShellMessageBox(std::function<QWidget*(WindowHandle)> ownerWidget)
    : ownerWidget_(ownerWidget), simple_(std::make_unique<QtMessageBox>(ownerWidget))
{
}

// Defined here, where QtMessageBox is complete, as the unique_ptr needs for deleting it.
ShellMessageBox::~ShellMessageBox() = default;

int16_t ShellMessageBox::ShowMessageDialog(const MessageDialogRequest& request)
{
    auto t = LoadDialogResource(10);
    // -1 tells the caller that no dialog was shown.
    if (!t)
        return -1;
    QWidget* owner = request.owner && ownerWidget_ ? ownerWidget_(request.owner) : nullptr;
    if (!owner)
        owner = QApplication::activeWindow();
    MessageBoxDialog dialog(owner, *t, request);
    const int result = ExecDialog(dialog);
    // QDialog's own rejection is 0, so a result that is not a button id is answered as Cancel,
    // even if the message had no such button.
    return static_cast<int16_t>(result > 0 ? result : idCancel);
}

int16_t ShellMessageBox::ShowSimpleMessage(const SimpleMessageRequest& request)
{
    return simple_->ShowSimpleMessage(request);
}

} // namespace vistrel
