// The program's own file dialog in the real window: Open finds and opens a
// drawing with a Chinese name, passes "include the work" on, opens all files
// of a pattern, Save As writes under a long Chinese name, and F1 opens the
// dialog's help.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "shell/document_files.h"
#include "shell/file_dialog_state.h"
#include "shell/win/file_dialog.h"
#include "shell/win/help_window.h"
#include "shell/win/qt_text.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// Each test starts a real frame, fires a menu command through WithDialog and works the modal
// dialog from a callback while that command is still running. Results are read once the command
// has returned: window count, paths on disk, the active drawing. The dialog's starting folder and
// the open pattern are globals which the dialogs themselves change, so both are set before each
// test and put back after it. A callback has to end its dialog, with a button or reject(), or the
// command never comes back.
class FileDialogWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        FileDialogFolder = dir_.string();
        OpenFilePattern = "*.QD*";
    }
    void TearDown() override
    {
        CloseHelpWindow();
        FileDialogFolder.clear();
        OpenFilePattern = "*.QD*";
        // One test installs a reader that captures its own local variables by reference; it has to
        // be gone before another test opens a file.
        GetDocumentFileHooks().readDravel = nullptr;
        RealFrameTest::TearDown();
    }
    // Runs command id; act gets the file dialog once it is open.
    void WithDialog(MainFrame* frame, int32_t id, const std::function<void(FileDialog&)>& act)
    {
        // Captured by reference along with act; both stay alive because the timer fires only while
        // this function is on the stack.
        bool done = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null for other modal windows and for none, so the timer keeps polling
            // every 10 ms until a file dialog is up.
            auto* d = qobject_cast<FileDialog*>(QApplication::activeModalWidget());
            if (!d || done)
                return;
            // Set before act runs: if act spins an event loop of its own, a further tick finds
            // done true and does not start act a second time.
            done = true;
            act(*d);
        });
        poll.start();
        // Blocks in the dialog's own event loop, where the timer above still fires; it returns
        // after act has closed the dialog.
        frame->FrameCommand(id, false);
        poll.stop();
        Pump();
        EXPECT_TRUE(done) << "no file dialog for command " << id;
    }
    static void Press(FileDialog& d, int32_t id)
    {
        // In these tests id 1 accepts, 2 leaves without opening or saving, and 998 shows help. A
        // failed assertion here returns from Press only, not from the calling test.
        auto* b = qobject_cast<QPushButton*>(d.Control(id));
        ASSERT_TRUE(b);
        b->click();
    }
    static QStringList Items(QListWidget* list)
    {
        QStringList items;
        // A null list gives no items instead of a crash.
        for (int i = 0; list && i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    void SaveDrawing(MainFrame* frame, const std::string& name)
    {
        DravelWindow* w = frame->ActiveDravelWindow();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->WriteDocument(PathOf(name.c_str()), false));
    }
    static int WindowCount(MainFrame* frame) { return static_cast<int>(frame->Workspace()->subWindowList().size()); }
};

TEST_F(FileDialogWindowTest, OpenFindsAndOpensADrawingWithAChineseName)
{
    MainFrame* frame = Start();
    SaveDrawing(frame, "中文名字的图形.qdv");
    // Counted after the save, since the frame already has a window of its own; the tests compare
    // against this number, not against a fixed total.
    const int before = WindowCount(frame);
    WithDialog(frame, 24332, [&](FileDialog& d) {
        EXPECT_EQ(d.objectName(), "dialog32515");
        EXPECT_EQ(d.State().folder, dir_.string());
        const QStringList files = Items(d.FileList());
        const int row = static_cast<int>(files.indexOf(QString::fromUtf8("中文名字的图形.qdv")));
        // indexOf gives -1 for a missing name, and the message then prints what the list did show.
        ASSERT_GE(row, 0) << files.join(",").toStdString();
        d.FileList()->setCurrentRow(row);
        EXPECT_EQ(d.NameEdit()->text(), QString::fromUtf8("中文名字的图形.qdv"));
        Press(d, 1);
    });
    ASSERT_EQ(WindowCount(frame), before + 1);
    DravelWindow* opened = frame->ActiveDravelWindow();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->filePath, PathOf("中文名字的图形.qdv"));
    EXPECT_NE(opened->windowTitle().indexOf(QString::fromUtf8("中文名字的图形")), -1);
}

