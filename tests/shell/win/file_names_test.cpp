// Drawings saved under names from the file system, in the real program with
// the real reader and writer: the window shows the name as text, and every
// later save and open reaches the file the name came from, also when the
// program's texts cannot spell it.
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/message_dialog.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

int CountPoints(const Dravel& d)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == okPoint;
    return n;
}

std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

QString SubWindowTitle(DravelWindow* w)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? sub->windowTitle() : QString();
}

class FileNamesTest : public RealFrameTest {
protected:
    void AddPoint(DravelWindow* w, QPoint at)
    {
        Click(w->ToolsPalette(), QPoint(10, 35 + 10));
        Click(w->Pane()->viewport(), at);
    }
};

struct NameCase {
    const char* folder;   // UTF-8, under the test's folder
    const char* file;     // UTF-8
    const char* title;    // what the window shows
};

TEST_F(FileNamesTest, ANameFromTheFileSystemIsShownAsTextAndReachesItsFileAgain)
{
    const NameCase cases[] = {
        {"", "三角形.qdv", "三角形.qdv"},
        {"课件", "图一_甲.qdv", "图一_甲.qdv"},
        // Hangul has no GBK form: the title cannot spell it, the file keeps it.
        {"", "한글_도형.qdv", "??_??.qdv"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path folder = dir_ / "drawings" / c.folder;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / c.file).string();

        MainFrame* frame = Start();
        DravelWindow* w = frame->ActiveDravelWindow();
        ASSERT_TRUE(w);
        AddPoint(w, QPoint(100, 100));
        chosenName = path;
        frame->FrameCommand(24334, false);   // Save As
        EXPECT_EQ(Entries(folder), std::vector<std::string>{c.file});
        EXPECT_EQ(SubWindowTitle(w).toStdString(), c.title);
        EXPECT_FALSE(w->IsModified());

        // A change saved with Save goes to the same file, under no other name.
        AddPoint(w, QPoint(200, 100));
        ASSERT_TRUE(w->IsModified());
        frame->FrameCommand(24333, false);
        EXPECT_FALSE(w->IsModified());
        EXPECT_EQ(Entries(folder), std::vector<std::string>{c.file});
        app_->Done();
        app_.reset();

        // Named on the command line, it opens with both points and its title.
        frame = Start({path});
        w = frame->ActiveDravelWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(CountPoints(w->dravel), 2);
        EXPECT_EQ(SubWindowTitle(w).toStdString(), c.title);
        EXPECT_EQ(w->state, 0);
        app_->Done();
        app_.reset();
        std::filesystem::remove_all(dir_ / "drawings");
    }
}

// The question before a file is replaced names it as the user sees it.
TEST_F(FileNamesTest, TheReplaceQuestionNamesTheFileInItsOwnCharacters)
{
    const std::string path = PathOf("旧图.qdv");
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    chosenName = path;
    frame->FrameCommand(24334, false);
    ASSERT_TRUE(std::filesystem::exists(path));
    QString question;
    QTimer::singleShot(5, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_TRUE(d);
        if (auto* label = d->findChild<QLabel*>(TemplateDialog::ControlName(34)))
            question = label->text();
        if (auto* no = d->findChild<QPushButton*>(MessageBoxDialog::ButtonName(idNo)))
            no->click();
    });
    frame->FrameCommand(24334, false);
    EXPECT_TRUE(question.contains(QString::fromUtf8(path.c_str()))) << question.toStdString();
}

} // namespace
} // namespace vistrel
