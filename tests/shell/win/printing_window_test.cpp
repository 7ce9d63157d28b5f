// Printing in the real program into PDF files: a drawing on one page and,
// at a larger scale chosen in Print Preview, over several; the preview's
// pages and page range; a long text list paginated and capped at 100 pages.
// poppler's pdfinfo and pdftotext read the files back.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "model/memory.h"
#include "model/messages.h"
#include "platform/qt/qt_printer.h"
#include "platform/text_encoding.h"
#include "render/scaled_drawing.h"
#include "render/text_styles.h"
#include "shell/dravel_commands.h"
#include "shell/preferences.h"
#include "shell/text_printer.h"
#include "shell/win/print_preview.h"
#include "tests/shell/win/output_test_support.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
using namespace testing_output;

// Runs pdfinfo with its output sent to a side file next to the PDF, then takes the number after
// "Pages:". It gives -1 when the command fails or no such line is found, so a missing or
// unreadable PDF can't pass for one with the expected count.
int PdfPages(const std::string& pdf)
{
    const std::string info = pdf + ".info";
    if (RunCommand("pdfinfo '" + pdf + "' > '" + info + "' 2>/dev/null") != 0)
        return -1;
    std::smatch m;
    const std::string text = ReadFile(info);
    if (!std::regex_search(text, m, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(m[1]);
}

// Converts the PDF with pdftotext into a side file and reads that back. The -layout option keeps
// text in its place on the page, so the words of one printed line stay together and can be
// searched for as one string.
std::string PdfText(const std::string& pdf)
{
    const std::string out = pdf + ".txt";
    RunCommand("pdftotext -layout '" + pdf + "' '" + out + "' 2>/dev/null");
    return ReadFile(out);
}

// A test prepares the printer device, arms a timer that will answer the dialog, and only then
// gives the command. The order matters because the command doesn't return while its modal dialog
// is open; the timer fires inside that dialog's event loop.
class PrintingWindowTest : public DrawingAtSizeTest<480, 360> {
protected:
    // Only names the output file; nothing is printed yet. The name stays on the application's
    // printer device, so later prints in the same test go to the same file until it is set again.
    std::string PrintTo(const char* name)
    {
        const std::string pdf = PathOf(name);
        app_->PrinterDevice()->SetOutputFile(QString::fromStdString(pdf));
        return pdf;
    }
    void AddCaption(const char* utf8, RECT bounds)
    {
        // None of the calls below is told which window to work on, so the pane is made current
        // before the caption is created.
        window_->Pane()->MakeCurrent();
        CaptionObject* c = NewCaption(tiCaption, ckFree);
        ASSERT_TRUE(c);
        const std::string gbk = Utf8ToGbk(utf8);
        void* text = nullptr;
        // One byte more than the GBK length, for the terminating zero that the memcpy brings along
        // from c_str().
        ASSERT_TRUE(AllocMemorySized(text, gbk.size() + 1));
        std::memcpy(text, gbk.c_str(), gbk.size() + 1);
        // The caption keeps this pointer, and the block isn't freed here.
        c->text = static_cast<char*>(text);
        c->bounds = bounds;
        c->defined = 1;
        AddObject(c);
        MeasureCaption(c, true);
        DrawObject(c);
    }
    // Runs Print Preview; inspect sees the open dialog and ends it.
    int Preview(const std::function<void(PrintPreviewDialog&)>& inspect)
    {
        // Looks once, without trying again: the dialog must be visible by the first pass of the
        // event loop, otherwise the failure below is recorded. The callback holds inspect by
        // reference, which works because Command stays inside the dialog until inspect has ended
        // it.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<PrintPreviewDialog*>(w); d && d->isVisible()) {
                    inspect(*d);
                    return;
                }
            ADD_FAILURE() << "no preview dialog";
        });
        window_->Command(cmPrintPreview, false);
        Pump();
        return 0;
    }
    // Answers the printer choice when it opens: a PDF file of that name, or
    // (empty) Cancel. Counts the choices shown.
    void AnswerPrinterChoice(const std::string& pdf, int tries = 400)
    {
        // Looks every 5 ms, arming a new timer after each miss, up to 401 times or about two
        // seconds. Running out of tries is silent here; the test notices it by choicesShown_.
        QTimer::singleShot(5, &timerOwner_, [this, pdf, tries] {
            auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!d) {
                if (tries > 0)
                    AnswerPrinterChoice(pdf, tries - 1);
                return;
            }
            // Counted before the answer, so cancelled and accepted choices both show up in the
            // total.
            ++choicesShown_;
            if (pdf.empty()) {
                d->reject();
                return;
            }
            // The dialog's own file name field is found by its object name. Without such a field,
            // the dialog is accepted with whatever it holds.
            if (auto* file = d->findChild<QLineEdit*>("filename"))
                file->setText(QString::fromStdString(pdf));
            d->accept();
        });
    }
    // Presses the preview's Print once the preview shows.
    void PrintFromPreviewWhenItShows(int tries = 400)
    {
        // Polls because the preview may come late: without a printer, the printer choice has to be
        // answered first. Button 103 is the preview's Print.
        QTimer::singleShot(5, &timerOwner_, [this, tries] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<PrintPreviewDialog*>(w); d && d->isVisible()) {
                    d->PressButton(103);
                    return;
                }
            if (tries > 0)
                PrintFromPreviewWhenItShows(tries - 1);
        });
    }
    // Stops the next print from its cancel box as soon as the box shows.
    void CancelNextPrint(int tries = 400)
    {
        // A delay of 0 looks again on each pass of the event loop, as the cancel box may be up
        // only briefly. The 401 tries are therefore counted in passes, not in time.
        QTimer::singleShot(0, &timerOwner_, [this, tries] {
            // Other dialogs can be TemplateDialogs too; template 163 tells the cancel box apart
            // from them.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = dynamic_cast<TemplateDialog*>(w); box && box->isVisible() && box->Template().id == 163) {
                    ++cancelBoxesShown_;
                    static_cast<QAbstractButton*>(box->Control(2))->click();
                    return;
                }
            if (tries > 0)
                CancelNextPrint(tries - 1);
        });
    }
    // Both counters run through the whole test and aren't reset between prints, so a second dialog
    // is expected as 2, not 1.
    int choicesShown_ = 0;
    int cancelBoxesShown_ = 0;
    // The answers' timers go with the test.
    QObject timerOwner_;
};

