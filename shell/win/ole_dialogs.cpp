/*
 * Runs the dialogs that insert a picture from another program and manage a drawing's links.
 * InstallOleDialogs registers both runners as services; each loads its template by number and
 * gives up quietly when that fails. Inserting takes two steps, a readable class name and then a
 * file from the replaceable chooser, and cancelling either yields no choice. The links dialog
 * works through its model: row numbers are the model's line indices, actions go to the model, and
 * the lines it returns are rewritten. OK accepts the model's changes, while reject restores what
 * was there before.
 */
#include "shell/win/ole_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include <algorithm>

#include "model/dravel.h"
#include "shell/ole_registry.h"
#include "shell/win/file_dialog.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kListControl = 103;
constexpr int32_t kLinkCheck = 104;
constexpr int32_t kInsertHelp = 219;
constexpr int32_t kLinksHelp = 218;
constexpr int32_t kChangeLinkHelp = 182;

// Being local to the function, the chooser is built on first use, so installing one does not
// depend on the order in which static objects are initialized.
OpenFileChooser& Chooser()
{
    static OpenFileChooser chooser;
    return chooser;
}

std::string DefaultChooseFile(QWidget* parent, const OpenFileRequest& r)
{
    // Qt expects the patterns in brackets after the name: hint "Pictures" with "*.png *.jpg"
    // becomes "Pictures (*.png *.jpg)".
    const QString filter = FromGbk(r.hint) + QStringLiteral(" (") + QString::fromLatin1(r.patterns.c_str()) + ")";
    const QString name = QFileDialog::getOpenFileName(parent, FromGbk(r.title), PathString(r.folder), filter);
    return PathBytes(name);
}

// The list of links shows its tab-separated columns at quarters of its width.
class ColumnsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QStringList columns = o.text.split(QLatin1Char('\t'));
        // With the text emptied, the style paints only the row's background and selection;
        // otherwise the tabbed text would show beneath the columns.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        // A row 403 wide gives quarters of 100, so the third column starts 202 from the left and
        // is 96 wide, leaving a gap before the next.
        const int quarter = o.rect.width() / 4;
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // Fields after the fourth are not drawn; missing ones leave their quarter blank.
        for (int i = 0; i < columns.size() && i < 4; ++i) {
            const QRect cell(o.rect.left() + 2 + i * quarter, o.rect.top(), quarter - 4, o.rect.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
        }
        painter->restore();
    }
};

QWidget* DialogParent()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return nullptr;
}

std::optional<InsertObjectChoice> RunInsertObject()
{
    const std::optional<DialogTemplate> t = LoadDialogResource(130);
    if (!t)
        return std::nullopt;
    QWidget* parent = DialogParent();
    InsertObjectDialog dialog(parent, *t);
    if (ExecDialog(dialog) != 1 || dialog.chosenName.empty())
        return std::nullopt;
    // The dialog returns only the readable name, so the class is looked up from it, and a name
    // without a class ends the insertion before a file is asked for.
    const std::optional<std::string> cls = FindOleClassByName(dialog.chosenName);
    if (!cls)
        return std::nullopt;
    OpenFileRequest request;
    request.title = t->caption;
    request.hint = dialog.chosenName;
    request.patterns = FilePatternsOfClass(*cls);
    request.folder = FileDialogStartFolder();
    const std::string path = ChooseFileToOpen(parent, request);
    // The folder is remembered only once a file is chosen: "/pics/a.png" leaves "/pics", while
    // "/a.png" has its slash at 0 and leaves "/" instead of an empty string.
    if (path.empty())
        return std::nullopt;
    // The program's dialogs start next where this file was found.
    if (const size_t slash = path.rfind('/'); slash != std::string::npos)
        FileDialogFolder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return InsertObjectChoice{*cls, path, dialog.link};
}

void RunLinks(GeoObject* chain)
{
    const std::optional<DialogTemplate> t = LoadDialogResource(181);
    if (!t)
        return;
    LinksDialog dialog(DialogParent(), *t, chain);
    // The result is not needed: by the time the dialog ends, OK or reject has already told the
    // model what to do.
    ExecDialog(dialog);
}

} // namespace

// Installing an empty function brings the platform's dialog back, because ChooseFileToOpen tests
// the chooser before each call.
void InstallOpenFileChooser(OpenFileChooser chooser) { Chooser() = std::move(chooser); }

std::string ChooseFileToOpen(QWidget* parent, const OpenFileRequest& request)
{
    return Chooser() ? Chooser()(parent, request) : DefaultChooseFile(parent, request);
}

// Insert Object ------------------------------------------------------------------

InsertObjectDialog::InsertObjectDialog(QWidget* parent, const DialogTemplate& t) : TemplateDialog(parent, t, false, kInsertHelp)
{
    PlaceBesideContent();
    if (auto* list = qobject_cast<QListWidget*>(Control(kListControl))) {
        for (const std::string& name : InsertableClassNames())
            list->addItem(FromGbk(name));
        // Sorted before a row is made current, so the preselected name is the first one shown.
        list->sortItems();
        if (list->count() > 0)
            list->setCurrentRow(0);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { ButtonPressed(1); });
    }
}

void InsertObjectDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        auto* list = qobject_cast<QListWidget*>(Control(kListControl));
        // Without a current row OK does nothing and the dialog stays open.
        if (!list || !list->currentItem())
            return;
        // Stored before the base class handles OK, since RunInsertObject reads both fields after
        // the dialog ends. The limit counts GBK bytes, not characters.
        chosenName = ToGbk(list->currentItem()->text()).substr(0, 255);
        link = GetItemCheck(kLinkCheck);
    }
    TemplateDialog::ButtonPressed(id);
}

// Links ----------------------------------------------------------------------------

LinksDialog::LinksDialog(QWidget* parent, const DialogTemplate& t, GeoObject* chain)
    : TemplateDialog(parent, t, false, kLinksHelp), model_(chain)
{
    PlaceBesideContent();
    QListWidget* list = List();
    if (!list)
        return;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    list->setItemDelegate(new ColumnsDelegate(list));
    // A quarter of what the list shows, frame left out.
    columnWidth_ = std::max(1, list->contentsRect().width() / 4);
    // Rows are added in the model's order and must not be sorted, because a row number is used as
    // a model index. FillLine writes only into an existing row, hence the empty one first.
    for (size_t i = 0; i < model_.Count(); ++i) {
        list->addItem(QString());
        FillLine(i);
    }
    for (int32_t id : {laAutomatic, laManual})
        if (auto* radio = qobject_cast<QRadioButton*>(Control(id))) {
            // Both are clear when the selected links differ.
            radio->setAutoExclusive(false);
            // Qt sends clicked for the user's presses but not for setChecked, so setting the
            // radios from code does not start an action. The control ids double as action codes.
            connect(radio, &QRadioButton::clicked, this, [this, id] { Act(static_cast<LinkAction>(id)); });
        }
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { ButtonPressed(1); });
    if (list->count() > 0)
        list->item(0)->setSelected(true);
    UpdateButtons();
}

QListWidget* LinksDialog::List() const { return qobject_cast<QListWidget*>(Control(kListControl)); }

std::vector<size_t> LinksDialog::Selected() const
{
    std::vector<size_t> rows;
    if (QListWidget* list = List())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows.push_back(static_cast<size_t>(i));
    return rows;
}

void LinksDialog::FillLine(size_t line)
{
    QListWidget* list = List();
    if (!list || line >= static_cast<size_t>(list->count()))
        return;
    const QFontMetrics metrics(list->font());
    // The model fits each column by pixel width, so it is given a measure in the list's own font;
    // columnWidth_ must be set before this runs.
    const std::string text = model_.FormatLinkLine(
        line, [&](std::string_view gbk) { return metrics.horizontalAdvance(FromGbk(std::string(gbk))); },
        columnWidth_);
    list->item(static_cast<int>(line))->setText(FromGbk(text));
}

void LinksDialog::UpdateButtons()
{
    const LinkButtonState b = model_.UpdateLinkButtons(Selected());
    SetItemCheck(laAutomatic, b.automaticChecked);
    SetItemCheck(laManual, b.manualChecked);
    EnableItem(laAutomatic, b.updateKindEnabled);
    EnableItem(laManual, b.updateKindEnabled);
    EnableItem(laUpdateNow, b.updateNowEnabled);
    EnableItem(laCancelLink, b.cancelLinkEnabled);
    EnableItem(laChangeLink, b.changeLinkEnabled);
}

void LinksDialog::Act(LinkAction action)
{
    const std::vector<size_t> selected = Selected();
    std::string path;
    if (action == laChangeLink) {
        const std::optional<ChangeLinkRequest> r = model_.ChangeLinkFor(selected);
        if (!r)
            return;
        // The program's own dialog: the pattern of the link's kind of file,
        // the kind named above the lists.
        path = r->pattern;
        // The path goes in holding the pattern and comes back as the chosen file. A result other
        // than 1 leaves the links as they are.
        if (RunFileDialog(this, FileDialogKind::ChangeLink, path, &r->hint, std::string(), nullptr,
                          kChangeLinkHelp) != 1) {
            UpdateButtons();
            return;
        }
    }
    // For actions other than changing a link the path is empty.
    for (size_t line : model_.ApplyToSelectedLinks(action, selected, path))
        FillLine(line);
    UpdateButtons();
}

void LinksDialog::ButtonPressed(int32_t id)
{
    // The link actions return without reaching the base class, so the dialog stays open for more
    // of them. Cancel goes through reject, the same way as Escape, so both restore the model.
    switch (id) {
    case laUpdateNow:
    case laCancelLink:
    case laChangeLink:
        Act(static_cast<LinkAction>(id));
        return;
    case 1:
        model_.Accept();
        okPressed = true;
        break;
    case 2:
        reject();
        return;
    default:
        break;
    }
    TemplateDialog::ButtonPressed(id);
}

void LinksDialog::reject()
{
    model_.Restore();
    TemplateDialog::reject();
}

void InstallOleDialogs()
{
    OleDialogServices& s = GetOleDialogServices();
    s.insertObjectDialog = RunInsertObject;
    s.linksDialog = RunLinks;
}

} // namespace vistrel
