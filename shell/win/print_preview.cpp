/*
 * Shows the pages of a print in a preview dialog and connects printing to the rest of the program.
 * RunPrintPreview prepares the layout and opens the dialog on a copy of it; a change of scale
 * counts the pages again and repaints the pane, which plays the drawing onto a grid of pages. The
 * copy goes back to the caller when the dialog is accepted, and result 103 then prints the pages.
 * InstallPrinting registers the print commands, the cancel box and its polling as hooks, so it has
 * to run before those commands are used.
 */
#include "shell/win/print_preview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>

#include <cmath>

#include "model/messages.h"
#include "model/services_hooks.h"
#include "platform/metafile_device_context.h"
#include "platform/printer.h"
#include "platform/qt/metafile_painter.h"
#include "platform/qt/qt_device_context.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/scaled_drawing.h"
#include "render/text_styles.h"
#include "shell/dravel_commands.h"
#include "shell/interaction_modes.h"
#include "shell/picture_export.h"
#include "shell/print_job.h"
#include "shell/shell_services.h"
#include "shell/win/application.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

// The total for both sides: the block of pages is centred, which leaves at least about 5 pixels at
// each edge.
constexpr int kPreviewMargin = 10;
constexpr int kScaleTimerMs = 2000;
constexpr int16_t kHalfMargin = 381;   // 0.01 mm: 7.62 mm around the drawing