TEST_F(PrintingWindowTest, PrintWritesTheDrawingOnOnePageWithItsText)
{
    VISTREL_NEED_TOOL("pdfinfo");
    VISTREL_NEED_TOOL("pdftotext");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    // The caption gives the page text that pdftotext can find; the figure alone wouldn't prove
    // that text is printed.
    AddCaption("Triangle ABC", {40, 200, 160, 220});
    const std::string pdf = PrintTo("drawing.pdf");
    window_->Command(cmPrint, false);
    Pump();
    EXPECT_TRUE(box.shown().empty());
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_NE(PdfText(pdf).find("Triangle ABC"), std::string::npos);
}

TEST_F(PrintingWindowTest, PreviewShowsOnePageWithTheRangeDisabledThenMorePagesAtALargerScale)
{
    VISTREL_NEED_TOOL("pdfinfo");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    AddCaption("Triangle ABC", {40, 200, 160, 220});
    const std::string pdf = PrintTo("large.pdf");
    // Filled in while the preview is open and compared with the finished PDF after it has closed.
    int pagesAt999 = 0;
    Preview([&](PrintPreviewDialog& d) {
        // A reference into the dialog's own layout, so the reads after SetScaleValue see the new
        // scale and page counts.
        PageLayout& L = d.WorkingCopy();
        EXPECT_EQ(L.scale, 100);
        EXPECT_EQ(L.pagesAcross * L.pagesDown, 1);
        EXPECT_TRUE(d.GetItemCheck(201));
        EXPECT_FALSE(d.Control(212)->isEnabled());
        // The pane shows the page with the drawing on it.
        const QImage shown = d.Pane()->grab().toImage();
        const QRect block = d.Pane()->Block();
        ASSERT_FALSE(block.isEmpty());
        // The block is trimmed by 3 pixels on each side so that the page's border doesn't count as
        // ink; what is left must come from the drawing.
        EXPECT_TRUE(InkBounds(shown.copy(block.adjusted(3, 3, -3, -3))));

        d.ScaleEdit()->setFocus();
        // setText doesn't emit textEdited, so the field alone wouldn't announce the change;
        // SetScaleValue below applies it directly.
        d.ScaleEdit()->setText("999");
        d.SetScaleValue(999, true);
        pagesAt999 = L.pagesAcross * L.pagesDown;
        EXPECT_GT(pagesAt999, 1);
        EXPECT_TRUE(d.GetItemCheck(203));
        EXPECT_TRUE(d.Control(212)->isEnabled());
        // The range's end follows the page count, so the whole drawing is printed unless the user
        // narrows it.
        EXPECT_EQ(d.GetItemText(213), std::to_string(pagesAt999));
        d.PressButton(103);
    });
    EXPECT_TRUE(box.shown().empty());
    // Printing from the preview carries the working copy's scale over to the window; the next test
    // shows that cancelling doesn't.
    EXPECT_EQ(window_->pageLayout.scale, 999);
    EXPECT_EQ(PdfPages(pdf), pagesAt999);
}

