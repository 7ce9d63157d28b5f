// The real frame, started offscreen: documents from the command line, New,
// Close with and without the save query, Save As, quitting with a modified
// drawing, the second instance, the message dialog and the drawing pane.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLocalSocket>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "model/dravel.h"
#include "commands/mouse_tools.h"
#include "model/messages.h"
#include "platform/text_encoding.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/document_files.h"
#include "shell/document_names.h"
#include "render/text_styles.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/win/application.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "commands/tools_palette.h"
#include "shell/command_enabling.h"
#include "shell/win/main_frame.h"
#include "shell/win/message_dialog.h"
#include "shell/win/qt_text.h"
#include "shell/win/status_panel.h"
#include "scripts/step_player.h"
#include "tests/scripts/script_bytes.h"
#include "shell/win/script_window.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The bytes come back untranslated, since the file is read in binary. A file that cannot be opened
// gives an empty string instead of an error, so a comparison with expected content fails in the
// ordinary way.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The frame with a stand-in file layer: drawing files are a magic and
// nothing else, so the window rules can be seen apart from the file format.
class ShellWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        DocumentFileHooks& f = GetDocumentFileHooks();
        // The magic decides before the name does. A file starting with QDVk stays a drawing even
        // when byName is true. One with an unknown head is marked as a script only by byName, and
        // it remains unreadable.
        f.probe = [](const std::string& path, bool byName) {
            FileProbe p;
            const std::string head = Slurp(path).substr(0, 4);
            p.readable = head == "QDVk" || head == "QDVc";
            p.isScript = head == "QDVc" || (!p.readable && byName);
            return p;
        };
        // The result code and the return value must agree: 0 goes with true, kReadError with
        // false. Nothing is put into the drawing, so an opened file shows as an empty one.
        f.readDravel = [](const std::string& path, bool, int16_t& result) {
            result = Slurp(path).rfind("QDVk", 0) == 0 ? 0 : kReadError;
            return result == 0;
        };
        f.writeDravel = [this](const std::string& path) {
            written.push_back(path);
            std::ofstream(path, std::ios::binary) << "QDVk";
            return true;
        };
        // No file dialog appears: the answer comes from the fixture's fields. They are read when
        // the command runs, so a test sets chosenName and chooseExport before each save and can
        // change them between two saves.
        InstallSaveFileChooser([this](QWidget*, const SaveAsRequest& r, bool& exportChosen) {
            proposed = r.proposedName;
            exportChosen = chooseExport;
            return chosenName;
        });
    }
    // The base tears down while the hooks are still in place. After that the tables are emptied,
    // because their lambdas hold this fixture or locals of the test body, and these must not be
    // called from a later test.
    void TearDown() override
    {
        RealFrameTest::TearDown();
        GetDocumentFileHooks() = {};
        GetPaneHooks() = {};
        GetFrameCommandHooks() = {};
    }
    // Window titles are kept in GBK and converted here, so that they compare with the UTF-8
    // literals of the tests. The order is that of the frame's document list. Needs Start() to have
    // run, as it goes through app_.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> t;
        for (DocWindow* d : app_->Frame()->Documents())
            t.push_back(GbkToUtf8(d->Title()));
        return t;
    }

    std::vector<std::string> written;
    std::string proposed;
    bool chooseExport = false;
};

TEST_F(ShellWindowTest, StartsWithTheMenusAndANewEmptyDrawing)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->objectName(), "DravelDesktop");
    EXPECT_TRUE(frame->windowTitle().startsWith(FromGbk(ResString(32000)))) << frame->windowTitle().toStdString();
    const auto menus = frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 9);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&F 文件"));
    EXPECT_EQ(menus[8]->text(), QStringLiteral("&H 帮助"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"绘图01.qdv"});
    ASSERT_TRUE(frame->ActiveDravelWindow());
    // Compares addresses: the global current drawing has to be the very object held inside the
    // active window, not a copy of it.
    EXPECT_EQ(CurrentDravel, &frame->ActiveDravelWindow()->dravel);
    // The font popup lists the installed faces after its first two items.
    EXPECT_EQ(FontPopup->items.size(), static_cast<size_t>(FontCount) + 2);
}