// The wvsprintf of item 111: %s and %u in turn.
std::string FormatStats(const std::string& format, const std::string& name, const int numbers[3])
{
    std::string out;
    int next = 0;
    // Each %s takes the name and each %u the next number, with 0 once the three are used up. "%s:
    // %u of %u" with the name A and the numbers 3, 5 and 2 gives "A: 3 of 5". Other percent signs
    // are copied as they are.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'u')) {
            out += format[i + 1] == 's' ? name : std::to_string(next < 3 ? numbers[next++] : 0);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// An empty text does not count as a number, so the callers use their fallback for it.
bool Digits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

// The pane --------------------------------------------------------------------------------

PreviewPane::PreviewPane(QWidget* parent, const PageLayout* layout) : QWidget(parent), layout_(layout)
{
    setObjectName("PreviewPane");
    // Qt does not clear the background for this widget, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const PageLayout& L = *layout_;
    const int W = width() - kPreviewMargin, H = height() - kPreviewMargin;
    // These values are divisors below or give the pane its size; a layout not yet prepared leaves
    // the pane blank.
    if (W <= 0 || H <= 0 || L.pageWidth <= 0 || L.pageHeight <= 0 || L.pixelMmX <= 0 || L.factorX <= 0)
        return;
    // The factor by which all the pages together exceed the pane; the larger one of the two
    // directions makes both fit. Two pages across of 4000 printer pixels at 0.05 in a pane 400
    // wide at 0.25 give 200 / 100 * 2 = 4. Each page then becomes 200 / (4 * 0.25) = 200 pixels
    // wide, and the two fill the 400.
    const double f = std::max(double(L.pageWidth) * L.deviceMmX / (W * L.pixelMmX) * L.pagesAcross,
                              double(L.pageHeight) * L.deviceMmY / (H * L.pixelMmY) * L.pagesDown);
    const int pw = int(std::lround(L.pageWidth * L.deviceMmX / (f * L.pixelMmX)));
    const int ph = int(std::lround(L.pageHeight * L.deviceMmY / (f * L.pixelMmY)));
    // Pane pixels for 1000 drawing units: factorX shrunk as the page is. With a page of 4000 shown
    // 200 wide, a factorX of 1000 gives 50, a scale of 0.05. The vertical value is derived from
    // this one through the pixel sizes, so the proportions hold on pixels that are not square.
    const int hx = pw * L.factorX / L.pageWidth;
    const int hy = int(std::lround(hx * L.pixelMmX / L.pixelMmY));
    const QSize blockSize(L.pagesAcross * pw, L.pagesDown * ph);
    block_ = QRect(QPoint((width() - blockSize.width()) / 2, (height() - blockSize.height()) / 2), blockSize);
    p.fillRect(block_, Qt::white);

    // The drawing lies on the pages as it will on paper: the centring
    // offsets are printer pixels, here scaled to the pane's pages.
    PointMapping m;
    m.scaleX = hx / 1000.0f;
    m.scaleY = hy / 1000.0f;
    m.sourceOriginX = L.paddedBounds.left;
    m.sourceOriginY = L.paddedBounds.top;
    m.deviceOriginX = static_cast<int16_t>(block_.left() + std::lround(double(L.offsetX) * pw / L.pageWidth));
    m.deviceOriginY = static_cast<int16_t>(block_.top() + std::lround(double(L.offsetY) * ph / L.pageHeight));
    // QRect's right and bottom lie one pixel inside the edge, hence the + 1: the clip must cover
    // the whole block.
    POINT corners[2] = {{static_cast<int16_t>(block_.left()), static_cast<int16_t>(block_.top())},
                        {static_cast<int16_t>(block_.right() + 1), static_cast<int16_t>(block_.bottom() + 1)}};
    // The drawing callback expects its clip in drawing coordinates, so the corners are mapped back
    // from the pane.
    MapPointsFromDevice(corners, 2, m);
    const RECT clip{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (L.drawCallback) {
        MetafileDevice device;
        // The drawing is recorded at the screen's resolution, or 96 without a window context, and
        // played below with the same value, so its size does not change on the way.
        device.logPixelsX = device.logPixelsY = WindowDC ? WindowDC->GetDeviceCaps(DeviceCap::LogPixelsX) : 96;
        device.horzRes = width();
        device.vertRes = height();
        MetafileDeviceContext dc(ScreenFontsShared(), device);
        L.drawCallback(dc, L.paddedBounds, clip, m, true);
        const std::vector<uint8_t> bytes = dc.Close();
        if (const std::optional<ParsedMetafile> parsed = ParseMetafile(bytes.data(), bytes.size())) {
            p.save();
            p.setClipRect(block_);
            PlayMetafile(p, *parsed, QTransform(), device.logPixelsX, device.logPixelsY);
            p.restore();
        }
    }

    // The page grid, numbered row by row in each page's lower right corner.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    const QRect b = block_;
    for (int i = 1; i <= L.pagesDown; ++i) {
        // Each line is computed from the full height, so rounding errors do not add up from page
        // to page.
        const int y = b.top() + b.height() * i / L.pagesDown;
        if (i < L.pagesDown)
            p.drawLine(b.left(), y, b.right(), y);
        for (int j = 1; j <= L.pagesAcross; ++j) {
            const int x = b.left() + b.width() * j / L.pagesAcross;
            // The vertical lines run over the full height, so they are drawn once, during the
            // first row.
            if (i == 1 && j < L.pagesAcross)
                p.drawLine(x, b.top(), x, b.bottom());
            // With 3 pages across, the first page of the second row is (2 - 1) * 3 + 1 = 4.
            const int number = (i - 1) * L.pagesAcross + j;
            p.drawText(QRect(x - 40, y - 22, 37, 20), Qt::AlignRight | Qt::AlignBottom, QString::number(number));
        }
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(b.adjusted(0, 0, 1, 1));
}

// The dialog ------------------------------------------------------------------------------

PrintPreviewDialog::PrintPreviewDialog(QWidget* parent, const DialogTemplate& t, PageLayout& layout,
                                       const std::string& name, int visible, int total, int kilobytes)
    : TemplateDialog(parent, t, false, 109), caller_(layout), copy_(layout)
{
    // The pane takes the place of item 110 and reads the dialog's copy of the layout, so after a
    // change an update is enough. Without the item pane_ stays null, which the later code checks
    // for.
    if (QWidget* placeholder = Control(110)) {
        pane_ = new PreviewPane(this, &copy_);
        pane_->setGeometry(placeholder->geometry());
        placeholder->hide();
    }
    const int numbers[3] = {visible, total, kilobytes};
    SetItemText(111, FormatStats(GetItemText(111), name, numbers));
    scaleGroup_ = new QButtonGroup(this);
    rangeGroup_ = new QButtonGroup(this);
    for (int id : {201, 202, 203})
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            scaleGroup_->addButton(b, id);
    for (int id : {210, 211})
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            rangeGroup_->addButton(b, id);
    for (int id : {204, 212, 213})
        if (QWidget* e = Control(id))
            e->installEventFilter(this);
    // idClicked reports clicks on the buttons. The radio is then already right, so SetScaleValue
    // is told not to set it again.
    connect(scaleGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 201)
            SetScaleValue(100, false);
        else if (id == 202)
            SetScaleValue(copy_.fitScale, false);
        else if (QWidget* e = Control(204))
            e->setFocus();
    });
    connect(rangeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 211)
            if (QWidget* e = Control(212))
                e->setFocus();
    });
    if (QLineEdit* e = ScaleEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { timer_.start(kScaleTimerMs); });
    for (int id : {212, 213})
        if (auto* e = qobject_cast<QLineEdit*>(Control(id)))
            connect(e, &QLineEdit::textEdited, this, [this] {
                // Typing a page number switches from all pages to the range.
                SetItemCheck(211, true);
                SetItemCheck(210, false);
            });
    // The timer repeats until the field loses the focus; the comparison below makes the repeats do
    // nothing once the scale is taken over.
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (std::optional<int> s = TypedScale(); s && *s != copy_.scale)
            SetScaleValue(*s, true);
    });

    PlaceBesideContent();
    const int shown = copy_.fitToPage ? copy_.fitScale : copy_.scale;
    SetItemText(204, std::to_string(shown));
    if (copy_.fitToPage) {
        copy_.scale = copy_.fitScale;
        ComputePages(copy_);
    }
    UpdateRadios();
    // Has to come before UpdatePageRange, which reads this button to decide whether to fill in the
    // full range.
    SetItemCheck(210, true);
    UpdatePageRange();
}

