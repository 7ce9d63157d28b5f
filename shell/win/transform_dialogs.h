#pragma once
// The Translate, Rotate and Dilate dialogs: how a transformation is given,
// by numbers typed in or by marked objects. Each is a picking dialog, so a
// missing centre, vector, angle or ratio is marked by clicking it in the
// drawing without leaving the dialog. On OK a dialog leaves the parameter in
// the transformation globals and answers the image kind to build.
#include <cstdint>

#include "shell/win/pick_dialog.h"

namespace vistrel {

class NumberEdit;

class TranslateDialog : public PickDialog {
    Q_OBJECT
public:
    TranslateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind);
    uint8_t Kind() const { return kind_; }
    uint8_t Form() const { return form_; }

protected:
    bool AcceptsObject(GeoObject* obj, POINT p) override;
    void ShowPrompt(GeoObject* obj) override;
    void ObjectClicked(GeoObject* obj, POINT p) override;
    bool CanClose() override;

private:
    void ComputeKind();
    void Layout();
    void Relayout();
    void ShowRow(int row, bool edit, int unitKind, GeoObject* object, const std::string& ownText);
    std::string MarkedAngleText() const;
    double MarkedAngle() const;
    bool EditDistance(int32_t id, float& pixels);
    bool EditAngle(int32_t id, float& radians);
    void RefuseEdit(int32_t id, bool angle);

    uint8_t& out_;
    uint8_t form_ = 2;
    uint8_t kind_ = 0;
    bool angleAvailable_ = false;
    bool vectorAvailable_ = false;
    bool distanceAvailable_ = false;
    GeoObject* pendingPoint_ = nullptr;
    NumberEdit* first_ = nullptr;
    NumberEdit* second_ = nullptr;
    ObjectNameLabel* firstName_ = nullptr;
    ObjectNameLabel* secondName_ = nullptr;
};

class RotateDialog : public PickDialog {
    Q_OBJECT
public:
    RotateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind);
    uint8_t Kind() const { return kind_; }

protected:
    bool AcceptsObject(GeoObject* obj, POINT p) override;
    void ShowPrompt(GeoObject* obj) override;
    void ObjectClicked(GeoObject* obj, POINT p) override;
    bool CanClose() override;

private:
    void Availability();
    void RefreshAngleLabel();
    void RefreshCentre();
    void Layout();
    void ShowAngle(float radians);

    uint8_t& out_;
    uint8_t kind_ = 14;
    bool measure_ = false;
    bool points_ = false;
    NumberEdit* angle_ = nullptr;
    ObjectNameLabel* angleName_ = nullptr;
};

class DilateDialog : public PickDialog {
    Q_OBJECT
public:
    DilateDialog(QWidget* parent, const DialogTemplate& t, uint8_t& kind);
    uint8_t Kind() const { return kind_; }

protected:
    bool AcceptsObject(GeoObject* obj, POINT p) override;
    void ShowPrompt(GeoObject* obj) override;
    void ObjectClicked(GeoObject* obj, POINT p) override;
    bool CanClose() override;

private:
    void Availability();
    uint8_t ChooseKind() const;
    void Boxes();
    void RefreshCentre();
    void Layout();

    uint8_t& out_;
    uint8_t kind_ = 5;
    bool measure_ = false;
    bool segments_ = false;
    bool points_ = false;
    GeoObject* pendingStraight_ = nullptr;
    NumberEdit* numerator_ = nullptr;
    NumberEdit* denominator_ = nullptr;
    ObjectNameLabel* ratioName_ = nullptr;
    int barCentre_ = 0;
};

// Runs the dialogs over the current drawing's window (true on OK).
bool RunTranslateDialog(uint8_t& kind);
bool RunRotateDialog(uint8_t& kind);
bool RunDilateDialog(uint8_t& kind);

// Installs the dialogs and the window's key services of the transformations.
void InstallTransformDialogs();

} // namespace vistrel