TEST_F(ShellWindowTest, OpensTheDrawingNamedOnTheCommandLine)
{
    std::ofstream(PathOf("MY_FILE.QDV"), std::ios::binary) << "QDVk";
    // One name in two forms: the title is recased to My_File.qdv, while fileName keeps the path
    // exactly as given. The single title also shows that a named drawing takes the place of the
    // empty starting one.
    MainFrame* frame = Start({"-x", PathOf("MY_FILE.QDV")});
    EXPECT_TRUE(app_->Line().exitWindowsOnQuit);
    EXPECT_EQ(Titles(), std::vector<std::string>{"My_File.qdv"});
    EXPECT_EQ(frame->ActiveDravelWindow()->state, 0);
    EXPECT_EQ(frame->ActiveDravelWindow()->fileName, PathOf("MY_FILE.QDV"));
}

// A script file of two givens and one segment, as the file layout has it.
test::Bytes SegmentScript()
{
    // The objects go in as the two givens A and B and then s, the result of the only step. The
    // tests below rely on this layout: one step is expected in the opened script, and cutting the
    // end damages the data but leaves the magic whole.
    test::Bytes b;
    b.raw("QDVc").words({14, 0, 0, 0, 0, 0, 5, 3, 1});
    b.i32(0);
    test::NoCoordinates(b);
    test::Step(b, 1, 3, {3, 2, 1});
    test::Object(b, {.label = "A", .typeId = 3, .isGiven = 1});
    test::Object(b, {.label = "B", .typeId = 3, .isGiven = 1});
    test::Object(b, {.label = "s", .typeId = 10});
    return b;
}

// Builds the expected text by the same substitution the program uses, so a test need not repeat
// the resource string. It overwrites the shared message parameters, so call it only after the
// dialog under test has taken its own.
std::string MessageText(int32_t id, const std::string& p0 = {}, const std::string& p1 = {})
{
    SetMessageParams(p0, p1);
    std::string text = ResString(id);
    SubstituteParams(text);
    return GbkToUtf8(text);
}

// The stream closes on return, so the file is complete on disk before a test opens it.
void WriteBytes(const std::string& path, const test::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data().data()), static_cast<std::streamsize>(bytes.size()));
}

// A script named on the command line opens in its window beside a new,
// empty drawing to play it on.
TEST_F(ShellWindowTest, AScriptOnTheCommandLineComesWithAnEmptyDrawing)
{
    WriteBytes(PathOf("s.qds"), SegmentScript());
    Start({PathOf("s.qds")});
    Pump();
    std::vector<std::string> titles = Titles();
    // Sorted because the order of the two windows is not what is tested. The S of S.qds is a
    // smaller byte than the first byte of the Chinese title, so the script comes first.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"S.qds", "绘图01.qdv"}));
}

TEST_F(ShellWindowTest, AnOpenedScriptIsShownInItsWindow)
{
    MainFrame* frame = Start();
    const std::string path = PathOf("segment.qds");
    WriteBytes(path, SegmentScript());
    EXPECT_TRUE(frame->OpenDocumentFile(path, false));
    Pump();
    // The cast gives null when the active document is some other kind of window. The two
    // assertions stop the test there, before the script's fields are read.
    auto* w = qobject_cast<ScriptWindow*>(frame->ActiveDocument());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->script);
    EXPECT_EQ(GbkToUtf8(w->Title()), "Segment.qds");
    EXPECT_EQ(w->script->stepCount, 1);
    EXPECT_EQ(w->script->stepsHeaderLine, 5);
    EXPECT_FALSE(w->IsModified());
    // Step and Fast are ready; Record is not, since the script has steps.
    EXPECT_EQ(w->script->buttonDisabled[smStep], 0);
    EXPECT_EQ(w->script->buttonDisabled[smFast], 0);
    EXPECT_EQ(w->script->buttonDisabled[smRecord], 1);
}

TEST_F(ShellWindowTest, ADamagedScriptGetsTheFileProblemMessage)
{
    MainFrame* frame = Start();
    test::Bytes damaged = SegmentScript();
    // Only the tail is lost. The file still starts with QDVc, so the probe accepts it as a script
    // and the failure arises while its contents are read.
    damaged.data().resize(damaged.size() - 10);
    const std::string path = PathOf("cut.qds");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(damaged.data().data()), static_cast<std::streamsize>(damaged.size()));
    }
    QString text;
    // The answer has to be arranged before the call that opens the dialog, because a modal dialog
    // holds that call until it is closed. The label text is copied out in the callback, as the
    // dialog is there only for that time.
    AnswerModal(MessageBoxDialog::ButtonName(idCancel), [&](QWidget* w) {
        if (auto* label = w->findChild<QLabel*>(TemplateDialog::ControlName(34)))
            text = label->text();
    });
    frame->OpenDocumentFile(path, false);
    Pump();
    EXPECT_EQ(text.toStdString(), MessageText(1151));
}

