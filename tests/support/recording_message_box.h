#pragma once
// A message box for tests: installs itself for its lifetime, records every
// message that would be shown and answers with a chosen button.
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace vistrel::test {

class RecordingMessageBox : public MessageBoxService {
public:
    struct Shown {
        bool simple = false;
        WindowHandle owner = nullptr;
        bool hasTitle = false;
        std::string title;     // GBK
        std::string text;      // GBK
        uint16_t buttons = 0;
        uint8_t icon = 0;
        int32_t helpContext = 0;
        uint16_t defaultMask = 0;
        std::string TitleUtf8() const;
        std::string TextUtf8() const;
    };

    explicit RecordingMessageBox(int16_t answer = idOk);
    ~RecordingMessageBox() override;
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    int16_t ShowMessageDialog(const MessageDialogRequest& request) override;
    int16_t ShowSimpleMessage(const SimpleMessageRequest& request) override;

    // Answer of the next messages (each answered as is, even when not offered).
    void Answer(int16_t button) { answer_ = button; }
    const std::vector<Shown>& shown() const { return shown_; }
    const Shown& last() const { return shown_.back(); }
    void Clear() { shown_.clear(); }

private:
    int16_t answer_;
    std::vector<Shown> shown_;
    MessageBoxService* previous_;
};

} // namespace vistrel::test
