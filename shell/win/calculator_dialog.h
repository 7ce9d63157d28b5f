#pragma once
// The calculator: a picking dialog in which an expression over measurements,
// numbers, constants and functions is typed, clicked on its key pad, chosen
// from its three popups or picked from the drawing, and OK makes it a
// calculation. Only keys that keep the expression well formed are enabled.
#include <QPoint>
#include <functional>
#include <string>

#include "commands/calculator.h"
#include "platform/device_context.h"
#include "shell/menu_model.h"
#include "shell/win/pick_dialog.h"

namespace vistrel {

class PopupButton;

class CalculatorDialog : public PickDialog {
    Q_OBJECT
public:
    CalculatorDialog(QWidget* parent, const DialogTemplate& t);
    ~CalculatorDialog() override;

    const CalculatorExpression& Expression() const { return expression_; }
    // A key pad button (100..119) clicked or typed, or a popup's item
    // chosen: the Values items 100.. share their ids with the pad's keys.
    enum class CommandSource { Button, Menu };
    void Command(int32_t id, CommandSource from);
    // Characters typed while a control of the dialog has the focus (GBK).
    void CharTyped(const std::string& gbk);
    // Ctrl+digit: the n-th measurement of the Values list.
    void HotkeyMeasure(int n);
    const std::string& TypeAhead() const { return typeAhead_; }
    bool MathFormat() const { return mathFormat_; }
    // What the expression box and the units line show now (GBK).
    const std::string& ExpressionText() const { return expressionText_; }
    std::string UnitsText() const;
    PopupButton* ValuesButton() const { return values_; }
    PopupButton* FunctionsButton() const { return functions_; }
    PopupButton* UnitsButton() const { return units_; }

    // Where the dialog stood at the last OK; set once one was pressed.
    static bool PlaceRemembered();
    static QPoint RememberedPlace();
    static void ForgetPlace();
    // The component menu of a measurement clicked in the drawing, a seam for
    // the tests: it answers the chosen command (0 none).
    static std::function<int(const Menu& menu, const QPoint& global)>& ComponentMenuRunner();

protected:
    bool AcceptsObject(GeoObject* obj, POINT p) override;
    void ShowPrompt(GeoObject* obj) override;
    void ObjectClicked(GeoObject* obj, POINT p) override;
    bool CanClose() override;
    void ButtonPressed(int32_t id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Enter(int16_t key);
    void Refresh();
    void EnableKeys();
    void FillValuesMenu();
    void FillFunctionsMenu();
    void FillUnitsMenu();
    void TypeAheadChar(const std::string& character);
    void ItemPointed(int id);
    bool HandleKey(QKeyEvent* key);
    void PaintExpression(DeviceContext& dc, int width, int height);
    void PaintUnits(DeviceContext& dc, int width, int height);
    LogFont BoxFont(int16_t extraBits = 0) const;

    CalculatorExpression expression_;
    PopupButton* values_ = nullptr;
    PopupButton* functions_ = nullptr;
    PopupButton* units_ = nullptr;
    QWidget* box_ = nullptr;
    QWidget* unitsLine_ = nullptr;
    bool mathFormat_ = true;
    std::string typeAhead_;
    std::string expressionText_;
    int16_t openKey_ = 0;
    bool savedNumLock_ = false;
};

// Runs the calculator for the current drawing (Measure > Calculate, and a
// double-click on a measurement with the arrow).
void RunCalculatorDialog();

// The calculator and the measurement format dialog as the program's services.
void InstallCalculatorDialogs();

} // namespace vistrel