TEST_F(ShellWindowTest, TheMeasureDimensionQuestionIsDialog184)
{
    Start();
    auto& dialog = GetStepPlayerServices().runTextDialog;
    ASSERT_TRUE(dialog);
    // The parameters must be set before the dialog builds its text. The checks below find them
    // again: "3" in the step number and "n" as the name of the measure.
    SetMessageParams("n", ResString(3430), "3", "");
    QString text;
    QString caption;
    AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* w) {
        caption = w->windowTitle();
        if (auto* label = w->findChild<QLabel*>(TemplateDialog::ControlName(100)))
            text = label->text();
    });
    // The dialog returns the id of the control that closed it, here the button with id 1 that the
    // arranged answer presses.
    EXPECT_EQ(dialog(kDimensionDialog, kDimensionHelpContext), 1);
    EXPECT_EQ(caption, QStringLiteral("度量值不匹配"));
    EXPECT_TRUE(text.contains(QStringLiteral("第 3 步"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("但 n 不 是"))) << text.toStdString();
}

TEST_F(ShellWindowTest, AMissingFileIsReportedWithItsName)
{
    QString text;
    // Arranged ahead of Start() because the message already appears while the command line is
    // being worked through. The name was given without an extension, so the report shows it with
    // the pattern qd* added.
    AnswerModal(MessageBoxDialog::ButtonName(idOk), [&](QWidget* w) {
        if (auto* label = w->findChild<QLabel*>(TemplateDialog::ControlName(34)))
            text = label->text();
    });
    Start({PathOf("nothing")});
    EXPECT_TRUE(text.contains(PathString(PathOf("nothing.qd*")))) << text.toStdString();
    // A failed name on the command line does not fall back to a new empty drawing, unlike a start
    // with no name at all.
    EXPECT_TRUE(Titles().empty());
}

TEST_F(ShellWindowTest, AnUnreadableFileClosesItsWindow)
{
    std::ofstream(PathOf("bad.qdv"), std::ios::binary) << "QDVk";
    MainFrame* frame = Start();
    GetDocumentFileHooks().readDravel = [](const std::string&, bool, int16_t& result) {
        result = kReadError;
        return false;
    };
    AnswerModal(MessageBoxDialog::ButtonName(idCancel));
    EXPECT_FALSE(frame->OpenDocumentFile(PathOf("bad.qdv"), false));
    Pump();
    EXPECT_EQ(Titles(), std::vector<std::string>{"绘图01.qdv"});
}

TEST_F(ShellWindowTest, NewNumbersUntitledDrawingsAndCloseWithoutChangesDoesNotAsk)
{
    MainFrame* frame = Start();
    // The new drawing becomes the active one, so the close command that follows takes 绘图02 and
    // leaves 绘图01 open.
    frame->FrameCommand(100, false);
    Pump();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"绘图01.qdv", "绘图02.qdv"}));
    frame->FrameCommand(106, false);   // closes the active one, unmodified: no question
    Pump();
    EXPECT_EQ(Titles(), std::vector<std::string>{"绘图01.qdv"});
    frame->FrameCommand(100, false);
    Pump();
    EXPECT_EQ(Titles().back(), "绘图03.qdv");   // numbers are not reused
}

TEST_F(ShellWindowTest, ClosingAModifiedDrawingAsksAndCancelKeepsIt)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    // Sets the modified state directly, without an edit, since the close query depends on that
    // state and not on what the drawing contains.
    MarkDravelModified(&w->dravel);
    ASSERT_TRUE(w->IsModified());
    QString question;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(TemplateDialog::ControlName(100)))
            question = label->text();
    });
    frame->FrameCommand(106, false);
    Pump();
    EXPECT_EQ(question, QStringLiteral("绘图01.qdv 已 被  修 改。  是 否 要 保 存绘图 ?"));
    // An assertion rather than an expectation: if Cancel had not kept the drawing, the second
    // close below would have nothing to ask about.
    ASSERT_EQ(Titles().size(), 1u);
    AnswerModal(TemplateDialog::ControlName(13));   // discard
    frame->FrameCommand(106, false);
    Pump();
    EXPECT_TRUE(Titles().empty());
    // Discarding must close the window without the writer ever being called.
    EXPECT_TRUE(written.empty());
}

