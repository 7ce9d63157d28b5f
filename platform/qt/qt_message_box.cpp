/*
 * Turns message requests into modal Qt dialogs and returns the id of the answer. ShowMessageDialog
 * builds its dialog by hand from a bit mask of buttons, each of which, Help apart, closes it with
 * its own id; ShowSimpleMessage uses a QMessageBox with a single OK. Both convert their texts with
 * FromGbk, get their parent from Owner, and block in exec() until the user answers.
 */
#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

#include "platform/text_encoding.h"

namespace vistrel {

namespace {

QString FromGbk(const std::string& gbk)
{
    const std::string utf8 = GbkToUtf8(gbk);
    // The length is passed along, so the conversion does not depend on a terminating zero.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ButtonText(int16_t id)
{
    switch (id) {
    case idOk: return QStringLiteral("OK");
    case idCancel: return QStringLiteral("Cancel");
    case idAbort: return QStringLiteral("&Abort");
    case idRetry: return QStringLiteral("&Retry");
    case idIgnore: return QStringLiteral("&Ignore");
    case idYes: return QStringLiteral("&Yes");
    case idNo: return QStringLiteral("&No");
    case idHelp: return QStringLiteral("&Help");
    // An id without a caption here, such as idButton12 or idButton13, shows its number.
    default: return QString::number(id);
    }
}

QStyle::StandardPixmap IconPixmap(uint8_t icon)
{
    switch (icon) {
    case 2: return QStyle::SP_MessageBoxQuestion;
    case 3: return QStyle::SP_MessageBoxInformation;
    case 4: return QStyle::SP_MessageBoxCritical;
    // Takes in 1 and every value not listed. Zero does not get here, since ShowMessageDialog then
    // leaves the icon out.
    default: return QStyle::SP_MessageBoxWarning;
    }
}

} // namespace

QtMessageBox::QtMessageBox(std::function<QWidget*(WindowHandle)> ownerWidget, std::function<void(int32_t)> help)
    : ownerWidget_(std::move(ownerWidget)), help_(std::move(help))
{
}

const char* QtMessageBox::ButtonObjectName(int16_t id)
{
    switch (id) {
    case idOk: return "messageButton1";
    case idCancel: return "messageButton2";
    case idAbort: return "messageButton3";
    case idRetry: return "messageButton4";
    case idIgnore: return "messageButton5";
    case idYes: return "messageButton6";
    case idNo: return "messageButton7";
    case idButton12: return "messageButton12";
    case idButton13: return "messageButton13";
    case idHelp: return "messageButton998";
    default: return "messageButton";
    }
}

QWidget* QtMessageBox::Owner(WindowHandle owner) const
{
    // A zero handle, an empty mapping function and a handle with no widget all fall back to the
    // active window. That may be null as well, and the dialog then has no parent.
    QWidget* widget = owner && ownerWidget_ ? ownerWidget_(owner) : nullptr;
    return widget ? widget : QApplication::activeWindow();
}

int16_t QtMessageBox::ShowMessageDialog(const MessageDialogRequest& request)
{
    // Widgets cannot be made without an application object, so -1 tells the caller that nothing
    // was shown.
    if (!QApplication::instance())
        return -1;
    QDialog dialog(Owner(request.owner));
    dialog.setObjectName(QStringLiteral("messageDialog"));
    dialog.setWindowTitle(request.hasTitle ? FromGbk(request.title) : QString());

    auto* body = new QHBoxLayout;
    if (request.icon != 0) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("messageIcon"));
        icon->setPixmap(dialog.style()->standardIcon(IconPixmap(request.icon)).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        body->addWidget(icon);
    }
    auto* text = new QLabel(FromGbk(request.text));
    text->setObjectName(QStringLiteral("messageText"));
    text->setWordWrap(true);
    // Without this Qt would guess the format, and a text that looks like markup would lose its
    // tags.
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(240);
    body->addWidget(text, 1);

    // Buttons run from right to left in bit order: the first bit stands at the right.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    std::vector<QPushButton*> created;
    QPushButton* focus = nullptr;
    // The mask picks the button that gets the focus, and zero lets any button have it. With
    // buttons 0x0006 and defaultMask 0x0004, the button of bit 1 is the default and stands at the
    // right, while that of bit 2 gets the focus and stands to its left.
    const uint16_t mask = request.defaultMask ? request.defaultMask : 0xFFFF;
    for (int bit = 0; bit < 10; ++bit) {
        if (!(request.buttons & (1u << bit)))
            continue;
        const int16_t id = kMessageButtonIds[bit];
        auto* button = new QPushButton(ButtonText(id));
        button->setObjectName(QString::fromLatin1(ButtonObjectName(id)));
        // Keeps Qt from moving the default to whichever button has the focus; the default stays
        // with the first one created.
        button->setAutoDefault(false);
        if (created.empty())
            button->setDefault(true);
        if (!focus && (mask & (1u << bit)))
            focus = button;
        // Help alone leaves the dialog open, so the user can read the topic and still answer.
        if (id == idHelp) {
            const int32_t context = request.helpContext;
            QObject::connect(button, &QPushButton::clicked, [this, context] {
                if (help_)
                    help_(context);
            });
        } else {
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, id] { dialog.done(id); });
        }
        created.push_back(button);
    }
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        row->addWidget(*it);

    // The labels and buttons have had no parent until now; the layout gives them to the dialog,
    // which deletes them when it goes out of scope.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addLayout(row);
    // Has to follow the layout: before it, the button is not yet part of the dialog whose focus is
    // being set.
    if (focus)
        focus->setFocus();

    // QDialog::Rejected is 0, so a button id must not be 0 or it would be read as Cancel.
    const int result = dialog.exec();
    // Closing the window without a button (Escape, the title bar) answers Cancel.
    return static_cast<int16_t>(result == QDialog::Rejected ? idCancel : result);
}

int16_t QtMessageBox::ShowSimpleMessage(const SimpleMessageRequest& request)
{
    if (!QApplication::instance())
        return -1;
    QMessageBox box(Owner(request.owner));
    box.setObjectName(QStringLiteral("simpleMessage"));
    box.setWindowTitle(FromGbk(request.title));
    box.setText(FromGbk(request.text));
    box.setTextFormat(Qt::PlainText);
    switch (request.icon) {
    case smiExclamation: box.setIcon(QMessageBox::Warning); break;
    case smiInformation: box.setIcon(QMessageBox::Information); break;
    case smiQuestion: box.setIcon(QMessageBox::Question); break;
    case smiStop: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // With OK as the only button, every way of closing the box gives the same answer.
    return idOk;
}

} // namespace vistrel
