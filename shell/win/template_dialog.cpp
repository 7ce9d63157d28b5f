#include "shell/win/template_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "model/messages.h"
#include "model/shell_hooks.h"
#include "shell/app_globals.h"
#include "shell/interaction_modes.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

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
    f.setPointSize(std::max<int>(8, t.fontSize - 1));
    setFont(f);
    const QFontMetrics m(f);
    units_ = {std::max(1, m.averageCharWidth()), std::max(1, m.height())};
    setFixedSize(units_.X(t.width), units_.Y(t.height));
    for (const DialogControl& c : t.controls) {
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
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(qtext, this);
            button->setAutoDefault(false);
            button->setDefault(c.kind == ControlKind::DefaultButton);
            const int32_t id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] { ButtonPressed(id); });
            w = button;
            break;
        }
        case ControlKind::Check: w = new QCheckBox(qtext, this); break;
        case ControlKind::Radio: w = new QRadioButton(qtext, this); break;
        case ControlKind::Edit: w = new QLineEdit(qtext, this); break;
        case ControlKind::List: w = new QListWidget(this); break;
        case ControlKind::Combo: w = new QComboBox(this); break;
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
            box->lower();
            w = box;
            break;
        }
        }
        w->setObjectName(ControlName(c.id));
        w->setGeometry(units_.X(c.x), units_.Y(c.y), std::max(1, units_.X(c.width)), std::max(2, units_.Y(c.height)));
        if (c.kind == ControlKind::Box)
            w->lower();
        controls_.insert(c.id, w);
    }
}

void TemplateDialog::ButtonPressed(int32_t id)
{
    if (id == 998) {
        ShowHelpContext(helpContext);
        return;
    }
    if (id >= 1 && id <= 20)
        done(id);
}

int ExecDialog(QDialog& dialog)
{
    if (ResumeEditingAfterDialog && !(InteractionModes & imTextEditing))
        ResumeEditingAfterDialog = false;
    EndInteractionModes(ResumeEditingAfterDialog ? kKeepForDialogWhileEditing : kKeepForDialog);
    const int result = dialog.exec();
    if (ResumeEditingAfterDialog) {
        InteractionModes |= imTextEditing;
        ResumeEditingAfterDialog = false;
    }
    return result;
}

int RunTextDialog(QWidget* parent, unsigned resourceId, int32_t helpContext)
{
    auto t = LoadDialogResource(resourceId);
    if (!t)
        return 0;
    TemplateDialog dialog(parent, *t, true, helpContext);
    return ExecDialog(dialog);
}

} // namespace vistrel