TEST_F(ShellWindowTest, SavingFromTheCloseQueryRunsSaveAsForAnUntitledDrawing)
{
    MainFrame* frame = Start();
    MarkDravelModified(&frame->ActiveDravelWindow()->dravel);
    chosenName = PathOf("kept.qdv");
    // Button 12 of the query saves. The drawing has no file name yet, so the save goes through the
    // chooser, which answers kept.qdv, and only then does the window close. All of this runs
    // inside one command, so both answers are set up first.
    AnswerModal(TemplateDialog::ControlName(12));
    frame->FrameCommand(106, false);
    Pump();
    EXPECT_EQ(written, std::vector<std::string>{PathOf("kept.qdv")});
    EXPECT_EQ(Slurp(PathOf("kept.qdv")), "QDVk");
    EXPECT_TRUE(Titles().empty());
}

TEST_F(ShellWindowTest, SaveAsRenamesTheWindowButAnExportDoesNot)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    MarkDravelModified(&w->dravel);
    chosenName = PathOf("first.qdv");
    frame->FrameCommand(24333, false);   // untitled: Save is Save As
    // The untitled name reaches the file dialog as a path, not as program text.
    EXPECT_EQ(proposed, "绘图01.qdv");
    EXPECT_EQ(Titles(), std::vector<std::string>{"First.qdv"});
    EXPECT_FALSE(w->IsModified());
    // Save is greyed because the drawing has just been saved and has no changes.
    EXPECT_FALSE(FindMenuCommand(*MainMenu, 24333)->IsEnabled());

    // Replacing an existing file asks first; No writes nothing.
    std::ofstream(PathOf("other.qdv"), std::ios::binary) << "old";
    chosenName = PathOf("other.qdv");
    AnswerModal(MessageBoxDialog::ButtonName(idNo));
    frame->FrameCommand(24334, false);
    EXPECT_EQ(Slurp(PathOf("other.qdv")), "old");

    // A name with a blank is refused.
    chosenName = PathOf("my file.qdv");
    AnswerModal(MessageBoxDialog::ButtonName(idOk));
    frame->FrameCommand(24334, false);
    EXPECT_FALSE(std::filesystem::exists(PathOf("my file.qdv")));

    // The export type writes through its own writer and keeps the name.
    std::string metafile;
    // The metafile writer is separate from writeDravel, so this path lands in the local string and
    // not in the list of written drawings.
    GetDocumentFileHooks().writeMetafile = [&](const std::string& p) {
        metafile = p;
        return true;
    };
    chooseExport = true;
    chosenName = PathOf("picture.wmf");
    frame->FrameCommand(24334, false);
    EXPECT_EQ(metafile, PathOf("picture.wmf"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"First.qdv"});
    // Only first.qdv was counted. The refused replacement, the name with a blank and the export
    // each added nothing.
    EXPECT_EQ(written.size(), 1u);
}

TEST_F(ShellWindowTest, OpeningAFileTwiceGivesTheSecondWindowAnUntitledName)
{
    std::ofstream(PathOf("twice.qdv"), std::ios::binary) << "QDVk";
    MainFrame* frame = Start({PathOf("twice.qdv")});
    QString notice;
    AnswerModal(MessageBoxDialog::ButtonName(idOk), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(TemplateDialog::ControlName(34)))
            notice = label->text();
    });
    ASSERT_TRUE(frame->OpenDocumentFile(PathOf("twice.qdv"), false));
    EXPECT_TRUE(notice.contains(QStringLiteral("Twice.qdv"))) << notice.toStdString();
    // The second window gets number 01 although it is the second document: the first was opened
    // under its own name and used up no untitled number.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Twice.qdv", "绘图01.qdv"}));
    EXPECT_TRUE(frame->ActiveDravelWindow()->state & dfUntitled);
    EXPECT_FALSE(frame->ActiveDravelWindow()->IsModified());
}

TEST_F(ShellWindowTest, QuittingWithAModifiedDrawingAsksFirst)
{
    MainFrame* frame = Start();
    frame->FrameCommand(100, false);
    Pump();
    MarkDravelModified(&frame->ActiveDravelWindow()->dravel);
    AnswerModal(TemplateDialog::ControlName(2));
    // One modified drawing out of two is enough to stop the quit. Cancel makes close() return
    // false, and the unmodified window must stay open as well.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(Titles().size(), 2u);
    AnswerModal(TemplateDialog::ControlName(13));
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(Titles().empty());
    app_->Done();
    // The preferences were written at exit, to the user's configuration folder.
    EXPECT_NE(Slurp((dir_ / "vistrel" / "ZELMARTH.INI").string()).find("[Label style]"), std::string::npos);
}

