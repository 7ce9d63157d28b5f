#pragma once
// The tools strip at the left edge of a drawing window and its slide-out
// chooser. The logic is commands/tools_palette.h; this paints the cells from
// the tool bitmaps, turns presses, holds and releases into its calls, and
// gives the pane the tool's cursor.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

#include "commands/tools_palette.h"

namespace vistrel {

class ToolChooserWidget;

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

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Held();
    ToolsPalette palette_;
    QTimer hold_;
    bool pressed_ = false;
    QPointer<ToolChooserWidget> chooser_;
};

class ToolChooserWidget : public QWidget {
    Q_OBJECT
public:
    ToolChooserWidget(QWidget* parent, ToolsPaletteWidget* palette, int button);
    int hovered() const { return hovered_; }
    // The pointer moved or was released at p in the chooser's coordinates.
    void Track(QPoint p);
    void Finish();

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
