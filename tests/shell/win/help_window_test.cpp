// The program's help: every context the program asks for has a topic, and
// F1 on a tool, in a menu and in a dialog opens the help window at the topic
// of what it was pressed on.
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <set>

#include "commands/tools_palette.h"
#include "scripts/step_player.h"
#include "shell/app_globals.h"
#include "shell/frame_menus.h"
#include "shell/help_contexts.h"
#include "shell/help_topics.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/help_window.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, m);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, m);
    QApplication::sendEvent(w, &release);
    Pump();
}

int32_t ShownTopic()
{
    HelpWindow* w = HelpWindow::Current();
    return w && w->isVisible() ? w->Topic() : -1;
}

// Every context of the menus as the frame computes it for F1, in each state
// that changes the answer.
void CollectMenuContexts(const Menu& root, const Menu& menu, std::set<int32_t>& out)
{
    for (const MenuItem& item : menu.items) {
        if (item.IsSeparator())
            continue;
        for (bool script : {false, true})
            for (bool traces : {false, true}) {
                HelpItem h;
                h.isPopup = item.popup != nullptr;
                h.popup = item.popup.get();
                h.command = item.id;
                out.insert(HelpContextForItem(root, h, HelpContextState{script, traces}));
            }
        if (item.popup)
            CollectMenuContexts(root, *item.popup, out);
    }
}

class HelpWindowTest : public RealFrameTest {
protected:
    void TearDown() override
    {
        CloseHelpWindow();
        RealFrameTest::TearDown();
    }
};

TEST_F(HelpWindowTest, EveryContextThatTheProgramAsksForHasATopic)
{
    ASSERT_TRUE(Start());
    std::set<int32_t> contexts;
    CollectMenuContexts(*MainMenu, *MainMenu, contexts);
    ContextPopup = BuildContextMenu(*MainMenu, true, true, true, true);
    CollectMenuContexts(*MainMenu, *ContextPopup, contexts);
    ContextPopup = nullptr;
    // The colours, sizes and fonts the start-up adds, and the ranges the
    // Work menu and the verbs of objects fill in later.
    for (int32_t id : {3020, 3047, 3307, 3400, 3799, 5001, 5020, 1003, 1352, 261, 289, 515, 565, 619})
        contexts.insert(HelpContextForItem(*MainMenu, HelpItem{false, nullptr, id}, {}));
    for (int button = 0; button <= 8; ++button)
        contexts.insert(ToolsPalette::HelpContext(button));
    for (int button : {1, 4})
        for (int cell = 0; cell <= 3; ++cell)
            contexts.insert(ToolsPalette::ChooserHelpContext(button, cell));
    for (int32_t c : DialogAndWindowHelpContexts())
        contexts.insert(c);
    contexts.insert(kDimensionHelpContext);
    contexts.erase(0);   // the index
    EXPECT_TRUE(FindHelpTopic(0));
    EXPECT_GT(contexts.size(), 150u);
    for (int32_t c : contexts)
        EXPECT_TRUE(FindHelpTopic(c)) << "no help topic for context " << c;
}

TEST_F(HelpWindowTest, F1OnAToolOpensTheToolsTopic)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    struct Case {
        int button;
        int32_t topic;
    };
    // The help window is closed between presses: left open, it could lie
    // under the cursor itself.
    for (Case c : {Case{2, 25}, Case{3, 26}, Case{5, 31}}) {
        CloseHelpWindow();
        QCursor::setPos(w->ToolsPalette()->mapToGlobal(QPoint(10, 35 * (c.button - 1) + 10)));
        Pump();
        PressKey(w->Pane()->viewport(), Qt::Key_F1);
        EXPECT_EQ(ShownTopic(), c.topic) << c.button;
    }
    // Over the drawing: the drawing window's topic.
    CloseHelpWindow();
    QCursor::setPos(w->Pane()->viewport()->mapToGlobal(QPoint(120, 120)));
    Pump();
    PressKey(w->Pane()->viewport(), Qt::Key_F1);
    EXPECT_EQ(ShownTopic(), kDrawingHelpContext);
    EXPECT_NE(HelpWindow::Current()->Browser()->toPlainText().indexOf(QString::fromUtf8("绘图窗口")), -1);
}

TEST_F(HelpWindowTest, F1InAMenuOpensTheTopicOfTheHighlightedItemAndClosesTheMenu)
{
    MainFrame* frame = Start();
    QAction* open = MenuAction(frame, 24332);
    ASSERT_TRUE(open);
    QMenu* file = qobject_cast<QMenu*>(open->parent());
    ASSERT_TRUE(file);
    file->popup(QPoint(10, 10));
    Pump();
    file->setActiveAction(open);
    PressKey(file, Qt::Key_F1);
    EXPECT_EQ(ShownTopic(), kOpenHelpContext);
    EXPECT_FALSE(file->isVisible());

    // No item highlighted: the popup's own topic (File is the first popup).
    file->popup(QPoint(10, 10));
    Pump();
    file->setActiveAction(nullptr);
    PressKey(file, Qt::Key_F1);
    EXPECT_EQ(ShownTopic(), 1);
}

TEST_F(HelpWindowTest, F1AndTheHelpButtonOfADialogOpenItsTopic)
{
    MainFrame* frame = Start();
    auto t = LoadDialogResource(157);
    ASSERT_TRUE(t);
    TemplateDialog dialog(frame, *t, false, 157);
    dialog.show();
    Pump();
    PressKey(&dialog, Qt::Key_F1);
    EXPECT_EQ(ShownTopic(), 157);
    EXPECT_TRUE(dialog.isVisible());
    CloseHelpWindow();
    auto* help = qobject_cast<QPushButton*>(dialog.Control(998));
    ASSERT_TRUE(help);
    help->click();
    Pump();
    EXPECT_EQ(ShownTopic(), 157);
}

TEST_F(HelpWindowTest, TheHelpMenuOpensTheIndexAndItsLinksLeadToTopics)
{
    MainFrame* frame = Start();
    frame->FrameCommand(901, false);
    Pump();
    ASSERT_EQ(ShownTopic(), 0);
    QTextBrowser* browser = HelpWindow::Current()->Browser();
    EXPECT_NE(browser->toHtml().indexOf("#topic-24332"), -1);
    emit browser->anchorClicked(QUrl("#topic-121"));
    Pump();
    EXPECT_EQ(ShownTopic(), 121);
    EXPECT_NE(browser->toPlainText().indexOf(QString::fromUtf8("层叠")), -1);
    // A context without a topic shows the index.
    ShowHelpContext(31999);
    Pump();
    EXPECT_EQ(ShownTopic(), 0);
}

} // namespace
} // namespace vistrel
