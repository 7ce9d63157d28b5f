/*
 * Turns a template record into a live Qt dialog and runs it. The constructor makes a widget for
 * each control, scales its place by the dialog font and files it under its id; the item routines
 * look widgets up by that id and pass over an unknown id or a widget of the wrong kind. Buttons
 * send their id to ButtonPressed, which can end the dialog with it, and ExecDialog returns it to
 * the caller. ExecDialog also settles the global interaction modes before the dialog opens and
 * resumes caption editing once it closes.
 */
#include "shell/win/template_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollBar>

#include "model/dravel.h"
#include "model/numeric_helpers.h"
#include "model/region_redraw.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "shell/app_globals.h"
#include "shell/interaction_modes.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

// The handler is built at the first call, so it can be installed at any point of the start-up;
// until then it is empty and ShowHelpContext does nothing.
std::function<void(int32_t)>& HelpHandler()
{
    static std::function<void(int32_t)> handler;
    return handler;
}

} // namespace

void ShowHelpContext(int32_t context)
{
    if (HelpHandler())
        HelpHandler()(context);
}

void InstallHelpHandler(std::function<void(int32_t)> handler) { HelpHandler() = std::move(handler); }

QString TemplateDialog::ControlName(int32_t id) { return QStringLiteral("control%1").arg(id); }

TemplateDialog::TemplateDialog(QWidget* parent, const DialogTemplate& t, bool substitute, int32_t context)
    : QDialog(parent), helpContext(context), template_(t)
{
    setObjectName(QStringLiteral("dialog%1").arg(t.id));
    setWindowTitle(FromGbk(t.caption));
    QFont f = font();
    // One point below the template's size, but at least 8: a 10 becomes 9, while 9 and 8 both
    // become 8. The units below are measured from this font, so it has to be settled first.
    f.setPointSize(std::max<int>(8, t.fontSize - 1));
    setFont(f);
    const QFontMetrics m(f);
    units_ = {std::max(1, m.averageCharWidth()), std::max(1, m.height())};
    setFixedSize(units_.X(t.width), units_.Y(t.height));
    for (const DialogControl& c : t.controls) {
        // A copy, so that filling in the parameters leaves the template's own text as it was.
        std::string text = c.text;
        if (substitute)
            SubstituteParams(text);
        const QString qtext = FromGbk(text);
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Static:
        case ControlKind::Icon:
        case ControlKind::OwnerButton: {
            auto* label = new QLabel(qtext, this);
            label->setWordWrap(true);
            // Without this Qt guesses the format, and a text that looks like HTML would be shown
            // as markup.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(qtext, this);
            // Qt makes push buttons in a dialog auto-default, which lets the focused one take over
            // Enter; switched off, Enter stays with the template's default button.
            button->setAutoDefault(false);
            button->setDefault(c.kind == ControlKind::DefaultButton);
            // The id is copied because c refers into the caller's template, which may be gone by
            // the time of the click.
            const int32_t id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] { ButtonPressed(id); });
            w = button;
            break;
        }
        case ControlKind::Check: w = new QCheckBox(qtext, this); break;
        // Radio buttons with the same parent exclude each other in Qt, so those of one dialog form
        // a single group unless a QButtonGroup divides them.
        case ControlKind::Radio: w = new QRadioButton(qtext, this); break;
        case ControlKind::Edit: w = new QLineEdit(qtext, this); break;
        case ControlKind::List: w = new QListWidget(this); break;
        case ControlKind::Combo: w = new QComboBox(this); break;
        case ControlKind::ScrollBar: w = new QScrollBar(Qt::Horizontal, this); break;
        case ControlKind::VScroll: w = new QScrollBar(Qt::Vertical, this); break;
        case ControlKind::Shade: {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            w = line;
            break;
        }
        case ControlKind::Box: {
            auto* box = new QFrame(this);
            box->setFrameShape(QFrame::Box);
            box->setFrameShadow(QFrame::Sunken);
            // A later sibling lies above earlier ones and would take their mouse clicks; lowered,
            // the box stays behind the controls it surrounds.
            box->lower();
            w = box;
            break;
        }
        }
        w->setObjectName(ControlName(c.id));
        // A combo box's height in a template is that of its dropped-down list.
        const int height = c.kind == ControlKind::Combo ? w->sizeHint().height() : std::max(2, units_.Y(c.height));
        w->setGeometry(units_.X(c.x), units_.Y(c.y), std::max(1, units_.X(c.width)), height);
        if (c.kind == ControlKind::Box)
            w->lower();
        // Where an id occurs twice the later control takes the entry; the earlier widget stays on
        // the dialog but can no longer be reached by id.
        controls_.insert(c.id, w);
    }
    // A static text's mnemonic goes to the control after it, as in the dialogs
    // of the old platform; the label then shows it underlined.
    for (size_t i = 0; i + 1 < t.controls.size(); ++i) {
        const DialogControl& c = t.controls[i];
        if (c.kind != ControlKind::Static || c.text.find('&') == std::string::npos)
            continue;
        if (auto* label = qobject_cast<QLabel*>(Control(c.id)))
            label->setBuddy(Control(t.controls[i + 1].id));
    }
}