TEST_F(PrintingWindowTest, CancellingThePreviewLeavesTheScaleAsItWas)
{
    test::RecordingMessageBox box;
    BuildFigure(window_);
    PrintTo("unused.pdf");
    Preview([&](PrintPreviewDialog& d) {
        d.SetScaleValue(250, true);
        // Button 2 is Cancel: the 250 was set only in the working copy and is dropped with it.
        d.PressButton(2);
    });
    EXPECT_EQ(window_->pageLayout.scale, 100);
}

TEST_F(PrintingWindowTest, ATypedScaleIsTakenAfterTwoSecondsAndABadOneIsRefused)
{
    test::RecordingMessageBox box;
    BuildFigure(window_);
    PrintTo("unused.pdf");
    Preview([&](PrintPreviewDialog& d) {
        QLineEdit* edit = d.ScaleEdit();
        edit->setFocus();
        edit->setText("300");
        // Emitted by hand, since setText signals only textChanged. This stands for typing and
        // starts the wait before the scale is taken.
        Q_EMIT edit->textEdited(edit->text());
        QElapsedTimer t;
        t.start();
        // Keeps the event loop running so the dialog's delay can expire, and gives up after 5
        // seconds instead of hanging.
        while (d.WorkingCopy().scale != 300 && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(d.WorkingCopy().scale, 300);
        // Shows that the value isn't taken on the first keystroke. The bound is 1900 rather than
        // 2000 to allow for a timer that fires slightly early.
        EXPECT_GE(t.elapsed(), 1900);
        EXPECT_TRUE(d.GetItemCheck(203));
        // Out of range: leaving the field says so and puts the scale back.
        for (const char* bad : {"9", "1000"}) {
            // The nearest values outside the range 10 to 999, one on each side.
            SCOPED_TRACE(bad);
            box.Clear();
            edit->setFocus();
            // Lets the focus settle in the field before its text changes; moving it to control 1
            // afterwards is what triggers the check.
            QApplication::processEvents();
            edit->setText(bad);
            d.Control(1)->setFocus();
            QApplication::processEvents();
            ASSERT_EQ(box.shown().size(), 1u);
            EXPECT_NE(box.last().TextUtf8().find("10 至 999"), std::string::npos);
            // 300 is the last scale accepted above, so both refusals must return to it.
            EXPECT_EQ(edit->text().toStdString(), "300");
        }
        // Both ends of the range are valid. Here leaving the field takes the value at once,
        // without the two-second wait.
        for (const char* good : {"10", "999"}) {
            box.Clear();
            edit->setFocus();
            QApplication::processEvents();
            edit->setText(good);
            d.Control(1)->setFocus();
            QApplication::processEvents();
            EXPECT_TRUE(box.shown().empty()) << good;
            EXPECT_EQ(d.WorkingCopy().scale, std::stoi(good));
        }
        d.PressButton(2);
    });
}

TEST_F(PrintingWindowTest, AnEmptyDrawingHasNothingToPrint)
{
    test::RecordingMessageBox box;
    PrintTo("empty.pdf");
    window_->Command(cmPrint, false);
    Pump();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().TextUtf8().find("没 有 什 么 要 打 印"), std::string::npos);
}

