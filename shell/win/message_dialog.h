#pragma once
// The program's message dialog, built on dialog template 10: caption and text
// with their parameters filled, the buttons of the flag word in a row from
// right to left, an icon, the dialog grown to fit the text. It answers the
// id of the pressed button.
#include <functional>
#include <memory>

#include "platform/message_box.h"
#include "shell/win/template_dialog.h"

class QWidget;

namespace vistrel {

class QtMessageBox;

class MessageBoxDialog : public TemplateDialog {
    Q_OBJECT
public:
    MessageBoxDialog(QWidget* owner, const DialogTemplate& t, const MessageDialogRequest& request);
    static QString ButtonName(int16_t id);   // "messageButton6"

protected:
    void ButtonPressed(int32_t id) override;

private:
    MessageDialogRequest request_;
};

class ShellMessageBox : public MessageBoxService {
public:
    explicit ShellMessageBox(std::function<QWidget*(WindowHandle)> ownerWidget = {});
    ~ShellMessageBox() override;
    int16_t ShowMessageDialog(const MessageDialogRequest& request) override;
    int16_t ShowSimpleMessage(const SimpleMessageRequest& request) override;

private:
    std::function<QWidget*(WindowHandle)> ownerWidget_;
    std::unique_ptr<QtMessageBox> simple_;
};

} // namespace vistrel
