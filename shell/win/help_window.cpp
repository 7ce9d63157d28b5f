/*
 * Shows help pages in one top-level window that is found again through a file-level pointer.
 * ShowHelpWindow builds the window on the first request, and later requests load their topic into
 * the same one. Link clicks and the index button push the current topic onto a history before
 * ShowTopic replaces it, and Back pops that history.
 */
#include "shell/win/help_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "model/messages.h"
#include "shell/help_topics.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

namespace {

constexpr int32_t kStrHelpTitle = 6012, kStrBack = 6014, kStrIndex = 6015;

// Set by the constructor and cleared by the destructor, so it does not outlive the window it
// points to.
HelpWindow* Open = nullptr;

} // namespace

HelpWindow* HelpWindow::Current() { return Open; }

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("HelpWindow");
    // Closing also deletes the window, which clears Open and loses the history.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromGbk(ResString(kStrHelpTitle)));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    // With link opening off, the browser loads nothing itself; a click only reaches the handler
    // below.
    browser_->setOpenLinks(false);
    back_ = new QPushButton(FromGbk(ResString(kStrBack)), this);
    auto* index = new QPushButton(FromGbk(ResString(kStrIndex)), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(index);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (auto id = HelpLinkTarget(url.toString().toStdString())) {
            // Pushed first, because ShowTopic overwrites topic_ and enables the back button from
            // history_.
            history_.push_back(topic_);
            ShowTopic(*id);
        }
    });
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(index, &QPushButton::clicked, this, [this] {
        history_.push_back(topic_);
        ShowTopic(0);
    });
    resize(520, 440);
    Open = this;
}

HelpWindow::~HelpWindow()
{
    if (Open == this)
        Open = nullptr;
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the help as it closes the program's dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::ShowTopic(int32_t context)
{
    // An unknown context is remembered as 0, so a later Back returns to the index.
    topic_ = FindHelpTopic(context) ? context : 0;
    browser_->setHtml(FromGbk(HelpPageHtml(context)));
    back_->setEnabled(!history_.empty());
}

void HelpWindow::Back()
{
    if (history_.empty())
        return;
    const int32_t previous = history_.back();
    history_.pop_back();
    ShowTopic(previous);
}

void ShowHelpWindow(int32_t context)
{
    HelpWindow* w = HelpWindow::Current();
    if (!w) {
        w = new HelpWindow();
        CentreOnFrame(w);
    }
    w->ShowTopic(context);
    w->show();
    w->raise();
}

void CloseHelpWindow()
{
    if (HelpWindow* w = HelpWindow::Current())
        delete w;
}

} // namespace vistrel