QLineEdit* PrintPreviewDialog::ScaleEdit() const { return qobject_cast<QLineEdit*>(Control(204)); }

// Accepts 10 to 999 in at most four digits: "0100" gives 100, while "", "9" and "1000" give
// nothing. The length is tested before the conversion, so the number cannot overflow.
std::optional<int> PrintPreviewDialog::TypedScale() const
{
    const QLineEdit* e = ScaleEdit();
    if (!e || !Digits(e->text()) || e->text().size() > 4)
        return std::nullopt;
    const int v = e->text().toInt();
    if (v < 10 || v > 999)
        return std::nullopt;
    return v;
}

void PrintPreviewDialog::UpdateRadios()
{
    // When fitting the page happens to need exactly 100, the button for 100 wins.
    const int id = copy_.scale == 100 ? 201 : copy_.scale == copy_.fitScale ? 202 : 203;
    SetItemCheck(id, true);
}

// Writes the number back and selects it even if the scale stays the same, but counts the pages
// again only on a change. The count must come before UpdatePageRange, which reads its result.
void PrintPreviewDialog::SetScaleValue(int value, bool updateRadios)
{
    SetItemText(204, std::to_string(value));
    SelectAllItemText(204);
    if (value == copy_.scale)
        return;
    copy_.scale = static_cast<int16_t>(value);
    if (updateRadios)
        UpdateRadios();
    ComputePages(copy_);
    UpdatePageRange();
    if (pane_)
        pane_->update();
}

// Brings the page fields in line with the number of pages. With all pages chosen they show the
// full range; with a range chosen, a number that is unreadable or too high becomes the last page,
// so 2 to 6 turns into 2 to 4 when four pages remain. A single page fixes both at 1 and disables
// the choice.
void PrintPreviewDialog::UpdatePageRange()
{
    const int pages = copy_.pagesAcross * copy_.pagesDown;
    const bool several = pages > 1;
    if (several) {
        if (GetItemCheck(210)) {
            SetItemText(212, "1");
            SetItemText(213, std::to_string(pages));
        } else {
            for (int id : {212, 213}) {
                const QString t = FromGbk(GetItemText(id));
                if (!Digits(t) || t.toInt() > pages)
                    SetItemText(id, std::to_string(pages));
            }
        }
    } else {
        SetItemText(212, "1");
        SetItemText(213, "1");
        SetItemCheck(210, true);
        SetItemCheck(211, false);
    }
    for (int id : {210, 211, 212, 213})
        EnableItem(id, several);
}

bool PrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    const bool isEdit = watched == Control(204) || watched == Control(212) || watched == Control(213);
    if (isEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Digits only; keys without text (arrows, deletion) pass.
        if (!text.isEmpty() && text[0].unicode() >= 32 && !text[0].isDigit()) {
            services::Beep();
            return true;
        }
    }
    if (watched == Control(204) && event->type() == QEvent::FocusOut) {
        timer_.stop();
        // With the left button down the focus is leaving through a click, and a message box would
        // cut into it. mousePressEvent and Accept read the field again themselves.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            if (std::optional<int> s = TypedScale()) {
                SetScaleValue(*s, true);
            } else {
                MessageDialog(HandleOf(this), 232, 234, 0x3001, 0, 1);
                // An unusable entry is replaced by the scale in force, and the user is brought
                // back to the field.
                SetItemText(204, std::to_string(copy_.scale));
                if (QWidget* e = Control(204))
                    e->setFocus();
            }
        }
    }
    if ((watched == Control(212) || watched == Control(213)) && event->type() == QEvent::FocusOut)
        UpdatePageRange();
    return TemplateDialog::eventFilter(watched, event);
}