TEST_F(ShellWindowTest, ASecondInstanceHandsItsFileToTheFirst)
{
    std::filesystem::create_directories(dir_ / "lessons");
    std::ofstream(PathOf("lessons/handed.qdv"), std::ios::binary) << "QDVk";
    MainFrame* frame = Start();
    // The second start is a process of its own: nothing of the first one's
    // set-up is there, and its folder is not the first one's.
    MessageBoxService* firstsBox = InstallMessageBox(nullptr);
    const std::filesystem::path folder = std::filesystem::current_path();
    // The argument handed.qdv is relative and exists only in this folder. The first instance runs
    // with another one, so the name must be made absolute before it is sent.
    std::filesystem::current_path(dir_ / "lessons");
    MainApplication second({"vistrel", "-P", "x.ini", "handed.qdv"});
    QString question;
    // No at this question means no second copy: the file goes to the running instance and the call
    // returns true.
    AnswerModal(MessageBoxDialog::ButtonName(idNo), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(TemplateDialog::ControlName(34)))
            question = label->text();
    });
    EXPECT_TRUE(second.HandOverToRunningInstance());
    // Put back before the events below are processed, so the first instance handles the request
    // from its own folder. A bare handed.qdv would not be found from there.
    std::filesystem::current_path(folder);
    InstallMessageBox(firstsBox);
    EXPECT_TRUE(question.contains(QStringLiteral("另 一 副 本"))) << question.toStdString();
    // The request arrives through the event loop of this same process. The wait ends as soon as
    // the second title appears and gives up after 200 rounds of at most about 10 ms, roughly two
    // seconds.
    for (int i = 0; i < 200 && Titles().size() < 2; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(Titles(), (std::vector<std::string>{"绘图01.qdv", "Handed.qdv"}));
    EXPECT_EQ(frame->ActiveDravelWindow()->filePath, PathOf("lessons/handed.qdv"));

    // Answering Yes starts a second copy instead.
    AnswerModal(MessageBoxDialog::ButtonName(idYes));
    MainApplication third({"vistrel"});
    EXPECT_FALSE(third.HandOverToRunningInstance());
}

// Whatever else connects to the socket is no second start: what it sends is
// opened only when it is an absolute path to a file.
TEST_F(ShellWindowTest, TheHandOverSocketOpensNothingButAnAbsolutePath)
{
    std::ofstream(PathOf("peer.qdv"), std::ios::binary) << "QDVk";
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(dir_);   // where a relative name would be found
    MainFrame* frame = Start();
    // Client and server share one thread, so the bytes are pushed out first and the event loop is
    // then turned 20 times to let the server take them. A failed ASSERT_TRUE leaves only this
    // lambda, not the test, which is why it returns nothing.
    auto send = [&](const QByteArray& bytes) {
        QLocalSocket peer;
        peer.connectToServer(MainApplication::InstanceServerName());
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(bytes);
        peer.flush();
        peer.waitForBytesWritten(1000);
        peer.disconnectFromServer();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // The file does exist in the current folder, so it is the relative form of the name that keeps
    // it closed.
    send("peer.qdv");
    // The first line alone would be a valid path. With the newline and a second path behind it the
    // whole is not the name of one file, and neither part is opened.
    send(QByteArray(PathOf("peer.qdv").c_str()) + "\n/etc/hosts");
    // Begins like an absolute path, but 5000 slashes name no file.
    send(QByteArray(5000, '/'));
    EXPECT_EQ(Titles(), std::vector<std::string>{"绘图01.qdv"});
    // The counter-check: the same file, sent alone as an absolute path, does open. This shows that
    // the earlier sends were turned down for their content and not lost on the way.
    send(QByteArray(PathOf("peer.qdv").c_str()));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"绘图01.qdv", "Peer.qdv"}));
    std::filesystem::current_path(folder);
    (void)frame;
}

