#pragma once
// The format of one measurement or calculation: its label, the text after
// its value, math or text format, its text style and, for a calculation
// with units, whether they show. Nothing changes before OK but the units of
// a calculation, which show at once and come back at Cancel.
#include <string>

#include "commands/measure_format.h"
#include "model/text_style.h"
#include "platform/device_context.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

struct GeoObject;

class MeasureFormatDialog : public TemplateDialog {
    Q_OBJECT
public:
    MeasureFormatDialog(QWidget* parent, const DialogTemplate& t, GeoObject* measurement);

    bool MathFormat() const { return mathFormat_; }
    const TextStyle& WorkingStyle() const { return working_; }
    const MeasureFormatTexts& Texts() const { return texts_; }
    // The preview's text as it is drawn now (GBK).
    const std::string& PreviewText() const;

public slots:
    void reject() override;

protected:
    void ButtonPressed(int32_t id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFormatControls();
    void LayOutFormatRow();
    void SetFormat(bool math);
    void SelectLabelWithoutSeparator();
    void PaintPreview(DeviceContext& dc, int width, int height);

    GeoObject* measurement_;
    TextStyle working_;
    bool mathFormat_ = false;
    bool unitsAtOpening_ = false;
    MeasureFormatTexts texts_;
    QWidget* preview_ = nullptr;
    int valueCentre_ = 0;
};

// Runs the dialog for a measurement of the current drawing; true on OK.
bool RunMeasureFormatDialog(GeoObject* measurement);

// Installs the dialog as the program's service, and, unless the text tool
// has its own, the double-click on a measurement or a label, which opens it
// or the label dialogs.
void InstallMeasureFormatDialog();

} // namespace vistrel
