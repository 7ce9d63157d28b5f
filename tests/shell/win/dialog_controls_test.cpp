// The controls the dialogs share, in a dialog of the resources: the popup
// button, the Tab release of a dialog placed beside the drawing, and the
// script windows' fonts made at start-up.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "render/text_styles.h"
#include "shell/dialog_template.h"
#include "shell/preferences.h"
#include "shell/script_fonts.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

std::unique_ptr<TemplateDialog> SaveQuery()
{
    auto t = LoadDialogResource(155);
    EXPECT_TRUE(t);
    return t ? std::make_unique<TemplateDialog>(nullptr, *t) : nullptr;
}

TEST(PopupButtonTest, ItsMenuWidthFaceTextAndArrowFollowItsItems)
{
    App();
    auto dialog = SaveQuery();
    ASSERT_TRUE(dialog);
    QWidget* before = dialog->Control(12);
    ASSERT_TRUE(before);
    const QRect place = before->geometry();
    PopupButton* button = PopupButton::Attach(*dialog, 12);
    ASSERT_TRUE(button);
    EXPECT_EQ(dialog->Control(12), button);
    EXPECT_EQ(button->geometry(), place);
    EXPECT_EQ(button->MenuWidth(), 0);

    const QFontMetrics m(QApplication::font());
    button->AddItem("short", 301);
    EXPECT_EQ(button->MenuWidth(), m.horizontalAdvance("short") + 28);
    button->AddItem("a &much longer item", 302);
    EXPECT_EQ(button->MenuWidth(), m.horizontalAdvance("a much longer item") + 28);
    button->AddItem("first", 300, 0, 0);
    ASSERT_EQ(button->PopupMenu().items.size(), 3u);
    EXPECT_EQ(button->PopupMenu().items[0].id, 300);

    // The arrow stands at the face's right; a long text is cut before it.
    button->resize(120, 24);
    const auto arrow = button->Arrow();
    EXPECT_EQ(arrow[0], QPoint(100, 8));
    EXPECT_EQ(arrow[1], QPoint(112, 8));
    EXPECT_EQ(arrow[2], QPoint(106, 14));
    button->setText("a caption far too long for this little face");
    const QString face = button->FaceText();
    EXPECT_LT(face.size(), button->text().size());
    EXPECT_TRUE(button->text().startsWith(face));
    EXPECT_LE(m.horizontalAdvance(face), arrow[0].x() - 5);
    button->setText("fits");
    EXPECT_EQ(button->FaceText(), "fits");

    button->ResetMenu();
    EXPECT_TRUE(button->PopupMenu().items.empty());
    EXPECT_EQ(button->MenuWidth(), 0);
}

TEST(PopupButtonTest, TheChosenCommandGoesToTheDialog)
{
    App();
    auto dialog = SaveQuery();
    ASSERT_TRUE(dialog);
    PopupButton* button = PopupButton::Attach(*dialog, 13);
    ASSERT_TRUE(button);
    button->AddItem("one", 501);
    button->AddItem("two", 502);
    dialog->show();
    Pump();
    std::vector<int> chosen;
    QObject::connect(button, &PopupButton::commandChosen, [&](int id) { chosen.push_back(id); });
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        menu->actions()[1]->trigger();
        menu->close();
    });
    button->OpenMenu(button->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(chosen, std::vector<int>{502});
}

// A dialog placed beside the drawing lets one held Tab move the focus by one
// control only: its repeats are dropped until the key comes up.
TEST(TabReleaseButtonTest, AHeldTabMovesTheFocusOnce)
{
    App();
    auto t = LoadDialogResource(168);
    ASSERT_TRUE(t);
    TemplateDialog dialog(nullptr, *t);
    dialog.PlaceBesideContent();   // makes its OK button a Tab-release button
    auto* ok = qobject_cast<QPushButton*>(dialog.Control(1));
    ASSERT_TRUE(ok);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ok->setFocus(Qt::OtherFocusReason);
    Pump();
    ASSERT_TRUE(ok->hasFocus());
    auto tab = [&](bool repeat, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent e(type, Qt::Key_Tab, Qt::NoModifier, QString("\t"), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
        Pump();
    };
    tab(false);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, ok);
    tab(true);   // the held key repeats: dropped (with two buttons a second move would go back)
    EXPECT_EQ(QApplication::focusWidget(), next);
    tab(false, QEvent::KeyRelease);
    tab(false);
    EXPECT_NE(QApplication::focusWidget(), next);
}

TEST_F(RealFrameTest, TheScriptFontsFollowThePresentationPreference)
{
    Start();
    ASSERT_TRUE(ScriptFont);
    ASSERT_TRUE(ScriptBoldFont);
    TextStyle screen = Prefs.scriptStyleScreen;
    screen.styleBits = static_cast<int16_t>(screen.styleBits & ~(1 | 8 | 16));
    EXPECT_EQ(*ScriptFont, StyleToLogFont(screen));
    EXPECT_GT(ScriptBoldFont->lfWeight, ScriptFont->lfWeight);
    Prefs.largePresentationText = 1;
    CreateScriptFonts();
    TextStyle large = Prefs.largeStyle;
    large.styleBits = static_cast<int16_t>(large.styleBits & ~(1 | 8 | 16));
    EXPECT_EQ(*ScriptFont, StyleToLogFont(large));
    Prefs.largePresentationText = 0;
    CreateScriptFonts();
}

} // namespace
} // namespace vistrel