TEST_F(FileDialogWindowTest, IncludeTheWorkIsPassedOnToTheReader)
{
    MainFrame* frame = Start();
    SaveDrawing(frame, "work1.qdv");
    SaveDrawing(frame, "work0.qdv");
    std::vector<bool> includeWork;
    // Replaces reading altogether, so only the flag handed over is recorded.
    GetDocumentFileHooks().readDravel = [&](const std::string&, bool work, int16_t& result) {
        includeWork.push_back(work);
        result = 0;
        return true;
    };
    for (bool box : {true, false})
        WithDialog(frame, 24332, [&](FileDialog& d) {
            d.SetItemCheck(201, box);
            d.NameEdit()->setText(box ? "work1.qdv" : "work0.qdv");
            Press(d, 1);
        });
    // Comparing the whole vector also pins that the reader ran exactly once per dialog and in this
    // order.
    EXPECT_EQ(includeWork, (std::vector<bool>{true, false}));
}

TEST_F(FileDialogWindowTest, OpenAllOpensEveryFileThePatternShows)
{
    MainFrame* frame = Start();
    SaveDrawing(frame, "one.qdv");
    SaveDrawing(frame, "两个.qdv");
    const int before = WindowCount(frame);
    WithDialog(frame, 24332, [&](FileDialog& d) {
        d.NameEdit()->setText("*.qdv");
        Press(d, 1);   // the pattern: the dialog stays open with it
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Items(d.FileList()), (QStringList{"one.qdv", QString::fromUtf8("两个.qdv")}));
        Press(d, FileDialog::kOpenAll);
    });
    EXPECT_EQ(WindowCount(frame), before + 2);
    // The typed pattern outlives the dialog in the global, which is why TearDown restores it.
    EXPECT_EQ(OpenFilePattern, "*.qdv");
}

// A click while Open All walks its files ends the walk after the file being
// opened, and the click goes with the walk: it lands on no window.
TEST_F(FileDialogWindowTest, AClickStopsOpenAllAndReachesNoWindow)
{
    MainFrame* frame = Start();
    DravelWindow* first = frame->ActiveDravelWindow();
    ASSERT_TRUE(first);
    for (const char* name : {"a.qdv", "b.qdv", "c.qdv"})
        SaveDrawing(frame, name);
    ChooseTool(first, 2);   // a click that reached the drawing would make a point
    QWidget* pane = first->Pane()->viewport();
    const int before = WindowCount(frame);

    // The user clicks the drawing as soon as the first file's window shows.
    struct ClickOnFirstShow : QObject {
        QWidget* target = nullptr;
        bool clicked = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Installed on the application, this filter sees the events of every object; the cast
            // narrows them to drawing windows, and clicked keeps it to a single click.
            if (!clicked && event->type() == QEvent::Show && qobject_cast<DravelWindow*>(watched)) {
                clicked = true;
                PostMouse(target, QEvent::MouseButtonPress, QPoint(60, 60));
                PostMouse(target, QEvent::MouseButtonRelease, QPoint(60, 60));
            }
            // False lets the event go on, so the filter only watches.
            return false;
        }
    } click;
    click.target = pane;
    int pressesSeen = 0;
    struct CountPresses : QObject {
        int* seen = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            *seen += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } count;
    count.seen = &pressesSeen;
    pane->installEventFilter(&count);
    WithDialog(frame, 24332, [&](FileDialog& d) {
        d.NameEdit()->setText("*.qdv");
        Press(d, 1);
        ASSERT_EQ(d.FileList()->count(), 3);
        // Installed only once the list is filled, so the first drawing window seen showing is one
        // that Open All makes.
        qApp->installEventFilter(&click);
        Press(d, FileDialog::kOpenAll);
    });
    qApp->removeEventFilter(&click);
    // Gives a press still waiting in the queue the chance to arrive while the counter is
    // installed; without this, a count of zero would prove little.
    Pump(10);
    pane->removeEventFilter(&count);
    EXPECT_TRUE(click.clicked);
    // One of the three files opened: the walk finished the file in hand and went no further.
    EXPECT_EQ(WindowCount(frame), before + 1);
    EXPECT_EQ(pressesSeen, 0);
    EXPECT_EQ(first->dravel.objects, nullptr);
}