TEST_F(PrintingWindowTest, ALongTextIsPaginatedAndPrintedWithEveryLine)
{
    VISTREL_NEED_TOOL("pdfinfo");
    VISTREL_NEED_TOOL("pdftotext");
    const std::string pdf = PrintTo("text.pdf");
    TextPrinter tp;
    // Lines are asked for by number, starting at 1, and false ends the list. Every fiftieth line
    // from the first, 1, 51, 101 up to 251, is a bold heading.
    tp.lineSource = [](int16_t n, uint8_t, std::string& text, int16_t, bool& bold) {
        if (n > 300)
            return false;
        text = "Line " + std::to_string(n) + (n % 50 == 1 ? " heading" : "");
        bold = n % 50 == 1;
        return true;
    };
    TextStyle style;
    style.pointSize = 12;
    ASSERT_EQ(PrintTextList(tp, 0, style, "listing"), PrintResult::Printed);
    ASSERT_GT(tp.pageCount, 1);
    EXPECT_EQ(PdfPages(pdf), tp.pageCount);
    const std::string text = PdfText(pdf);
    for (const char* line : {"Line 1 heading", "Line 2", "Line 150", "Line 300"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Each page starts where the one before ended.
    EXPECT_EQ(tp.pageStarts[0], 1);
    // The entry after the last page holds the line that would come next: 301 after 300 lines.
    EXPECT_EQ(tp.pageStarts[tp.pageCount], 301);
}

TEST_F(PrintingWindowTest, AListLongerThanAHundredPagesPrintsAHundred)
{
    VISTREL_NEED_TOOL("pdfinfo");
    const std::string pdf = PrintTo("long.pdf");
    TextPrinter tp;
    // Printing 20000 rows on 100 pages would take 200 rows a page, far more than fit at 24 points,
    // so the page limit ends this list and not its source. The number still fits the int16_t line
    // counter.
    tp.lineSource = [](int16_t n, uint8_t, std::string& text, int16_t, bool& bold) {
        bold = false;
        text = "row " + std::to_string(n);
        return n <= 20000;
    };
    TextStyle style;
    style.pointSize = 24;
    // Reaching the limit counts as a normal print, not as a failure.
    ASSERT_EQ(PrintTextList(tp, 0, style, "long"), PrintResult::Printed);
    EXPECT_EQ(tp.pageCount, kMaxPrintedPages);
    EXPECT_EQ(PdfPages(pdf), kMaxPrintedPages);
}

// Without a printer, Print says so (message 233) and offers the printer
// choice; cancelled, nothing prints. The printer stays usable: a PDF file
// chosen afterwards is written, and Print Preview reaches a PDF file through
// the choice it offers.
TEST_F(PrintingWindowTest, WithoutAPrinterPrintSaysSoOffersAChoiceAndStaysUsable)
{
    VISTREL_NEED_TOOL("pdfinfo");
    VISTREL_NEED_TOOL("pdftotext");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    AddCaption("Triangle ABC", {40, 200, 160, 220});
    // An empty name takes the PDF output away, so the print has to look for a real printer.
    app_->PrinterDevice()->SetOutputFile(QString());
    // With a printer installed, message 233 wouldn't come up and the job could reach paper.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    AnswerPrinterChoice("");
    window_->Command(cmPrint, false);
    Pump();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(233));
    EXPECT_EQ(choicesShown_, 1);

    const std::string later = PrintTo("later.pdf");
    window_->Command(cmPrint, false);
    Pump();
    // Still the one message from the first attempt: printing to a file adds none.
    EXPECT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(PdfPages(later), 1);
    EXPECT_NE(PdfText(later).find("Triangle ABC"), std::string::npos);

    // The preview's way: message 233, a PDF file chosen, then Print.
    app_->PrinterDevice()->SetOutputFile(QString());
    const std::string chosen = PathOf("chosen.pdf");
    // Both answers are armed before the command. The printer choice comes up first, and the Print
    // helper goes on polling until the preview follows it.
    AnswerPrinterChoice(chosen);
    PrintFromPreviewWhenItShows();
    window_->Command(cmPrintPreview, false);
    Pump();
    EXPECT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(choicesShown_, 2);
    EXPECT_EQ(PdfPages(chosen), 1);
}

// A print that cannot be written says so, prints nothing, and the next one
// on a file that can be written works.
TEST_F(PrintingWindowTest, AFailedPrintSaysSoAndTheNextOneWorks)
{
    VISTREL_NEED_TOOL("pdfinfo");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    // The folder is never created, so the file can't be opened for writing.
    const std::string nowhere = (dir_ / "no-such-folder" / "x.pdf").string();
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString(nowhere));
    window_->Command(cmPrint, false);
    Pump();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(32521));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    const std::string pdf = PrintTo("after.pdf");
    window_->Command(cmPrint, false);
    Pump();
    EXPECT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(PdfPages(pdf), 1);
}

