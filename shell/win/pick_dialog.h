#pragma once
// Dialogs that stay open while the user picks objects in the drawing: the
// Translate, Rotate and Dilate dialogs pick their parameters from the figure,
// the calculator picks measurements. While one runs, the current drawing's
// pane keeps taking the mouse, but its moves and presses go to the dialog:
// the dialog hit-tests the drawing, asks its concrete type whether the object
// under the cursor may be picked, shows a prompt and the pick cursor, and
// reports a click. Everything else of the main window waits, as under a
// modal dialog.
//
// ObjectNameLabel shows a chosen object in the dialog by its name, the font
// shrunk until a markup name fits.
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <string>

#include "model/geo_object.h"
#include "platform/screen_types.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

class ObjectNameLabel;

class PickDialog : public TemplateDialog {
    Q_OBJECT
public:
    PickDialog(QWidget* parent, const DialogTemplate& t, int32_t helpContext);
    ~PickDialog() override;

    // Runs the dialog until it ends (as the program's dialogs run: the
    // interaction modes end first) and answers the id that ended it.
    int Run();
    // The picking dialog open now, nullptr when none.
    static PickDialog* Active();

    // The mouse over the current drawing's pane (a move or a left press), at
    // a point in drawing coordinates.
    enum class PickMessage { MouseMove, ButtonDown };
    void PickMouse(PickMessage message, POINT p);
    // The object a click at p would pick: the newest defined, shown object
    // hit there that the dialog accepts.
    GeoObject* CandidateAt(POINT p);

    static QColor BackgroundColour() { return QColor(192, 192, 192); }

protected:
    virtual bool AcceptsObject(GeoObject* obj, POINT p) = 0;
    virtual void ShowPrompt(GeoObject* obj) = 0;
    // The base clears the status text.
    virtual void ObjectClicked(GeoObject* obj, POINT p);
    // The OK button's validation; false keeps the dialog open.
    virtual bool CanClose() { return true; }

    void ButtonPressed(int32_t id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

    void ClearPickStatus();
    // The status text: a prompt string followed by the object's name.
    void ShowPickStatus(const std::string& text);
    // An ObjectNameLabel in the place of an item, showing obj (or its own text).
    ObjectNameLabel* InitPickDialogLabel(int32_t id, GeoObject* obj);

private:
    QWidget* PaneViewport() const;
    QPointer<QEventLoop> loop_;
    PickDialog* outer_ = nullptr;
};

// The name of an object drawn on the dialog's grey, centred.
class ObjectNameLabel : public QWidget {
    Q_OBJECT
public:
    explicit ObjectNameLabel(QWidget* parent, GeoObject* object = nullptr);

    GeoObject* Object() const { return object_; }
    // Shows another object (nullptr: the control's own text); the text and
    // font are made again at the next paint.
    void SetObject(GeoObject* object);
    void SetOwnText(const std::string& gbk);
    // The text shown (GBK), formatted at the first paint.
    const std::string& Text() const { return text_; }
    int16_t TextHeight() const { return textHeight_; }
    int16_t TextWidth() const { return textWidth_; }
    int16_t FittedSize() const { return fittedSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GeoObject* object_ = nullptr;
    std::string ownText_;
    std::string text_;
    bool fontMade_ = false;
    bool markup_ = false;
    int16_t fittedSize_ = 0;
    int16_t textHeight_ = 0;
    int16_t textWidth_ = 0;
};

} // namespace vistrel
