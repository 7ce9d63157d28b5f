#pragma once
// The Graph menu's dialogs: the choice of plot for one measured value
// (dialog 142), the coordinate pairs of Plot Points (dialog 140) and the
// question about a row that cannot be plotted (dialog 141).
#include <QPointer>

#include <cstdint>
#include <string>

#include "commands/plot_points.h"
#include "shell/win/edit_controls.h"
#include "shell/win/template_dialog.h"

class QScrollBar;

namespace vistrel {

class PlotValueDialog : public TemplateDialog {
public:
    // valueText: the value's number; kind receives the plot chosen on OK.
    PlotValueDialog(QWidget* parent, const DialogTemplate& t, const std::string& valueText, uint8_t& kind);
    void PressButton(int32_t id) { ButtonPressed(id); }

protected:
    void ButtonPressed(int32_t id) override;

private:
    uint8_t& kind_;
    bool polar_ = false;
};

// Dialog 142 modally; false on Cancel.
bool RunPlotValueDialog(const std::string& valueText, uint8_t& kind);

class PlotPointsDialog;

// An entry of the rows: a number field whose paste, into an empty dialog,
// takes all the pairs of the clipboard.
class PointEntryEdit : public NumberEdit {
public:
    PointEntryEdit(PlotPointsDialog* dialog, float limit, char decimalSeparator);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PlotPointsDialog* dialog_;
};

class PlotPointsDialog : public TemplateDialog {
public:
    // polar: the pairs are (r, theta); free: the free-point radio starts on.
    PlotPointsDialog(QWidget* parent, const DialogTemplate& t, bool polar, bool free);
    ~PlotPointsDialog() override;

    const PointRows& Rows() const { return rows_; }
    int32_t TopRow() const { return topRow_; }
    PointEntryEdit* Entry(int line, int column) const { return entries_[2 * line + column]; }
    QScrollBar* ScrollBar() const { return scroll_; }
    void PressButton(int32_t id) { ButtonPressed(id); }

    // The clipboard's pairs into an empty dialog (with commit) or only
    // whether it holds one; true when a pair was found.
    bool PasteNumberPairs(bool commit);
    // The entry of a row and column gets the focus, the list scrolled to it.
    void FocusPointEntry(int32_t row, int column);
    // The rows from topRow on (the scroll bar's position).
    void ScrollTo(int32_t topRow);

protected:
    void ButtonPressed(int32_t id) override;
    void showEvent(QShowEvent* event) override;

private:
    void Setup();
    void FocusChanged(QWidget* old, QWidget* now);
    void PointEntryLeft(int index, QWidget* now);
    void SentinelFocused(QWidget* now);
    void ShowPointRows();
    void ShowLine(int line, bool show);
    bool AddPointRow();
    void DeletePointRow(int32_t row);
    void StoreFocusedEntry();
    void UpdateScrollRange();
    // False when a row must be corrected first; with commit the valid rows are plotted.
    bool CheckPointRows(bool commit);
    int EntryIndexOf(const QWidget* w) const;

    PointRows rows_;
    int32_t focusRow_ = 0;
    int32_t topRow_ = 0;
    bool polar_ = false;
    bool startFree_ = false;
    bool setUp_ = false;
    bool busy_ = false;
    int32_t pendingEntry_ = 0;
    char separator_ = '.';
    PointEntryEdit* entries_[8] = {};
    QScrollBar* scroll_ = nullptr;
    QMetaObject::Connection focusConnection_;
};

// Dialog 140 on the current drawing, modally: its result.
int RunPlotPointsDialog();

// Dialog 141: the row's point number, the kind (1 not a number, 2 beyond the
// bound), the column's heading and the bound's text; 201 to correct the row.
int RunInvalidEntryDialog(QWidget* plotPoints, int pointNumber, int kind, const std::string& columnName,
                          const std::string& boundText);

// The dialogs as the services of the plots.
void InstallGraphDialogs();

} // namespace vistrel
