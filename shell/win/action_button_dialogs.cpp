// The dialogs of action buttons and animations: the speed of a new Move
// button (174), the pairing of points with paths (158), and the pause of a
// series between its members.
#include "shell/win/action_button_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMoveEvent>
#include <QThread>

#include <algorithm>

#include "commands/action_buttons.h"
#include "geometry/animation.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "platform/motion_loop.h"
#include "platform/qt/qt_motion_loop.h"
#include "shell/blink.h"
#include "shell/shell_services.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

namespace {

constexpr int32_t kAnimateButton = 112;
constexpr int kMostListRows = 8;

QWidget* DialogOwner() { return QApplication::activeWindow(); }

// Where the animation dialog was last closed, for the next opening.
QPoint LastAnimationDialogPosition(-1, -1);

// Edits AnimationTable in place through the list and the combo boxes. Rows run opposite to the
// table: with 3 entries, row 0 is entry 3 and row 2 is entry 1, so the entry is AnimationCount -
// row.
class AnimationDialog : public TemplateDialog {
public:
    AnimationDialog(QWidget* parent, const DialogTemplate& t) : TemplateDialog(parent, t, false, 158)
    {
        list_ = qobject_cast<QListWidget*>(Control(105));
        direction_ = qobject_cast<QComboBox*>(Control(102));
        path_ = qobject_cast<QComboBox*>(Control(103));
        speed_ = qobject_cast<QComboBox*>(Control(104));
        pointText_ = qobject_cast<QLabel*>(Control(101));
        // If a control is missing, nothing is connected and current_ stays -1, so moveEvent finds
        // no entry to blink.
        if (!list_ || !direction_ || !path_ || !speed_ || !pointText_)
            return;
        pointText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (auto* hint = qobject_cast<QLabel*>(Control(99)))
            hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        GrowListForEntries();
        for (int e = 1; e <= AnimationCount; ++e)
            list_->insertItem(0, FromGbk(AnimationSentence(e)));
        // The item's position is the value stored in the entry: 2433 is mode 0 and 2435 is mode 2.
        // The speeds below work alike.
        for (int32_t s = 2433; s <= 2435; ++s)
            direction_->addItem(FromGbk(ResString(s)));
        for (int32_t s = 2438; s <= 2440; ++s)
            speed_->addItem(FromGbk(ResString(s)));
        // Only selected objects that are not points are offered. The pointer travels as item data,
        // so the objects must outlive the dialog.
        if (CurrentDravel)
            for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext)
                if (o->kind != okPoint)
                    path_->addItem(FromGbk(AnimationPathItem(o)), QVariant::fromValue(reinterpret_cast<quintptr>(o)));
        ShowEditRow(false);
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (updating_ || row < 0)
                return;
            SelectStatement(row);
            if (!rowShown_)
                ShowEditRow(true);
        });
        connect(direction_, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (AnimationEntry* a = Current(); a && !updating_ && i >= 0) {
                a->mode = static_cast<uint8_t>(i);
                RebuildSentence();
            }
        });
        connect(speed_, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (AnimationEntry* a = Current(); a && !updating_ && i >= 0) {
                a->speed = static_cast<uint8_t>(i);
                RebuildSentence();
            }
        });
        connect(path_, &QComboBox::currentIndexChanged, this, [this](int i) {
            AnimationEntry* a = Current();
            if (!a || updating_ || i < 0)
                return;
            // The old path stops blinking before it is overwritten, while the entry still tells
            // which object it was.
            BlinkObject(boRemove, a->path);
            a->path = reinterpret_cast<GeoObject*>(path_->itemData(i).value<quintptr>());
            BlinkObject(boAdd, a->path);
            RebuildSentence();
        });
        // A single pairing is selected at once. This needs the connection made above, which runs
        // SelectStatement.
        if (AnimationCount == 1) {
            list_->setCurrentRow(0);
            ShowEditRow(true);
        }
    }

    void ShowAtItsPlace()
    {
        PlaceBesideContent();
        // A negative x counts as no remembered place, and the placement just made stands.
        if (LastAnimationDialogPosition.x() >= 0)
            move(LastAnimationDialogPosition);
    }

    void Finish()
    {
        LastAnimationDialogPosition = pos();
        BlinkObject(boRemove, nullptr);
    }

protected:
    void ButtonPressed(int32_t id) override
    {
        // A result of its own lets RunAnimationDialog tell Animate from the other ways of closing.
        if (id == kAnimateButton)
            done(kAnimateButton);
        else
            TemplateDialog::ButtonPressed(id);
    }
    void moveEvent(QMoveEvent* event) override
    {
        TemplateDialog::moveEvent(event);
        if (AnimationEntry* a = Current()) {
            BlinkObject(boRemove, nullptr);
            BlinkObject(boAdd, a->path);
            BlinkObject(boAdd, a->point);
        }
    }