// The next run's dialogs start in the folder used last; a folder that is
// gone by then is forgotten, and the dialog starts in the documents folder.
TEST_F(FileDialogWindowTest, TheNextRunStartsInTheFolderUsedLast)
{
    // The first folder's name ends in a space, which must survive being stored and read back.
    const std::filesystem::path folder = dir_ / "作业 " / "第二课";
    std::filesystem::create_directories(folder);
    MainFrame* frame = Start();
    SaveDrawing(frame, "作业 /第二课/三角形.qdv");
    WithDialog(frame, 24332, [&](FileDialog& d) {
        d.NameEdit()->setText(PathString((folder / "三角形.qdv").string()));
        Press(d, 1);
    });
    ASSERT_EQ(FileDialogFolder, folder.string());
    auto nextRun = [&] {
        // Done runs while FileDialogFolder still holds the folder. Clearing the global afterwards
        // means the next start can only get it from what was kept outside it. The old frame
        // pointer is dead after this, so callers take the returned one.
        app_->Done();
        app_.reset();
        FileDialogFolder.clear();   // a new run knows nothing of the last one
        return Start();
    };
    frame = nextRun();
    std::string started;
    WithDialog(frame, 24332, [&](FileDialog& d) {
        started = d.State().folder;
        d.reject();
    });
    EXPECT_EQ(started, folder.string());

    std::filesystem::remove_all(dir_ / "作业 ");
    frame = nextRun();
    WithDialog(frame, 24332, [&](FileDialog& d) {
        started = d.State().folder;
        d.reject();
    });
    EXPECT_EQ(started, DocumentsFolder());
}

TEST_F(FileDialogWindowTest, SaveAsWritesUnderALongChineseNameAndTheBoxChoosesTheOtherType)
{
    MainFrame* frame = Start();
    InstallSaveFileChooser({});   // the real dialog
    const std::string name = "一个很长的中文名字，远远超过八个字符的绘图";
    WithDialog(frame, 24334, [&](FileDialog& d) {
        EXPECT_EQ(d.objectName(), "dialog32516");
        EXPECT_FALSE(d.FileList());
        // Typed without an extension; the file is expected with .qdv added.
        d.NameEdit()->setText(QString::fromStdString(name));
        Press(d, 1);
    });
    EXPECT_TRUE(std::filesystem::exists(PathOf((name + ".qdv").c_str())));
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->filePath, PathOf((name + ".qdv").c_str()));

    // The box switches the typed name to the picture's extension and back.
    WithDialog(frame, 24334, [&](FileDialog& d) {
        d.NameEdit()->setText("图片.qdv");
        // Keeps the dialog's state in step with the edit field before the box is switched.
        d.State().fileSpec = "图片.qdv";
        auto* box = qobject_cast<QCheckBox*>(d.Control(201));
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->text().isEmpty());
        box->setChecked(true);
        EXPECT_EQ(d.NameEdit()->text(), QString::fromUtf8("图片.wmf"));
        box->setChecked(false);
        EXPECT_EQ(d.NameEdit()->text(), QString::fromUtf8("图片.qdv"));
        Press(d, 2);
    });
    // Leaving with button 2 writes nothing, and the drawing keeps the path of the earlier save.
    EXPECT_FALSE(std::filesystem::exists(PathOf("图片.qdv")));
    EXPECT_EQ(w->filePath, PathOf((name + ".qdv").c_str()));
}

TEST_F(FileDialogWindowTest, F1AndTheHelpButtonOpenTheDialogsTopic)
{
    MainFrame* frame = Start();
    WithDialog(frame, 24332, [&](FileDialog& d) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&d, &f1);
        EXPECT_TRUE(HelpWindow::Current() && HelpWindow::Current()->Topic() == 24332);
        // Closed so that the next check sees a window opened by the button, not the one left by
        // F1.
        CloseHelpWindow();
        Press(d, 998);
        EXPECT_TRUE(HelpWindow::Current() && HelpWindow::Current()->Topic() == 24332);
        Press(d, 2);
    });
}

} // namespace
} // namespace vistrel
