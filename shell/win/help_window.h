#pragma once
// The help window: the program's own help pages (resources/help) in a text
// browser, opened at the context each help request gives; context 0 shows
// the index. One window serves every request and stays open beside the
// program until the user closes it (Esc closes it too). It first opens
// centred on the frame.
#include <QWidget>

class QTextBrowser;
class QPushButton;

namespace vistrel {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    void ShowTopic(int32_t context);
    int32_t Topic() const { return topic_; }
    QTextBrowser* Browser() const { return browser_; }

    // The open help window, nullptr when none.
    static HelpWindow* Current();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Back();
    QTextBrowser* browser_ = nullptr;
    QPushButton* back_ = nullptr;
    int32_t topic_ = 0;
    std::vector<int32_t> history_;
};

// The help requests of the whole program land here (installed at start-up):
// the window is made when needed, shown and raised at the topic.
void ShowHelpWindow(int32_t context);
// Closes the help window (the program ends).
void CloseHelpWindow();

} // namespace vistrel
