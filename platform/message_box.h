#pragma once
// The window-system service that shows the program's message dialog and the
// simple message box and returns the pressed button. The shell installs the
// real one; until then a default records the last request and answers with a
// configurable button, so code below the shell never blocks on a dialog.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace vistrel {

// Button ids a message can return.
enum MessageButtonId : int16_t {
    idOk = 1,
    idCancel = 2,
    idAbort = 3,
    idRetry = 4,
    idIgnore = 5,
    idYes = 6,
    idNo = 7,
    idButton12 = 12,
    idButton13 = 13,
    idHelp = 998,
};

// Bit i of a button set stands for kMessageButtonIds[i].
inline constexpr int16_t kMessageButtonIds[10] = {idOk,      idYes,   idNo,    idButton12, idButton13,
                                                  idCancel,  idAbort, idRetry, idIgnore,   idHelp};

// The buttons of a set in bit order.
std::vector<int16_t> MessageButtonsOf(uint16_t buttons);

// The program's message dialog. Texts are GBK, placeholders already filled.
struct MessageDialogRequest {
    WindowHandle owner = nullptr;
    bool hasTitle = false;
    std::string title;
    std::string text;
    uint16_t buttons = 0;      // bit set, see kMessageButtonIds
    uint8_t icon = 0;          // 0 none, else the image number
    int32_t helpContext = 0;   // 0 none
    uint16_t defaultMask = 0;  // bit set in button order, 0: the first button
};

enum SimpleMessageIcon : uint8_t {
    smiNone = 0,
    smiExclamation = 1,
    smiInformation = 2,
    smiQuestion = 3,
    smiStop = 4,
};

// The plain message box of the control library: a text, an icon, OK.
struct SimpleMessageRequest {
    WindowHandle owner = nullptr;
    std::string title;   // empty: no title
    std::string text;
    SimpleMessageIcon icon = smiNone;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Runs the dialog modally; the id of the pressed button, or -1 when it
    // could not be shown.
    virtual int16_t ShowMessageDialog(const MessageDialogRequest& request) = 0;
    virtual int16_t ShowSimpleMessage(const SimpleMessageRequest& request) = 0;
};

// Answers without showing anything: the last requests are kept for whoever
// wants to look, the answer is `answer` (when it is not among the offered
// buttons, the first offered button).
class DefaultMessageBox : public MessageBoxService {
public:
    int16_t ShowMessageDialog(const MessageDialogRequest& request) override;
    int16_t ShowSimpleMessage(const SimpleMessageRequest& request) override;

    int16_t answer = idOk;
    int dialogCount = 0;
    MessageDialogRequest lastDialog;
    SimpleMessageRequest lastSimple;
};

// The installed service; the default one when none is installed.
MessageBoxService& CurrentMessageBox();
// Installs service (nullptr: back to the default); returns the previous one
// (nullptr when it was the default).
MessageBoxService* InstallMessageBox(MessageBoxService* service);
DefaultMessageBox& DefaultMessageBoxInstance();

// Chooses the answer a non-interactive box gives: answer when offered, else
// the first offered button (idOk for an empty set).
int16_t ChooseOfferedButton(uint16_t buttons, int16_t answer);

} // namespace vistrel
