#pragma once
// The status panel: a one-line panel docked at the bottom left of the frame
// that shows the tool prompt, what lies under the cursor and progress words.
// Texts arrive through SetStatusPrompt (shell/status_prompt.h).
#include <QWidget>
#include <string>

namespace vistrel {

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent, int width, int indent);
    ~StatusPanel() override;

    void SetText(const std::string& gbk, bool highlighted);
    void ToggleCaret();
    const std::string& Text() const { return text_; }
    bool Highlighted() const { return highlighted_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitFont();

    std::string text_;
    bool highlighted_ = false;
    bool caretShown_ = false;
    int indent_ = 5;
    int width_ = 250;
    int textTop_ = 0;
    QFont font_;
};

} // namespace vistrel
