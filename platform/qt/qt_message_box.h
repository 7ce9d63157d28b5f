#pragma once
// The message dialog and the simple message box as real Qt dialogs. The
// program's GBK texts become Unicode here, where they meet the widgets.
#include <functional>

#include "platform/message_box.h"

class QWidget;

namespace vistrel {

class QtMessageBox : public MessageBoxService {
public:
    // ownerWidget maps a window handle to its widget (nullptr: no owner, the
    // active window is used); help opens a help topic by context.
    QtMessageBox(std::function<QWidget*(WindowHandle)> ownerWidget = {},
                 std::function<void(int32_t context)> help = {});

    int16_t ShowMessageDialog(const MessageDialogRequest& request) override;
    int16_t ShowSimpleMessage(const SimpleMessageRequest& request) override;

    // The object name of the push button for a button id ("messageButton6"),
    // so that the window layer and tests can find it.
    static const char* ButtonObjectName(int16_t id);

private:
    QWidget* Owner(WindowHandle owner) const;
    std::function<QWidget*(WindowHandle)> ownerWidget_;
    std::function<void(int32_t)> help_;
};

} // namespace vistrel