// The id given to done becomes the result of exec, so callers test for 1; Escape gives 0. Other
// ids leave the dialog open, which lets a subclass handle them.
void TemplateDialog::ButtonPressed(int32_t id)
{
    if (id == 998) {
        ShowHelpContext(helpContext);
        return;
    }
    if (id >= 1 && id <= 20)
        done(id);
}

void TemplateDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 is accepted even when the context is 0, so the base class does not see it; F1 with a
    // modifier goes on to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (helpContext != 0)
            ShowHelpContext(helpContext);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// w must be a new widget that already has its parent, as it is not reparented here. The order
// matters: geometry and tab place are taken from the old widget while it still exists, and the map
// entry, which dangles after the delete, is overwritten last. With an unknown id, w is just
// registered.
void TemplateDialog::ReplaceControl(int32_t id, QWidget* w)
{
    if (QWidget* old = Control(id)) {
        w->setGeometry(old->geometry());
        // The new control takes the old one's place in the tab chain.
        if (w->window() == old->window())
            QWidget::setTabOrder(old, w);
        delete old;
    }
    w->setObjectName(ControlName(id));
    controls_.insert(id, w);
}

void TemplateDialog::SetItemCheck(int32_t id, bool check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
        b->setChecked(check);
}

// A box in the partly checked state counts as checked, since Qt's isChecked is true for it.
bool TemplateDialog::GetItemCheck(int32_t id) const
{
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    return b && b->isChecked();
}

void TemplateDialog::CheckAndFocusItem(int32_t id)
{
    SetItemCheck(id, true);
    if (QWidget* w = Control(id))
        w->setFocus();
}

void TemplateDialog::ShowItemIf(int32_t id, bool show)
{
    if (QWidget* w = Control(id))
        w->setVisible(show);
}

void TemplateDialog::EnableItem(int32_t id, bool enable)
{
    if (QWidget* w = Control(id))
        w->setEnabled(enable);
}

// Combo boxes and lists are none of the three kinds read here and give an empty text. The limit
// counts GBK bytes, so 100 Chinese characters use 200 of the 255.
std::string TemplateDialog::GetItemText(int32_t id) const
{
    QWidget* w = Control(id);
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        text = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    std::string gbk = ToGbk(text);
    if (gbk.size() > 255)
        gbk.resize(255);
    return gbk;
}

void TemplateDialog::SetItemText(int32_t id, const std::string& gbk)
{
    QWidget* w = Control(id);
    const QString text = FromGbk(gbk);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
}

void TemplateDialog::SelectAllItemText(int32_t id)
{
    if (auto* e = qobject_cast<QLineEdit*>(Control(id)))
        e->selectAll();
}