// Receives presses on the dialog's own surface. Such a click need not take the focus from the
// scale field, so the typed scale is applied here.
void PrintPreviewDialog::mousePressEvent(QMouseEvent* event)
{
    if (const std::optional<int> s = TypedScale()) {
        if (*s != copy_.scale)
            SetScaleValue(*s, true);
    } else {
        services::Beep();
    }
    TemplateDialog::mousePressEvent(event);
}

bool PrintPreviewDialog::Accept()
{
    const std::optional<int> s = TypedScale();
    if (!s) {
        if (QWidget* e = Control(204))
            e->setFocus();
        return false;
    }
    // The user may accept before the timer has taken the typed scale over. The pages are counted
    // now, as the limits for the range below depend on them.
    if (*s != copy_.scale) {
        copy_.scale = static_cast<int16_t>(*s);
        ComputePages(copy_);
    }
    copy_.fitToPage = GetItemCheck(202) ? 1 : 0;
    const int pages = copy_.pagesAcross * copy_.pagesDown;
    const QString first = FromGbk(GetItemText(212)), last = FromGbk(GetItemText(213));
    // Unreadable fields stand for the first and the last page, and the rest is limited to the
    // pages that exist. A reversed range shrinks to its first page: 5 to 2 prints page 5.
    copy_.firstPage = static_cast<int16_t>(Digits(first) ? std::clamp(first.toInt(), 1, pages) : 1);
    copy_.lastPage = static_cast<int16_t>(Digits(last) ? std::clamp(last.toInt(), 1, pages) : pages);
    if (copy_.lastPage < copy_.firstPage)
        copy_.lastPage = copy_.firstPage;
    caller_ = copy_;
    return true;
}

void PrintPreviewDialog::ButtonPressed(int32_t id)
{
    switch (id) {
    case 1:
    // Both ids accept the layout; the id becomes the dialog's result, by which RunPrintPreview
    // knows whether to print.
    case 103:
        if (Accept())
            done(id);
        return;
    case 2:
        // Leaves without writing the copy back, so the caller's layout stays as it was when the
        // dialog opened.
        done(2);
        return;
    case 105:
        // Another printer may have other page sizes, so the copy is prepared again before the
        // range and the pane are brought up to date.
        if (Printer* printer = CurrentPrinter(); printer && printer->Setup(HandleOf(this)) && PrepareLayout(copy_)) {
            UpdatePageRange();
            if (pane_)
                pane_->update();
        }
        return;
    default:
        TemplateDialog::ButtonPressed(id);
    }
}

// Running it ------------------------------------------------------------------------------

int RunPrintPreview(QWidget* parent, PageLayout& layout, Dravel& dravel, const std::string& title)
{
    // Makes this drawing the current one for the whole preview and print, and puts the former one
    // back at the end. The result is 0 when the layout cannot be prepared or the dialog's template
    // is missing.
    Dravel* previous = SelectCurrentDravel(&dravel);
    const bool ready = PrepareLayout(layout);
    int result = 0;
    if (ready) {
        if (std::optional<DialogTemplate> t = LoadDialogResource(160)) {
            int visible = 0, total = 0;
            int64_t bytes = 0;
            for (GeoObject* o = dravel.objects; o; o = o->next) {
                // Undefined objects are left out of all three figures; hidden ones count in the
                // total and the size but not as visible.
                if (!o->defined)
                    continue;
                ++total;
                visible += !o->hidden;
                bytes += o->recordSize;
            }
            // The + 1 keeps a small drawing from showing 0: 500 bytes give 1 and 2048 bytes give
            // 3.
            PrintPreviewDialog dialog(parent, *t, layout, title, visible, total, static_cast<int>(bytes / 1024 + 1));
            result = ExecDialog(dialog);
            if (result == 103)
                PrintLayoutPages(layout, dravel, title);
        }
    }
    if (previous != &dravel)
        SelectCurrentDravel(previous);
    return result;
}

namespace {

DravelWindow* WindowOf(Dravel* d)
{
    MainFrame* f = TheFrame();
    if (!f || !d)
        return nullptr;
    // Windows are matched by the address of the drawing they hold, so a copy of a drawing would
    // not be found.
    for (DravelWindow* w : f->findChildren<DravelWindow*>())
        if (&w->dravel == d)
            return w;
    return nullptr;
}

void PrepareBounds(DravelWindow& w)
{
    // GetVisibleBounds is given no drawing, so the window's own is made current for the call.
    Dravel* previous = SelectCurrentDravel(&w.dravel);
    SetLayoutBounds(w.pageLayout, GetVisibleBounds(true, false), kHalfMargin);
    if (previous != &w.dravel)
        SelectCurrentDravel(previous);
}

} // namespace