// The cancel box stops a print: nothing is written and nothing is said;
// the print after it is whole.
TEST_F(PrintingWindowTest, APrintCancelledFromItsCancelBoxPrintsNothing)
{
    VISTREL_NEED_TOOL("pdfinfo");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    const std::string pdf = PrintTo("cancelled.pdf");
    CancelNextPrint();
    window_->Command(cmPrint, false);
    Pump();
    EXPECT_EQ(cancelBoxesShown_, 1);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // The cancel flag must be cleared again by the end of the print, so it doesn't carry over into
    // the next one.
    EXPECT_EQ(PrintCancelled, 0);
    // CancelNextPrint stops after one click, so this print to the same file runs to its end.
    window_->Command(cmPrint, false);
    Pump();
    EXPECT_EQ(PdfPages(pdf), 1);
    // The listing of a script has the same box.
    TextPrinter tp;
    tp.lineSource = [](int16_t n, uint8_t, std::string& text, int16_t, bool& bold) {
        bold = false;
        text = "row " + std::to_string(n);
        return n <= 400;
    };
    const std::string listing = PrintTo("listing.pdf");
    CancelNextPrint();
    EXPECT_EQ(PrintTextList(tp, 0, TextStyle{0, 0, 12}, "listing"), PrintResult::Cancelled);
    EXPECT_EQ(cancelBoxesShown_, 2);
    EXPECT_FALSE(std::filesystem::exists(listing));
    EXPECT_TRUE(box.shown().empty());
}

// The listing of a script without a printer: message 233 and the printer
// choice; on a file that cannot be written, the failure is said.
TEST_F(PrintingWindowTest, AListingWithoutAPrinterOrOnABadFileSaysSo)
{
    test::RecordingMessageBox box;
    TextPrinter tp;
    tp.lineSource = [](int16_t n, uint8_t, std::string& text, int16_t, bool& bold) {
        bold = false;
        text = "row";
        return n <= 3;
    };
    app_->PrinterDevice()->SetOutputFile(QString());
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    AnswerPrinterChoice("");
    // Cancelling the printer choice is reported as Failed; Cancelled is what the cancel box gives,
    // as in the test before.
    EXPECT_EQ(PrintTextList(tp, 0, TextStyle{0, 0, 12}, "listing"), PrintResult::Failed);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(233));
    EXPECT_EQ(choicesShown_, 1);
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString((dir_ / "none" / "l.pdf").string()));
    EXPECT_EQ(PrintTextList(tp, 0, TextStyle{0, 0, 12}, "listing"), PrintResult::Failed);
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(box.last().text, ResString(32521));
}

} // namespace
} // namespace vistrel
