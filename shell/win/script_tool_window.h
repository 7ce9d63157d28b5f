#pragma once
// The window side of scripts used as tools: the comment popup along the
// bottom of the workspace, the script-tool menu shown as a popup, the folder
// dialog, and the script windows the menu offers.
#include <QWidget>

#include <string>

namespace vistrel {

// The script's comment while the tool runs; a press on it ends the tool.
class ScriptToolCommentPopup : public QWidget {
    Q_OBJECT
public:
    explicit ScriptToolCommentPopup(QWidget* parent);
    void SetText(const std::string& gbk);
    const std::string& Text() const { return text_; }
    void LayOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::string text_;
};

// The popup shown now, nullptr when none.
ScriptToolCommentPopup* CurrentScriptToolCommentPopup();

void InstallScriptToolWindow();

} // namespace vistrel
