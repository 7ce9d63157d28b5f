/*
 * Takes the place of the program's message box while it lives: each request is recorded and
 * answered at once.
 */
#include "tests/support/recording_message_box.h"

#include "platform/text_encoding.h"

namespace vistrel::test {

std::string RecordingMessageBox::Shown::TitleUtf8() const { return GbkToUtf8(title); }
std::string RecordingMessageBox::Shown::TextUtf8() const { return GbkToUtf8(text); }

// InstallMessageBox hands back the box it replaces. The destructor restores that one, so nested
// recorders must end in reverse order.
RecordingMessageBox::RecordingMessageBox(int16_t answer) : answer_(answer), previous_(InstallMessageBox(this)) {}

RecordingMessageBox::~RecordingMessageBox() { InstallMessageBox(previous_); }

int16_t RecordingMessageBox::ShowMessageDialog(const MessageDialogRequest& request)
{
    Shown s;
    s.owner = request.owner;
    s.hasTitle = request.hasTitle;
    s.title = request.title;
    s.text = request.text;
    s.buttons = request.buttons;
    s.icon = request.icon;
    s.helpContext = request.helpContext;
    s.defaultMask = request.defaultMask;
    shown_.push_back(std::move(s));
    return answer_;
}

int16_t RecordingMessageBox::ShowSimpleMessage(const SimpleMessageRequest& request)
{
    Shown s;
    s.simple = true;
    s.owner = request.owner;
    // Here hasTitle is derived: an empty title counts as none.
    s.hasTitle = !request.title.empty();
    s.title = request.title;
    s.text = request.text;
    s.buttons = 1;
    s.icon = request.icon;
    shown_.push_back(std::move(s));
    // A simple message returns idOk whatever answer the recorder was given.
    return idOk;
}

} // namespace vistrel::test