namespace {

// The cancel box of a print (dialog 163): modal to the program while the
// pages are drawn, so its button is the only input the print's abort
// procedure lets through. Its button, Esc and its close box stop the print.
class PrintCancelBox : public TemplateDialog {
public:
    PrintCancelBox(QWidget* parent, const DialogTemplate& t, const std::string& title) : TemplateDialog(parent, t)
    {
        // Set before the box is shown, because Qt applies a changed modality only at the next
        // show.
        setWindowModality(Qt::ApplicationModal);
        SetItemText(kPrintedTitle, title);
        PlaceBesideContent();
    }
    // Does not close the box: it just asks the print to stop, and the box stays until
    // HideCancelBox deletes it.
    void reject() override { PrintCancelled = 1; }

protected:
    void ButtonPressed(int32_t id) override
    {
        if (id == 2)
            PrintCancelled = 1;
    }

private:
    static constexpr int32_t kPrintedTitle = 101;
};

// The main frame is the box's parent and may delete it; the QPointer then turns null instead of
// dangling.
QPointer<PrintCancelBox> CancelBox;
QElapsedTimer SinceCancelPoll;
// The input waiting is looked at this often while a print is drawn.
constexpr int kCancelPollMs = 30;

void ShowCancelBox(const std::string& title)
{
    delete CancelBox.data();
    std::optional<DialogTemplate> t = LoadDialogResource(163);
    if (!t)
        return;
    CancelBox = new PrintCancelBox(TheFrame(), *t, title);
    CancelBox->show();
    // An invalid timer makes the first poll go through without waiting.
    SinceCancelPoll.invalidate();
    // Lets the box appear before the drawing of the pages keeps the program busy.
    QApplication::processEvents();
}

void HideCancelBox()
{
    delete CancelBox.data();
    CancelBox = nullptr;
}

// What the handlers of the waiting input may see of the print: the drawing
// and the context as on screen; the print's own come back afterwards.
void PollCancelBox()
{
    // Calls less than 30 ms after the last poll return at once, so the drawing code can call this
    // often at little cost.
    if (!CancelBox || (SinceCancelPoll.isValid() && SinceCancelPoll.elapsed() < kCancelPollMs))
        return;
    // processEvents may run any waiting handler, such as a window's repaint, which works with
    // these same globals. They are held in locals here and put back afterwards, including the
    // current drawing, which a handler may have changed.
    DeviceContext* dc = CurrentDC;
    Dravel* dravel = CurrentDravel;
    const uint8_t printMode = PrintMode, erase = EraseMode;
    CurrentDC = WindowDC;
    PrintMode = 0;
    EraseMode = 0;
    QApplication::processEvents();
    CurrentDC = dc;
    CurrentDravel = dravel;
    PrintMode = printMode;
    EraseMode = erase;
    // Restarted after the events are handled, so the time they took does not count towards the
    // next interval.
    SinceCancelPoll.restart();
}

} // namespace

void InstallPrinting()
{
    PrintJobHooks& job = GetPrintJobHooks();
    job.showCancelBox = ShowCancelBox;
    job.hideCancelBox = HideCancelBox;
    GetScaledDrawServices().pollPrintCancel = PollCancelBox;
    DravelCommandHooks& h = GetDravelCommandHooks();
    h.printDrawing = [](Dravel* d) {
        DravelWindow* w = WindowOf(d);
        if (!w)
            return;
        // The bounds are taken afresh for each print, since the drawing may have changed since the
        // last one.
        PrepareBounds(*w);
        PrintLayout(w->pageLayout, w->dravel, w->Title());
    };
    h.printPreview = [](Dravel* d) {
        DravelWindow* w = WindowOf(d);
        if (!w)
            return;
        PrepareBounds(*w);
        w->pageLayout.centred = 1;
        SetLayoutScale(w->pageLayout, w->pageLayout.scale);
        // The window's own layout is passed by reference, so the settings accepted in the preview
        // stay with the window.
        RunPrintPreview(w->window(), w->pageLayout, w->dravel, w->Title());
    };
    // Answers 0 when the dialog is cancelled or has no template, otherwise the id of the chosen
    // button, 102 or 103; 102 is checked at the start.
    GetPictureServices().runCopyTracesDialog = [] {
        std::optional<DialogTemplate> t = LoadDialogResource(157);
        if (!t)
            return 0;
        TemplateDialog dialog(QApplication::activeWindow(), *t, false, 157);
        dialog.SetItemCheck(102, true);
        dialog.PlaceBesideContent();
        if (ExecDialog(dialog) != 1)
            return 0;
        return dialog.GetItemCheck(102) ? 102 : 103;
    };
}

} // namespace vistrel
