#pragma once
// Print Preview (dialog 160): the pages with the drawing laid on them, the
// scale (actual size, fitted to the page, or typed) and the pages to print.
// The dialog works on a copy of the window's layout; OK and Print give the
// copy back, Cancel leaves the layout as it was.
#include <QTimer>
#include <QWidget>

#include <string>

#include "shell/page_layout.h"
#include "shell/win/template_dialog.h"

class QButtonGroup;
class QLineEdit;

namespace vistrel {

// The pages of a layout, painted as the preview pane shows them.
class PreviewPane : public QWidget {
public:
    PreviewPane(QWidget* parent, const PageLayout* layout);
    // The block of pages in the pane's pixels, as last painted.
    QRect Block() const { return block_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PageLayout* layout_;
    QRect block_;
};

class PrintPreviewDialog : public TemplateDialog {
public:
    // stats: the drawing's name, its visible objects, all objects and KB.
    PrintPreviewDialog(QWidget* parent, const DialogTemplate& t, PageLayout& layout, const std::string& name,
                       int visible, int total, int kilobytes);

    PageLayout& WorkingCopy() { return copy_; }
    PreviewPane* Pane() const { return pane_; }
    QLineEdit* ScaleEdit() const;
    // The scale shown and applied; updateRadios also moves the radio buttons.
    void SetScaleValue(int value, bool updateRadios);
    // What a click on the button does.
    void PressButton(int32_t id) { ButtonPressed(id); }

protected:
    void ButtonPressed(int32_t id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A click in the dialog takes a typed scale, or beeps at one out of range.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpdateRadios();
    void UpdatePageRange();
    // A valid scale 10..999 from the edit; nullopt otherwise.
    std::optional<int> TypedScale() const;
    bool Accept();

    PageLayout& caller_;
    PageLayout copy_;
    PreviewPane* pane_ = nullptr;
    QButtonGroup* scaleGroup_ = nullptr;
    QButtonGroup* rangeGroup_ = nullptr;
    QTimer timer_;
};

// Print Preview of a drawing window's layout: the dialog, and the pages
// printed when it ends with Print. The dialog's result (0 when it could not
// be shown).
int RunPrintPreview(QWidget* parent, PageLayout& layout, Dravel& dravel, const std::string& title);

// The drawing window's Print and Print Preview as its command services.
void InstallPrinting();

} // namespace vistrel