private:
    AnimationEntry* Current() const
    {
        const int e = AnimationCount - current_;
        // Null when no row is chosen, the table is missing or the row is out of range; the
        // handlers rely on this to do nothing.
        return current_ >= 0 && AnimationTable && e >= 1 && e <= AnimationCount ? &AnimationTable[e - 1] : nullptr;
    }

    // The list shows up to eight sentences; everything below it moves down
    // by what it grows.
    void GrowListForEntries()
    {
        // An empty table still gets one row, and 12 entries get 8. With 3 rows of height 16 and a
        // frame width of 1 the list wants 48 + 4 + 2 = 54; it is never shrunk.
        const int rows = std::clamp<int>(AnimationCount, 1, kMostListRows);
        const int wanted = rows * list_->fontMetrics().height() + 4 + 2 * list_->frameWidth();
        const int delta = wanted - list_->height();
        if (delta <= 0)
            return;
        list_->resize(list_->width(), wanted);
        const int listBottom = list_->y();
        for (int32_t id : {99, 101, 102, 103, 104, 130, 112, 2, 998})
            if (QWidget* w = Control(id); w && w->y() > listBottom)
                w->move(w->x(), w->y() + delta);
        if (QWidget* frame = Control(100))
            frame->resize(frame->width(), frame->height() + delta);
        setFixedSize(width(), height() + delta);
    }

    void ShowEditRow(bool show)
    {
        rowShown_ = show;
        for (int32_t id : {101, 102, 103, 104})
            ShowItemIf(id, show);
        ShowItemIf(99, !show);
    }

    void SelectStatement(int i)
    {
        current_ = i;
        AnimationEntry* a = Current();
        if (!a)
            return;
        const int e = AnimationCount - i;
        // Keeps the combo box handlers quiet: setting the boxes would otherwise write to the entry
        // and rebuild its row.
        updating_ = true;
        QString text = FromGbk(AnimationPointText(e, true));
        if (pointText_->fontMetrics().horizontalAdvance(text) > pointText_->width() - 4)
            text = FromGbk(AnimationPointText(e, false));
        pointText_->setText(text);
        // A stored value above 2 shows as the third choice, while the entry itself keeps it.
        direction_->setCurrentIndex(std::min<int>(a->mode, 2));
        speed_->setCurrentIndex(std::min<int>(a->speed, 2));
        for (int k = 0; k < path_->count(); ++k)
            if (reinterpret_cast<GeoObject*>(path_->itemData(k).value<quintptr>()) == a->path)
                path_->setCurrentIndex(k);
        updating_ = false;
        BlinkObject(boRemove, nullptr);
        BlinkObject(boAdd, a->point);
        BlinkObject(boAdd, a->path);
    }

    void RebuildSentence()
    {
        const int row = current_;
        const int e = AnimationCount - row;
        updating_ = true;
        // takeItem gives up ownership, hence the delete. Removing the row moves the list's current
        // row; updating_ stops that from reaching SelectStatement, so current_ still names this
        // row.
        delete list_->takeItem(row);
        list_->insertItem(row, FromGbk(AnimationSentence(e)));
        list_->setCurrentRow(row);
        updating_ = false;
    }

    QListWidget* list_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* path_ = nullptr;
    QComboBox* speed_ = nullptr;
    QLabel* pointText_ = nullptr;
    // A list row, not a table index; -1 until a row is selected.
    int current_ = -1;
    bool rowShown_ = false;
    bool updating_ = false;
};

} // namespace

bool RunMoveSpeedDialog(uint8_t& speed)
{
    auto t = LoadDialogResource(174);
    // A missing template counts as accepted, with speed left as the caller set it.
    if (!t)
        return true;
    TemplateDialog dialog(DialogOwner(), *t);
    dialog.SetItemCheck(105, true);
    if (ExecDialog(dialog) != 1)
        return false;
    // Reached only when accepted. 103, 104 and 105 give 0, 1 and 2, and with none of them checked
    // the result is 3. 105 was checked before the dialog opened, so 2 is the default.
    speed = dialog.GetItemCheck(103) ? 0 : dialog.GetItemCheck(104) ? 1 : dialog.GetItemCheck(105) ? 2 : 3;
    return true;
}

bool RunAnimationDialog()
{
    auto t = LoadDialogResource(158);
    // Without its template the dialog is passed over as if Animate had been pressed.
    if (!t)
        return true;
    AnimationDialog dialog(DialogOwner(), *t);
    dialog.ShowAtItsPlace();
    const int result = ExecDialog(dialog);
    // Runs for every result, so the place is remembered and the blinking ends on a cancel too.
    dialog.Finish();
    shell::UpdateMainWindow();
    return result == kAnimateButton;
}

bool WaitForClick(uint32_t ms, QWidget* pane, POINT origin)
{
    // The pane's presses are taken by a loop of its own while the series waits.
    QtMotionLoop loop(pane, origin);
    const uint32_t start = shell::TickCount();
    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 4 is 10 ms. With ms at 0
    // the pane is not polled at all.
    while (shell::TickCount() - start < ms) {
        // The signed difference does the same for the busy cursor: due at 1000, a tick of 1005
        // gives 5 and steps it, while 995 gives -5 and does not.
        if (static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0)
            StepBusyCursor();
        MotionEvent e;
        bool taken = false;
        // Empties the queue before any sleep; messages other than a press are taken and dropped.
        while (loop.TakeMouseMessage(e, true)) {
            taken = true;
            if (e.kind == MotionEventKind::buttonDown)
                return true;
        }
        if (!taken)
            QThread::msleep(5);
    }
    return false;
}

} // namespace vistrel
