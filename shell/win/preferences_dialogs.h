#pragma once
// Display > Preferences: the object preferences (dialog 191) and the advanced
// ones (dialog 192), both on one working copy of the preferences that OK of
// dialog 191 applies. The ruler of dialog 192 shows the screen's resolution
// as the length of one inch (three centimetres in metric mode).
#include <QWidget>

#include "shell/preferences.h"
#include "shell/win/template_dialog.h"

class QButtonGroup;
class QComboBox;
class QScrollBar;

namespace vistrel {

class FilterEdit;
class PopupButton;

class RulerControl : public QWidget {
    Q_OBJECT
public:
    RulerControl(QWidget* parent, int low, int high);
    int position = 50;
    int low, high;
    // Told when the handle moved (by the mouse or the arrow keys).
    std::function<void(int position)> moved;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveTo(int x);
    bool dragging_ = false;
};

class AdvancedPreferencesDialog : public TemplateDialog {
    Q_OBJECT
public:
    AdvancedPreferencesDialog(QWidget* parent, Preferences& working, bool metric);
    RulerControl* Ruler() const { return ruler_; }
    QScrollBar* SpeedBar() const { return speed_; }
    const Preferences& Copy() const { return copy_; }

protected:
    void ButtonPressed(int32_t id) override;

private:
    void ShowScriptToolFolder();
    bool CanClose();
    Preferences& working_;
    Preferences copy_;   // the working copy changes only on Continue
    bool metric_ = false;
    RulerControl* ruler_ = nullptr;
    QScrollBar* speed_ = nullptr;
    PopupButton* quality_ = nullptr;
    FilterEdit* samples_ = nullptr;
    FilterEdit* resolution_ = nullptr;
    QButtonGroup* speedGroup_ = nullptr;
    std::string noFolderText_;
};

class PreferencesDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent);
    Preferences& Working() { return working_; }
    QComboBox* Combo(int32_t id) const;

protected:
    void ButtonPressed(int32_t id) override;

private:
    void TakeControls();
    Preferences working_;
    QButtonGroup* formatGroup_ = nullptr;
    uint8_t angleUnit_ = 0;
};

// Command 314: beeps under a protection, otherwise runs dialog 191.
void RunPreferencesDialog(QWidget* parent);

} // namespace vistrel
