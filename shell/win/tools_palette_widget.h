#pragma once
// The tools strip at the left edge of a drawing window and its slide-out
// chooser. The logic is commands/tools_palette.h; this paints the cells from
// the tool bitmaps, turns presses, holds and releases into its calls, and
// gives the pane the tool's cursor.
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "commands/tools_palette.h"

namespace vistrel {

class ToolChooserWidget;

// Entry k of the tools' cursors: cursor resource 101 + k, the arrow when it is missing.
QCursor ToolCursor(int index);

class ToolsPaletteWidget : public QWidget {
    Q_OBJECT
public:
    ToolsPaletteWidget(QWidget* parent, Dravel* dravel);
    ~ToolsPaletteWidget() override;

    ToolsPalette& palette() { return palette_; }
    ToolChooserWidget* chooser() const { return chooser_; }
    // The normal or pressed picture of a tool kind; null when missing.
    static QImage ToolImage(int kind, bool pressed);
    static void PaintCell(QPainter& p, int x, int top, int kind, bool pressed);

    // The palette of the window of a drawing, or nullptr.
    static ToolsPaletteWidget* OfDravel(const Dravel* dravel);

    // The information button held: the selection's popup, built and run.
    // Hovering an item makes its object blink; choosing one shows its Info.
    std::unique_ptr<QMenu> BuildSelectionPopup();
    void ShowSelectionPopup();
    // F1 over the palette: the help of the button at y; answers 1034.
    int ShowHelpAt(int y);
    // The busy mark in the bottom-left corner, and a short flash of a cell.
    void InvertCorner();
    void FlashCell(int n);
    bool CornerInverted() const { return cornerInverted_; }
    // The hold of a button reported by the idle step.
    void ReportHeld();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void Held();
    ToolsPalette palette_;
    QTimer hold_;
    bool pressed_ = false;
    bool cornerInverted_ = false;
    int flashedCell_ = 0;
    QPointer<ToolChooserWidget> chooser_;
};

class ToolChooserWidget : public QWidget {
    Q_OBJECT
public:
    ToolChooserWidget(QWidget* parent, ToolsPaletteWidget* palette, int button);
    ~ToolChooserWidget() override;
    int hovered() const { return hovered_; }
    // The pointer moved or was released at p in the chooser's coordinates.
    void Track(QPoint p);
    void Finish();
    // F1 over the chooser: the help of the hovered variant; answers 1034.
    int ShowHelp();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToolsPaletteWidget* palette_;
    int button_;
    int hovered_ = 0;
};

// Installs the palette factory of the drawing windows and the tool keys.
void InstallToolsPalette();

} // namespace vistrel