TEST_F(ShellWindowTest, MessageDialogFillsPlaceholdersAndReturnsThePressedButton)
{
    Start();
    SetMessageParams(std::string("abc.qdv"));
    std::vector<std::pair<QString, int>> buttons;
    bool iconShown = false;
    QString caption;
    // Everything about the controls is gathered while the dialog is open. In particular
    // isVisible() is true only as long as the dialog itself is shown.
    AnswerModal(MessageBoxDialog::ButtonName(idNo), [&](QWidget* d) {
        caption = d->windowTitle();
        for (auto* b : d->findChildren<QPushButton*>())
            buttons.push_back({b->objectName(), b->x()});
        if (QWidget* icon = d->findChild<QWidget*>(TemplateDialog::ControlName(33)))
            iconShown = icon->isVisible();
    });
    const int16_t answer = MessageDialog(nullptr, 1634, 1635, 0x1006, 0, 0);
    EXPECT_EQ(answer, idNo);
    EXPECT_EQ(caption, QStringLiteral("删 除 存 在 的 文 件？?"));
    EXPECT_TRUE(iconShown);
    ASSERT_EQ(buttons.size(), 2u);
    // Sorted by x from high to low, because findChildren does not promise the order on screen.
    // Entry 0 is then the rightmost button.
    std::sort(buttons.begin(), buttons.end(), [](auto& a, auto& b) { return a.second > b.second; });
    EXPECT_EQ(buttons[0].first, MessageBoxDialog::ButtonName(idYes));   // Yes at the right
    EXPECT_EQ(buttons[1].first, MessageBoxDialog::ButtonName(idNo));

    // Starts as true so that a dialog with no icon control passes too, not only one that hides it.
    bool noIcon = true;
    AnswerModal(MessageBoxDialog::ButtonName(idCancel), [&](QWidget* d) {
        if (QWidget* icon = d->findChild<QWidget*>(TemplateDialog::ControlName(33)))
            noIcon = !icon->isVisible();
    });
    EXPECT_EQ(MessageDialog(nullptr, 917, 918, 0x0020, 0, 0), idCancel);
    EXPECT_TRUE(noIcon);
}

TEST_F(ShellWindowTest, AcceleratorsReachTheirCommandsAndTypedKeysReachTheTool)
{
    MainFrame* frame = Start();
    DravelPane* pane = frame->ActiveDravelWindow()->Pane();
    int calculator = 0;
    GetMouseToolHooks().runCalculatorDialog = [&](bool, bool) { ++calculator; };
    int32_t button = 0;
    GetFrameCommandHooks().actionButtonCommand = [&](int32_t id) { button = id; };
    std::vector<int> typed;
    // Installed before the first key is sent, so it would also record an accelerator that slipped
    // through to the tool.
    GetPaneHooks().typedKey = [&](Dravel*, int c, bool, bool) { typed.push_back(c); };
    QKeyEvent ctrlEquals(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="));
    // sendEvent delivers the key before it returns, so the counter can be checked at once without
    // pumping events.
    QApplication::sendEvent(pane, &ctrlEquals);
    EXPECT_EQ(calculator, 1);
    // Ctrl+B performs a selected action button: with none selected its item
    // is greyed once the menu catches up, and the key does nothing.
    QKeyEvent ctrlB(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    QApplication::sendEvent(pane, &ctrlB);
    EXPECT_EQ(button, 0);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(pane, &a);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(pane, &back);
    // Backspace arrives as character 8. Just two entries also proves that neither Ctrl+= nor
    // Ctrl+B was passed on as typing.
    EXPECT_EQ(typed, (std::vector<int>{'a', 8}));
}

TEST_F(ShellWindowTest, PanePaintsItsBackingImageScrollsInTheExtentAndForwardsTheMouse)
{
    // Must be set before Start(), which creates the first drawing window. A maximized window would
    // not keep the size given to it below.
    Prefs.maximizeNewDravel = 0;
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    DravelPane* pane = w->Pane();
    w->parentWidget()->resize(300, 260);
    Pump(10);
    // Whatever is drawn into the image is what the screen shows.
    pane->MakeCurrent();
    DeviceContext& dc = pane->Backing().WindowDC();
    dc.FillRect({10, 10, 30, 30}, Brush::Solid(Rgb(255, 0, 0)));
    Pump();
    const QImage shown = pane->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(15, 15)), QColor(255, 0, 0));
    // A point outside the red square is compared with the backing image itself, so the check does
    // not depend on the background colour.
    EXPECT_EQ(QColor(shown.pixel(40, 40)), QColor(pane->Backing().Image().pixel(40, 40)));

    // Content that fits shows no scroll range; content beyond the view does.
    Dravel& d = w->dravel;
    d.contentExtent = {0, 0, 50, 50};
    pane->UpdateScrollRanges(3);
    EXPECT_EQ(pane->horizontalScrollBar()->minimum(), pane->horizontalScrollBar()->maximum());
    d.contentExtent = {-400, 0, 1200, 3000};
    pane->UpdateScrollRanges(3);
    QScrollBar* h = pane->horizontalScrollBar();
    // Scroll positions are drawing coordinates shifted by 10000 and divided by 8, which keeps them
    // from going negative. The left edge -400 gives 9600 / 8 = 1200, and a view starting at 0
    // gives 10000 / 8 = 1250.
    EXPECT_EQ(h->minimum(), (-400 + 10000) >> 3);
    EXPECT_EQ(h->value(), (0 + 10000) >> 3);
    const int16_t left = d.visibleRect.left;
    h->setValue(h->value() + 5);
    // Five scroll units are 5 * 8 = 40 drawing units. The right edge moves along with the left, so
    // the visible width still equals that of the viewport.
    EXPECT_EQ(d.visibleRect.left, left + 40);
    EXPECT_EQ(d.visibleRect.right - d.visibleRect.left, pane->viewport()->width());

    POINT pressed{};
    GetPaneHooks().mouseDown = [&](Dravel*, POINT p, bool, bool) { pressed = p; };
    const QPointF at(12, 7);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &press);
    // The hook receives drawing coordinates: the position in the viewport plus the corner of the
    // visible part. The press follows the scroll on purpose, so a forgotten offset would show as a
    // plain 12.
    EXPECT_EQ(pressed.x, 12 + d.visibleRect.left);
    EXPECT_EQ(pressed.y, 7 + d.visibleRect.top);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(ShellWindowTest, SaveAsWritesARealDrawingFileThatOpensAgain)
{
    // Clears only the file layer. The chooser installed by SetUp stays and still answers with
    // chosenName.
    GetDocumentFileHooks() = {};   // the model's own reader and writer
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    MarkDravelModified(&w->dravel);
    chosenName = PathOf("real.qdv");
    frame->FrameCommand(24334, false);
    ASSERT_TRUE(std::filesystem::exists(PathOf("real.qdv")));
    EXPECT_EQ(Slurp(PathOf("real.qdv")).substr(0, 4), "QDVk");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Real.qdv"});
    EXPECT_FALSE(w->IsModified());

    // Closed before reopening, because a file that is already open would come up in a second
    // window with an untitled name.
    frame->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame->OpenDocumentFile(PathOf("real"), false));   // found with its extension
    EXPECT_EQ(Titles(), std::vector<std::string>{"Real.qdv"});
    EXPECT_EQ(frame->ActiveDravelWindow()->state, 0);
}

} // namespace
} // namespace vistrel