void TemplateDialog::PlaceBesideContent()
{
    if (auto* ok = qobject_cast<QAbstractButton*>(Control(1)))
        TabReleaseButton::Attach(ok);
    Dravel* d = CurrentDravel;
    if (!d || !d->paneHandle)
        return;
    QWidget* pane = WidgetOf(d->paneHandle);
    // For a scroll area the viewport is measured, which leaves out the scroll bars.
    auto* area = qobject_cast<QAbstractScrollArea*>(pane);
    QWidget* view = area ? area->viewport() : pane;
    const QScreen* screen = view->screen();
    if (!screen)
        return;
    // The figure as it stands now: the extent the idle step keeps may not
    // have caught up with the last change, and an empty one covers nothing.
    RECT e;
    if (!VisibleContentExtent(*d, e)) {
        CentreOnFrame(this);
        return;
    }
    const QRect avail = screen->availableGeometry();
    const int ox = d->visibleRect.left, oy = d->visibleRect.top;
    // From drawing to view coordinates by taking off the scroll position, with 8 pixels of margin:
    // a left edge of 100 scrolled by 30 lies at 100 - 8 - 30 = 62 in the view.
    QRect content(view->mapToGlobal(QPoint(e.left - 8 - ox, e.top - 8 - oy)),
                  view->mapToGlobal(QPoint(e.right + 8 - ox, e.bottom + 8 - oy)));
    // Parts scrolled out of sight should not push the dialog away, so only what lies inside the
    // view counts.
    content = content.intersected(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
    if (content.isEmpty()) {
        CentreOnFrame(this);
        return;
    }
    // QRect's right and bottom are the last pixels inside, hence the + 1: a screen 1920 wide from
    // 0 has right() 1919 and is passed as 1920. The qualified name is needed because the member of
    // the same name hides the free function.
    const ScreenPoint p = vistrel::PlaceBesideContent({avail.left(), avail.top(), avail.right() + 1, avail.bottom() + 1},
                                             {content.left(), content.top(), content.right() + 1, content.bottom() + 1},
                                             width(), height());
    move(p.x, p.y);
}

bool VisibleContentExtent(const Dravel& d, RECT& extent)
{
    bool any = false;
    for (const GeoObject* o = d.objects; o; o = o->next) {
        if (!o->defined || o->hidden)
            continue;
        // An object that leaves its rectangle reversed has no bounds and is skipped; one of zero
        // width or height still counts.
        RECT own = kEmptyContentExtent;
        GetObjectExtentRect(own, o);
        if (own.right < own.left || own.bottom < own.top)
            continue;
        // The first rectangle is copied, not merged, because the caller may pass extent
        // uninitialised. It stays untouched when the result is false.
        if (!any)
            extent = own;
        else
            IncludeRect(own, extent);
        any = true;
    }
    if (!any)
        return false;
    // Widened as the idle step widens the extent it keeps.
    auto clamp = [](int v) { return static_cast<int16_t>(std::clamp(v, -10000, 10000)); };
    // The clamp keeps the values within 16 bits: edges at 10 and 9990 become -5 and 10000.
    extent = {clamp(extent.left - 15), clamp(extent.top - 15), clamp(extent.right + 15), clamp(extent.bottom + 15)};
    return true;
}

void CentreOnFrame(QWidget* w)
{
    QWidget* frame = TheFrame();
    // Without a visible main frame the parent's window serves instead; with neither, the window
    // stays where it is.
    if (!frame || !frame->isVisible())
        frame = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (!frame || frame == w)
        return;
    const QRect f = frame->frameGeometry();
    const QSize size = w->frameGeometry().size();
    QPoint at(f.left() + (f.width() - size.width()) / 2, f.top() + (f.height() - size.height()) / 2);
    if (const QScreen* screen = frame->screen()) {
        const QRect avail = screen->availableGeometry();
        // A window 400 wide on a screen from 0 to 1920 may start at 1520 at most. For one 2000
        // wide that limit would be -80, below the lower bound, which std::clamp does not allow;
        // the max then holds it at the left edge.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height())));
    }
    w->move(at);
}

int ExecDialog(QDialog& dialog)
{
    // A request to resume is dropped when no text is being edited, or editing would be switched on
    // after the dialog without having been on before.
    if (ResumeEditingAfterDialog && !(InteractionModes & imTextEditing))
        ResumeEditingAfterDialog = false;
    EndInteractionModes(ResumeEditingAfterDialog ? kKeepForDialogWhileEditing : kKeepForDialog);
    const int result = dialog.exec();
    // The flag serves one dialog and is cleared here, so the next one resumes editing only if it
    // is set again.
    if (ResumeEditingAfterDialog) {
        InteractionModes |= imTextEditing;
        ResumeEditingAfterDialog = false;
    }
    return result;
}

// The result 0 also comes from Escape, so a caller cannot tell it from a missing template.
int RunTextDialog(QWidget* parent, unsigned resourceId, int32_t helpContext)
{
    auto t = LoadDialogResource(resourceId);
    if (!t)
        return 0;
    TemplateDialog dialog(parent, *t, true, helpContext);
    return ExecDialog(dialog);
}

} // namespace vistrel