#include "shell/win/edit_controls.h"

namespace vistrel {
namespace {

// Sends one key press for each character, with the text set and no key code. Each is handled
// before the next is sent, so the control judges every character against what it has accepted so
// far.
void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &e);
    }
}

TEST(EditControlsTest, NumberEditRefusesWhatCannotBeANumberWithinItsLimit)
{
    // These tests do not use the frame fixture, so the application object that Qt widgets need is
    // obtained here.
    App();
    NumberEdit edit(nullptr, 6, 100.0f);
    // 1 and 10 are within the limit of 100, but the last digit would make 101 and is dropped.
    Type(&edit, "101");
    EXPECT_EQ(edit.text(), "10");
    edit.clear();
    // The second point and the trailing minus are refused one by one, and the digits around them
    // still go in: 1.5, then 1.52.
    Type(&edit, "1.5.2-");
    EXPECT_EQ(edit.text(), "1.52");
    edit.clear();
    Type(&edit, "-7x");
    EXPECT_EQ(edit.text(), "-7");
    double v = 0;
    EXPECT_TRUE(GetItemReal(&edit, v));
    EXPECT_EQ(v, -7.0);
    SetItemReal(&edit, 3.14159, 2);
    EXPECT_EQ(edit.text(), "3.14");
    // setText does not pass through the key filter, so it can leave an unfinished number in the
    // field. Reading it must then report failure.
    edit.setText("1e");
    EXPECT_FALSE(GetItemReal(&edit, v));

    FilterEdit digits(nullptr, 4);
    Type(&digits, "12a34");
    EXPECT_EQ(digits.text(), "1234");
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(ShellWindowTest, MovingOverThePaneShowsTheToolPromptInTheStatusPanel)
{
    MainFrame* frame = Start();
    DravelPane* pane = frame->ActiveDravelWindow()->Pane();
    const QPointF at(20, 20);
    QMouseEvent move(QEvent::MouseMove, at, pane->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &move);
    EXPECT_EQ(GbkToUtf8(frame->Status()->Text()), "选 择 & 平 移");
    EXPECT_FALSE(frame->Status()->Highlighted());
    // The tool is changed directly in the drawing and the same move is sent again. The prompt is
    // therefore chosen anew at each move, even when the position has not changed.
    frame->ActiveDravelWindow()->dravel.tool = tkCompass;
    QApplication::sendEvent(pane->viewport(), &move);
    EXPECT_EQ(GbkToUtf8(frame->Status()->Text()), "画 圆 ");
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(TemplateDialogTest, ControlsAreAddressedByIdAndPlacedInDialogUnits)
{
    App();
    auto t = LoadDialogResource(155);
    ASSERT_TRUE(t);
    // Set before the dialog is constructed, since its texts are filled from these parameters:
    // X.qdv and Y both appear in the line checked below.
    SetMessageParams(std::string("X.qdv"), std::string("Y"));
    TemplateDialog d(nullptr, *t, true);
    EXPECT_EQ(GbkToUtf8(d.GetItemText(100)), "X.qdv 已 被  修 改。  是 否 要 保 存Y ?");
    d.SetItemText(100, Utf8ToGbk("新"));
    EXPECT_EQ(GbkToUtf8(d.GetItemText(100)), "新");
    d.EnableItem(13, false);
    EXPECT_FALSE(d.Control(13)->isEnabled());
    const DialogControl* save = d.Template().Find(12);
    // The template holds dialog units and the control pixels, so the expected values go through
    // the dialog's own conversion and hold for any font size.
    EXPECT_EQ(d.Control(12)->x(), d.Units().X(save->x));
    EXPECT_EQ(d.Control(12)->width(), d.Units().X(save->width));
    const QPoint before = d.pos();
    CurrentDravel = nullptr;
    d.PlaceBesideContent();   // no drawing: where the resource puts it
    EXPECT_EQ(d.pos(), before);
    EXPECT_EQ(d.GetItemText(999), "");   // no such control
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(ShellWindowTest, ThePaletteChoosesTheToolAndThePaneBuildsWithIt)
{
    Prefs.maximizeNewDravel = 0;
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ToolsPalette());
    w->parentWidget()->resize(400, 320);
    Pump(10);
    Dravel& d = w->dravel;

    // The point button, then two presses in the pane: two points, the newest selected.
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));
    EXPECT_EQ(d.tool, tkPoint);
    QWidget* viewport = w->Pane()->viewport();
    Click(viewport, QPoint(60, 80));
    Click(viewport, QPoint(160, 80));
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), 2);
    ASSERT_TRUE(d.selection);
    // The selection is a linked list. No successor means that making the second point replaced the
    // selection of the first instead of adding to it.
    EXPECT_EQ(d.selection->selNext, nullptr);

    // The menus follow the selection: one point offers Coordinates, not Midpoint.
    RefreshMenusForSelection();
    ASSERT_TRUE(MenuFindCommand(612));
    EXPECT_TRUE(MenuFindCommand(612)->IsEnabled());
    EXPECT_FALSE(MenuFindCommand(402)->IsEnabled());

    // F7 takes the straightedge; the ray variant after a second F7.
    frame->FrameCommand(cmToolArrow + 3, true);
    EXPECT_EQ(d.tool, tkSegment);
    // The same command again, with a straightedge already in hand, moves on to the next variant:
    // from segment to ray.
    frame->FrameCommand(cmToolArrow + 3, true);
    EXPECT_EQ(d.tool, tkRay);
    EXPECT_EQ(d.straightKind, strRay);

    // A segment from one point to the other: its moves and release are
    // queued before the press, as the window system would have them.
    frame->FrameCommand(cmToolPreviousVariant, true);
    EXPECT_EQ(d.tool, tkSegment);
    Drag(viewport, QPoint(60, 80), {QPoint(110, 80)}, QPoint(160, 80));
    // Still two points: the drag starts and ends on the existing ones at x 60 and 160, so the
    // segment takes them as its ends and makes no new points.
    EXPECT_EQ(CountKind(d, okPoint), 2);
    EXPECT_EQ(CountKind(d, okStraight), 1);
    EXPECT_TRUE(d.undoList);
    // The pane shows the segment between the points, and white above it.
    const QImage shown = w->Pane()->Backing().Image();
    // x 110 is halfway between the two points, on the segment at y 80. The second sample lies 20
    // pixels above it, where nothing is drawn.
    EXPECT_NE(QColor(shown.pixel(110, 80)), QColor(Qt::white));
    EXPECT_EQ(QColor(shown.pixel(110, 60)), QColor(Qt::white));
}

} // namespace
} // namespace vistrel
