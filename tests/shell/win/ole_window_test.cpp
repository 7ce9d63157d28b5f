// Pictures of other programs in the real program, offscreen: an image and a
// file inserted through the Insert Object dialog (embedded or linked), drawn,
// moved, resized, saved, opened again; opened in the default program as a
// private copy whose changes come back; pictures pasted from the clipboard;
// the Links dialog; and picture records of other programs kept byte for
// byte.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "commands/tools_palette.h"
#include "model/drawing_file_format.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "platform/dib.h"
#include "platform/file_opener.h"
#include "platform/key_state.h"
#include "platform/metafile_records.h"
#include "platform/ole_client.h"
#include "platform/text_encoding.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_printer.h"
#include "shell/dravel_commands.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/file_dialog_state.h"
#include "shell/ole_objects.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/ole_dialogs.h"
#include "shell/win/status_panel.h"
#include "shell/win/qt_text.h"
#include "tests/shell/win/output_test_support.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/bitmap_file_bytes.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
namespace fs = std::filesystem;

constexpr int32_t cmUndoItem = 24325, cmRedoItem = 201, cmCopyItem = 24321, cmPasteItem = 24322;

void WriteImage(const std::string& path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A new version of a file, with a later modification time even on a coarse clock.
void Touch(const std::string& path)
{
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(3));
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs f on the next modal dialog as soon as it shows.
void WhenDialogShows(std::function<void(QDialog*)> f)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(d);
        }
    });
    timer->start(5);
}

template <class T>
T* ControlOf(QDialog* d, int32_t id)
{
    return d->findChild<T*>(TemplateDialog::ControlName(id));
}

void Press(QDialog* d, int32_t id)
{
    if (auto* b = ControlOf<QAbstractButton>(d, id))
        b->click();
}

OleObjectRecord* PictureOf(const Dravel& d, int n = 0)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okPicture && n-- == 0)
            return AsPicture(o);
    return nullptr;
}

OleObjectRecord* PictureOfClass(const Dravel& d, const char* className)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okPicture && std::strcmp(AsPicture(o)->className, className) == 0)
            return AsPicture(o);
    return nullptr;
}

int Pictures(const Dravel& d)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == okPicture;
    return n;
}

QPoint Centre(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class OleWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        Prefs.maximizeNewDravel = 0;
        SetDefaultProgramOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
        InstallOpenFileChooser([this](QWidget*, const OpenFileRequest& r) {
            requests.push_back(r);
            return fileToChoose;
        });
        ASSERT_TRUE(OpenAt(520, 420));
    }
    void TearDown() override
    {
        InstallOpenFileChooser({});
        SetDefaultProgramOpener({});
        FileDialogFolder.clear();
        DrawingWindowTest::TearDown();
    }
    DravelWindow* Shown(DravelWindow* w)
    {
        if (w) {
            w->parentWidget()->showNormal();
            w->parentWidget()->resize(520, 420);
            Pump(10);
        }
        return w;
    }
    void Command(DravelWindow* w, int32_t id)
    {
        w->Pane()->MakeCurrent();
        w->Command(id, false);
        Pump();
    }
    // Insert Object as the user does it: the kind chosen in dialog 130, the
    // copy or link box, OK, then the file.
    void Insert(DravelWindow* w, int32_t kindText, const std::string& path, bool link)
    {
        fileToChoose = path;
        WhenDialogShows([kindText, link](QDialog* d) {
            auto* list = ControlOf<QListWidget>(d, 103);
            ASSERT_TRUE(list);
            const QList<QListWidgetItem*> items = list->findItems(FromGbk(ResString(kindText)), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            list->setCurrentItem(items[0]);
            if (link)
                ControlOf<QAbstractButton>(d, 104)->setChecked(true);
            Press(d, 1);
        });
        Command(w, cmInsertObject);
    }
    static QColor Pixel(DravelWindow* w, QPoint p) { return QColor(w->Pane()->Backing().Image().pixel(p)); }
    void Deselect(DravelWindow* w) { Click(w->Pane()->viewport(), QPoint(3, 3)); }
    // The Edit menu about to show: Paste and Paste Link follow the clipboard.
    void OpenEditMenu()
    {
        for (QAction* a : frame_->menuBar()->actions())
            if (QMenu* m = a->menu(); m && FindMenuAction(m, cmPasteItem)) {
                emit m->aboutToShow();
                break;
            }
        frame_->SyncMenus(true);
    }
    DravelWindow* SaveCloseAndOpen(DravelWindow* w, const std::string& path)
    {
        chosenName = path;
        Command(w, 24334);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_FALSE(w->IsModified());
        w->Pane()->MakeCurrent();
        frame_->FrameCommand(106, false);
        Pump();
        return Shown(OpenInNewWindow(path));
    }

    // An embedded picture record of the class with the stream as its data, as
    // the reader makes one, added to the current drawing.
    static OleObjectRecord* AddPictureRecord(const char* cls, const std::vector<uint8_t>& stream, RECT at)
    {
        OleObjectRecord* o = NewPictureRecord(tiEmbeddedObject, ckFree);
        void* data = nullptr;
        if (!o || !AllocMemorySized(data, stream.size()))
            return nullptr;
        o->oleState = osEmbedded;
        std::strcpy(o->className, cls);
        o->bounds = at;
        std::memcpy(data, stream.data(), stream.size());
        o->data = static_cast<uint8_t*>(data);
        o->dataSize = static_cast<int32_t>(stream.size());
        AddObject(o);
        return o;
    }

    std::vector<std::string> opened;
    std::vector<OpenFileRequest> requests;
    std::string fileToChoose;
};

const QColor kRed(220, 20, 20), kBlue(20, 40, 200), kGreen(0, 160, 0);

TEST_F(OleWindowTest, AnEmbeddedImageIsInsertedMovedResizedSavedAndOpenedAgain)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("photo.png");
    WriteImage(image, 60, 40, kRed);
    Dravel& d = window_->dravel;
    Insert(window_, 1761, image, false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].patterns.find("*.png"), 0u);
    ASSERT_EQ(Pictures(d), 1);
    OleObjectRecord* p = PictureOf(d);
    EXPECT_EQ(p->typeId, tiEmbeddedObject);
    EXPECT_EQ(p->oleState, osEmbedded);
    EXPECT_STREQ(p->className, kImageClass);
    EXPECT_EQ(p->bounds.right - p->bounds.left, 60);
    EXPECT_EQ(p->bounds.bottom - p->bounds.top, 40);
    // In the middle of the view, selected: its box inverted, the handles not.
    const RECT& v = d.visibleRect;
    EXPECT_EQ(p->bounds.left, (v.left + v.right - 60) / 2);
    EXPECT_EQ(d.selection, p);
    EXPECT_EQ(Pixel(window_, Centre(p->bounds)), QColor(255 - kRed.red(), 255 - kRed.green(), 255 - kRed.blue()));
    EXPECT_EQ(Pixel(window_, QPoint(p->bounds.right - 3, p->bounds.bottom - 3)), kRed);
    EXPECT_TRUE(box.shown().empty());
    // Undo takes the insertion back, Redo brings it again.
    Command(window_, cmUndoItem);
    EXPECT_EQ(Pictures(d), 0);
    Command(window_, cmRedoItem);
    ASSERT_EQ(Pictures(d), 1);
    p = PictureOf(d);

    // Moved with the arrow, then its corner handle drawn out to 100 x 70.
    QWidget* pane = window_->Pane()->viewport();
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Centre(p->bounds)), kRed);
    const RECT before = p->bounds;
    const QPoint from = Centre(before);
    Drag(pane, from, {from + QPoint(-10, -10), from + QPoint(-30, -20)}, from + QPoint(-40, -30));
    EXPECT_EQ(p->bounds.left, before.left - 40);
    EXPECT_EQ(p->bounds.top, before.top - 30);
    ASSERT_TRUE(p->selPrev);
    const QPoint handle(p->bounds.right - 2, p->bounds.bottom - 2);
    const QPoint pulled(p->bounds.left + 100 - 2, p->bounds.top + 70 - 2);
    Drag(pane, handle, {handle + QPoint(10, 10), pulled - QPoint(5, 5)}, pulled);
    EXPECT_EQ(p->bounds.right - p->bounds.left, 100);
    EXPECT_EQ(p->bounds.bottom - p->bounds.top, 70);
    EXPECT_TRUE(window_->IsModified());
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, QPoint(p->bounds.right - 4, p->bounds.bottom - 4)), kRed);
    EXPECT_EQ(Pixel(window_, QPoint(p->bounds.right + 3, p->bounds.bottom + 3)), QColor(Qt::white));
    const RECT placed = p->bounds;

    DravelWindow* again = SaveCloseAndOpen(window_, PathOf("picture.qdv"));
    ASSERT_TRUE(again);
    OleObjectRecord* q = PictureOf(again->dravel);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->bounds, placed);
    EXPECT_EQ(q->typeId, tiEmbeddedObject);
    EXPECT_STREQ(q->className, kImageClass);
    again->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(again, Centre(q->bounds)), kRed);
    // The drawing holds the image itself: it shows without the file.
    fs::remove(image);
    EXPECT_FALSE(again->IsModified());
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(OleWindowTest, ALinkedFileIsAnIconAndALinkedImageFollowsItsSourceWhenOpened)
{
    test::RecordingMessageBox box(idNo);
    const std::string notes = PathOf("lesson.pdf");
    std::ofstream(notes) << "%PDF-1.4";
    const std::string diagram = PathOf("diagram.png");
    WriteImage(diagram, 50, 30, kGreen);
    Dravel& d = window_->dravel;
    Insert(window_, 1762, notes, true);
    ASSERT_EQ(Pictures(d), 1);
    // The icon moved aside, so the next one does not cover it.
    const QPoint middle = Centre(PictureOf(d)->bounds);
    Drag(window_->Pane()->viewport(), middle, {middle + QPoint(-50, -40)}, middle + QPoint(-150, -110));
    Insert(window_, 1761, diagram, true);
    ASSERT_EQ(Pictures(d), 2);
    OleObjectRecord* icon = PictureOf(d, 1);
    OleObjectRecord* image = PictureOf(d, 0);
    EXPECT_EQ(icon->typeId, tiLinkedObject);
    EXPECT_EQ(icon->oleState, osLink);
    EXPECT_STREQ(icon->className, kFileClass);
    EXPECT_EQ(icon->bounds.right - icon->bounds.left, 96);
    EXPECT_EQ(GetLinkSourceName(static_cast<OleClientBlock*>(icon->client)->object), "lesson.pdf");
    // Both were put in the middle; the icon's page outline is drawn.
    Deselect(window_);
    int inked = 0;
    for (int x = icon->bounds.left; x < icon->bounds.right; ++x)
        inked += Pixel(window_, QPoint(x, icon->bounds.top + 8)) != QColor(Qt::white);
    EXPECT_GT(inked, 0);
    EXPECT_EQ(Pixel(window_, Centre(image->bounds)), kGreen);
    EXPECT_TRUE(box.shown().empty());

    // The icon drawn larger by its corner.
    window_->Pane()->MakeCurrent();
    DeselectAll();
    AddToSelection(icon);
    const QPoint corner(icon->bounds.right - 2, icon->bounds.bottom - 2);
    Drag(window_->Pane()->viewport(), corner, {corner + QPoint(10, 5)}, corner + QPoint(48, 36));
    EXPECT_EQ(icon->bounds.right - icon->bounds.left, 144);
    EXPECT_EQ(icon->bounds.bottom - icon->bounds.top, 108);
    const RECT iconBox = icon->bounds;

    DravelWindow* again = SaveCloseAndOpen(window_, PathOf("links.qdv"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(box.shown().empty());   // every source there: updated without a question
    EXPECT_EQ(Pictures(again->dravel), 2);
    OleObjectRecord* iconAgain = PictureOfClass(again->dravel, kFileClass);
    ASSERT_TRUE(iconAgain);
    EXPECT_EQ(iconAgain->bounds, iconBox);
    EXPECT_EQ(iconAgain->typeId, tiLinkedObject);
    EXPECT_FALSE(again->IsModified());
    const std::string saved = PathOf("links.qdv");

    // The source changes while the drawing is closed: it shows the new one.
    again->Pane()->MakeCurrent();
    frame_->FrameCommand(106, false);
    Pump();
    WriteImage(diagram, 50, 30, kBlue);
    Touch(diagram);
    ASSERT_TRUE(frame_->OpenDocumentFile(saved, false));
    Pump(10);
    DravelWindow* third = Shown(frame_->ActiveDravelWindow());
    ASSERT_TRUE(third);
    OleObjectRecord* followed = PictureOfClass(third->dravel, kImageClass);
    ASSERT_TRUE(followed);
    third->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(third, Centre(followed->bounds)), kBlue);
    EXPECT_TRUE(third->IsModified());

    // And while it is open, within a second or so.
    WriteImage(diagram, 50, 30, kRed);
    Touch(diagram);
    WaitUntil([&] { return Pixel(third, Centre(followed->bounds)) == kRed; }, 4000);
    EXPECT_EQ(Pixel(third, Centre(followed->bounds)), kRed);

    // A source that is gone: the question of updating is asked, and answered No.
    third->Pane()->MakeCurrent();
    DocWindow::ClosingWithoutSaving = true;
    frame_->FrameCommand(106, false);
    DocWindow::ClosingWithoutSaving = false;
    Pump();
    fs::remove(diagram);
    ASSERT_TRUE(frame_->OpenDocumentFile(saved, false));
    Pump(10);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1760));
    // What it showed when the drawing was saved is still drawn.
    DravelWindow* fourth = Shown(frame_->ActiveDravelWindow());
    OleObjectRecord* kept = PictureOfClass(fourth->dravel, kImageClass);
    ASSERT_TRUE(kept);
    fourth->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(fourth, Centre(kept->bounds)), kGreen);
}

TEST_F(OleWindowTest, OpeningAnEmbeddedPictureHandsOverAPrivateCopyWhoseChangesComeBack)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("photo.png");
    WriteImage(image, 40, 40, kRed);
    Dravel& d = window_->dravel;
    Insert(window_, 1761, image, false);
    OleObjectRecord* p = PictureOf(d);
    ASSERT_TRUE(p);
    chosenName = PathOf("copy.qdv");
    Command(window_, 24334);
    ASSERT_FALSE(window_->IsModified());

    // A double click opens it in the default program, never the file it came from.
    QWidget* pane = window_->Pane()->viewport();
    const QPoint at = Centre(p->bounds);
    DoubleClick(pane, at);
    ASSERT_EQ(opened.size(), 1u);
    const std::string copy = opened[0];
    EXPECT_NE(copy, image);
    EXPECT_EQ(fs::path(copy).filename(), "photo.png");
    struct stat st{};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(fs::path(copy).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FileBytes(copy), FileBytes(image));

    // The other program saves it: the drawing takes it within a second or so.
    WriteImage(copy, 40, 40, kBlue);
    Touch(copy);
    Deselect(window_);
    WaitUntil([&] { return Pixel(window_, Centre(p->bounds)) == kBlue; }, 4000);
    EXPECT_EQ(Pixel(window_, Centre(p->bounds)), kBlue);
    EXPECT_TRUE(window_->IsModified());
    EXPECT_TRUE(box.shown().empty());

    // The copy goes with the drawing.
    DocWindow::ClosingWithoutSaving = true;
    frame_->FrameCommand(106, false);
    DocWindow::ClosingWithoutSaving = false;
    Pump();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

// A drawing saved with a series button selected queues the series when it
// opens, and the idle step runs it: a picture among its members stays shut
// until the user asks for the series.
TEST_F(OleWindowTest, OpeningADrawingWithASelectedSeriesOfAPictureOpensNothing)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("photo.png");
    WriteImage(image, 40, 40, kRed);
    Insert(window_, 1761, image, false);
    Insert(window_, 1761, image, false);
    ASSERT_EQ(Pictures(window_->dravel), 2);
    DeselectAll();
    AddToSelection(PictureOf(window_->dravel, 0));
    AddToSelection(PictureOf(window_->dravel, 1));
    ASSERT_TRUE(ChooseMenuCommand(frame_, 2105));
    ASSERT_TRUE(window_->dravel.selection);
    ASSERT_EQ(window_->dravel.selection->kind, okButton);
    ASSERT_FALSE(window_->dravel.selection->selNext);

    DravelWindow* again = SaveCloseAndOpen(window_, PathOf("series.qdv"));
    ASSERT_TRUE(again);
    Dravel& d = again->dravel;
    ASSERT_TRUE(d.pendingButton);
    ActionButton* series = AsButton(d.pendingButton);
    EXPECT_EQ(series->buttonType, abSeries);
    for (int i = 0; i < 10 && d.pendingButton; ++i)
        app_->RunIdleStep();
    Pump(10);
    EXPECT_EQ(d.pendingButton, nullptr);
    EXPECT_TRUE(opened.empty());

    // Perform Button is the user's asking: the picture opens.
    DeselectAll();
    AddToSelection(series);
    ASSERT_TRUE(ChooseMenuCommand(frame_, 2108));
    for (int i = 0; i < 10 && d.pendingButton; ++i)
        app_->RunIdleStep();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(OleWindowTest, APastedPictureIsPrintedInItsPlaceAtThePrintersResolution)
{
    VISTREL_NEED_TOOL("pdftoppm");
    test::RecordingMessageBox box;
    QImage shot(60, 40, QImage::Format_RGB32);
    shot.fill(kRed);
    QGuiApplication::clipboard()->setImage(shot);
    Command(window_, cmPasteItem);
    OleObjectRecord* p = PictureOf(window_->dravel);
    ASSERT_TRUE(p);
    Deselect(window_);
    const std::string pdf = PathOf("stamp.pdf");
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString(pdf));
    Command(window_, cmPrint);
    EXPECT_TRUE(box.shown().empty());
    const std::string png = PathOf("stamp-page");
    ASSERT_EQ(testing_output::RunCommand("pdftoppm -r 96 -singlefile -png '" + pdf + "' '" + png + "'"), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // The red of the picture, as one block of its shape.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, 0) << "the picture is not on the page";
    const int w = right - left + 1, h = bottom - top + 1;
    // Its 60 x 40 drawing pixels at 100 per cent, read back at 96 per inch.
    EXPECT_NEAR(w, 60, 2);
    EXPECT_NEAR(h, 40, 2);
    EXPECT_EQ(page.pixelColor((left + right) / 2, (top + bottom) / 2), QColor(kRed));
}

TEST_F(OleWindowTest, APictureOfAnotherProgramIsPastedAsAStaticPictureThatCannotBeOpened)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(kGreen);
    QGuiApplication::clipboard()->setImage(shot);
    OpenEditMenu();
    EXPECT_TRUE(MenuAction(frame_, cmPasteItem)->isEnabled());
    EXPECT_FALSE(MenuAction(frame_, cmPasteLink)->isEnabled());
    Command(window_, cmPasteItem);
    ASSERT_EQ(Pictures(d), 1);
    OleObjectRecord* p = PictureOf(d);
    EXPECT_EQ(p->typeId, tiPicture);
    EXPECT_EQ(p->oleState, osStatic);
    EXPECT_EQ(p->bounds.right - p->bounds.left, 30);
    EXPECT_TRUE(box.shown().empty());
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Centre(p->bounds)), kGreen);
    // A static picture has no verbs; opening it says why.
    AddToSelection(p);
    RefreshMenusForSelection();
    MenuItem& item = EditPopup->items[kObjectItemPosition];
    EXPECT_EQ(item.id, 260);
    EXPECT_FALSE(item.IsEnabled());
    ActivateOleObject(p, -1);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1751));
    EXPECT_TRUE(opened.empty());
}

TEST_F(OleWindowTest, ACopiedFilePastedWithShiftIsAStaticPictureOfIt)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("still.png");
    WriteImage(image, 24, 18, kGreen);
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QString::fromStdString(image))});
    QGuiApplication::clipboard()->setMimeData(files);
    // The offscreen platform reports no modifier held: Shift is held here.
    KeyStateServices& keys = GetKeyStateServices();
    const std::function<bool()> shift = static_cast<const std::function<bool()>&>(keys.shiftHeld);
    keys.shiftHeld = [] { return true; };
    Command(window_, cmPasteItem);
    keys.shiftHeld = shift;
    Dravel& d = window_->dravel;
    ASSERT_EQ(Pictures(d), 1);
    OleObjectRecord* p = PictureOf(d);
    EXPECT_EQ(p->typeId, tiPicture);
    EXPECT_EQ(p->oleState, osStatic);
    EXPECT_EQ(p->updateState, lusStatic);
    EXPECT_EQ(p->bounds.right - p->bounds.left, 24);
    EXPECT_EQ(p->bounds.bottom - p->bounds.top, 18);
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Centre(p->bounds)), kGreen);
    // Only the picture is kept: the file may go, and the picture is not opened.
    fs::remove(image);
    window_->Pane()->MakeCurrent();
    ActivateOleObject(p, -1);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1751));
    EXPECT_TRUE(opened.empty());
}

TEST_F(OleWindowTest, CopiedFilesAreEmbeddedOrLinkedAndAPictureTravelsToAnotherDrawing)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("tile.png");
    WriteImage(image, 20, 20, kBlue);
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QString::fromStdString(image))});
    QGuiApplication::clipboard()->setMimeData(files);
    OpenEditMenu();
    EXPECT_TRUE(MenuAction(frame_, cmPasteItem)->isEnabled());
    EXPECT_TRUE(MenuAction(frame_, cmPasteLink)->isEnabled());
    Dravel& d = window_->dravel;
    Command(window_, cmPasteItem);
    Command(window_, cmPasteLink);
    ASSERT_EQ(Pictures(d), 2);
    EXPECT_EQ(PictureOf(d, 1)->typeId, tiEmbeddedObject);
    EXPECT_EQ(PictureOf(d, 0)->typeId, tiLinkedObject);
    EXPECT_TRUE(box.shown().empty());

    // The embedded one alone goes as its object; another drawing pastes it whole.
    OleObjectRecord* source = PictureOf(d, 1);
    window_->Pane()->MakeCurrent();
    DeselectAll();
    AddToSelection(source);
    Command(window_, cmCopyItem);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kObjectClipMime));
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    DravelWindow* other = Shown(frame_->NewDravelWindow(""));
    ASSERT_TRUE(other);
    Command(other, cmPasteItem);
    ASSERT_EQ(Pictures(other->dravel), 1);
    OleObjectRecord* pasted = PictureOf(other->dravel);
    EXPECT_EQ(pasted->typeId, tiEmbeddedObject);
    EXPECT_EQ(GetOleDataSize(pasted), GetOleDataSize(source));
    std::vector<uint8_t> a(static_cast<size_t>(kOleStreamHeaderSize + GetOleDataSize(source)));
    std::vector<uint8_t> b(a.size());
    ASSERT_TRUE(WriteOleObjectData(a.data(), source));
    ASSERT_TRUE(WriteOleObjectData(b.data(), pasted));
    EXPECT_TRUE(std::equal(a.begin() + kOleStreamHeaderSize, a.end(), b.begin() + kOleStreamHeaderSize));

    // With a point, the picture travels in the program's own block.
    ChooseTool(other, 2);
    Click(other->Pane()->viewport(), QPoint(50, 50));
    other->Pane()->MakeCurrent();
    GeoObject* point = other->dravel.selection;
    DeselectAll();
    AddToSelection(point);
    AddToSelection(pasted);
    Command(other, cmCopyItem);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPrivateClipMime));
    // Its picture for other programs holds the image as a stretched bitmap.
    const QByteArray wmf = QGuiApplication::clipboard()->mimeData()->data(kMetafileClipMime);
    const std::optional<ParsedMetafile> m =
        ParseMetafile(reinterpret_cast<const uint8_t*>(wmf.constData()), static_cast<size_t>(wmf.size()));
    ASSERT_TRUE(m);
    EXPECT_TRUE(std::any_of(m->records.begin(), m->records.end(),
                            [](const MetafileRecord& r) { return r.function == wmfStretchDib; }));
    Command(window_, cmPasteItem);
    ASSERT_EQ(Pictures(d), 3);
    OleObjectRecord* travelled = PictureOf(d, 0);
    EXPECT_EQ(travelled->bounds.left, pasted->bounds.left + 20);   // the offset of a first paste after a copy
    EXPECT_EQ(GetOleDataSize(travelled), GetOleDataSize(source));
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Centre(travelled->bounds)), kBlue);

    // Cut alone, it leaves the drawing only once its object is on the clipboard.
    window_->Pane()->MakeCurrent();
    DeselectAll();
    AddToSelection(travelled);
    Command(window_, 24320);
    EXPECT_EQ(Pictures(d), 2);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kObjectClipMime));
    Command(window_, cmPasteItem);
    EXPECT_EQ(Pictures(d), 3);
}

TEST_F(OleWindowTest, TheLinksDialogUpdatesCancelsAndRepointsLinksAndCancelPutsThemBack)
{
    test::RecordingMessageBox box;
    const std::string a = PathOf("a.png"), b = PathOf("b.png");
    WriteImage(a, 30, 30, kRed);
    WriteImage(b, 30, 30, kGreen);
    Dravel& d = window_->dravel;
    Insert(window_, 1761, a, true);
    Insert(window_, 1761, a, true);
    ASSERT_EQ(Pictures(d), 2);
    auto object = [](OleObjectRecord* r) { return static_cast<OleClientBlock*>(r->client)->object; };

    // Both lines: cancel the links, then Cancel: they are links again.
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = ControlOf<QListWidget>(dialog, 103);
        ASSERT_EQ(list->count(), 2);
        EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("a.png")));
        EXPECT_TRUE(list->item(0)->text().endsWith(FromGbk(ResString(1741))));
        list->selectAll();
        EXPECT_TRUE(ControlOf<QWidget>(dialog, 106)->isEnabled());
        EXPECT_TRUE(ControlOf<QAbstractButton>(dialog, 108)->isChecked());
        Press(dialog, 105);
        EXPECT_EQ(PictureOf(d, 0)->typeId, tiPicture);
        EXPECT_EQ(PictureOf(d, 1)->typeId, tiPicture);
        EXPECT_FALSE(ControlOf<QWidget>(dialog, 104)->isEnabled());
        EXPECT_TRUE(list->item(1)->text().endsWith(FromGbk(ResString(1743))));
        Press(dialog, 2);
    });
    Command(window_, cmLinks);
    EXPECT_EQ(PictureOf(d, 0)->typeId, tiLinkedObject);
    EXPECT_EQ(PictureOf(d, 1)->oleState, osLink);
    EXPECT_EQ(GetLinkSourceName(object(PictureOf(d, 0))), "a.png");

    // Change Link asks once for both, in the program's dialog 182 with the
    // links' kind of file, and points them at the other file; manual; OK.
    int asked = 0;
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = ControlOf<QListWidget>(dialog, 103);
        list->selectAll();
        WhenDialogShows([&](QDialog* files) {
            ++asked;
            EXPECT_EQ(files->objectName(), "dialog182");
            EXPECT_EQ(files->windowTitle(), QStringLiteral("更改链接"));
            auto* name = ControlOf<QLineEdit>(files, 100);
            ASSERT_TRUE(name);
            EXPECT_EQ(name->text(), QStringLiteral("*.png"));
            EXPECT_EQ(ControlOf<QLabel>(files, 201)->text(), QStringLiteral("图像 (.png)"));
            name->setText(PathString(b));
            Press(files, 1);
        });
        Press(dialog, 106);
        ControlOf<QAbstractButton>(dialog, 109)->click();
        Press(dialog, 1);
    });
    Command(window_, cmLinks);
    EXPECT_EQ(asked, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetLinkSourceName(object(PictureOf(d, i))), "b.png");
        EXPECT_EQ(PictureOf(d, i)->updateState, lusManual);
    }
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Centre(PictureOf(d, 0)->bounds)), kGreen);
    EXPECT_TRUE(box.shown().empty());
}

// Insert Object's file chooser starts where the program's file dialog
// would, and the program's dialogs start next where the file was found.
TEST_F(OleWindowTest, InsertObjectsFileChooserStartsWhereTheProgramsFileDialogWould)
{
    InstallOpenFileChooser({});   // the platform's chooser
    const fs::path pictures = fs::path(dir_) / "图片";
    fs::create_directories(pictures);
    const std::string image = (pictures / "photo.png").string();
    WriteImage(image, 30, 20, kGreen);
    FileDialogFolder = pictures.string();
    QString startedIn;
    WhenDialogShows([&](QDialog* d) {
        auto* list = ControlOf<QListWidget>(d, 103);
        ASSERT_TRUE(list);
        list->setCurrentItem(list->findItems(FromGbk(ResString(1761)), Qt::MatchExactly).value(0));
        WhenDialogShows([&](QDialog* chooser) {
            auto* files = qobject_cast<QFileDialog*>(chooser);
            ASSERT_TRUE(files);
            startedIn = files->directory().absolutePath();
            files->selectFile(PathString(image));
            QMetaObject::invokeMethod(files, "accept");
        });
        Press(d, 1);
    });
    Command(window_, cmInsertObject);
    EXPECT_EQ(startedIn, PathString(pictures.string()));
    EXPECT_EQ(Pictures(window_->dravel), 1);
    // With no folder used yet, the documents folder, as the program's dialog.
    FileDialogFolder.clear();
    WhenDialogShows([&](QDialog* d) {
        WhenDialogShows([&](QDialog* chooser) {
            auto* files = qobject_cast<QFileDialog*>(chooser);
            ASSERT_TRUE(files);
            startedIn = files->directory().absolutePath();
            files->reject();
        });
        Press(d, 1);
    });
    Command(window_, cmInsertObject);
    EXPECT_EQ(startedIn, PathString(DocumentsFolder()));
    EXPECT_EQ(Pictures(window_->dravel), 1);
}

// A picture of the program's own kind is named for the user by its kind,
// in its label and in the status bar, not by the class key it is kept under.
TEST_F(OleWindowTest, APictureIsNamedByItsKindNotByItsClassKey)
{
    const std::string image = PathOf("photo.png");
    WriteImage(image, 60, 40, kRed);
    Insert(window_, 1761, image, false);
    OleObjectRecord* p = PictureOf(window_->dravel);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->className, kImageClass);
    EXPECT_EQ(std::string(p->label.text), ResString(1761));
    QWidget* pane = window_->Pane()->viewport();
    const QPointF at(Centre(p->bounds));
    QCursor::setPos(pane->mapToGlobal(at).toPoint());
    QMouseEvent move(QEvent::MouseMove, at, pane->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    Pump();
    const std::string status = GbkToUtf8(frame_->Status()->Text());
    EXPECT_EQ(status.find("Vistrel"), std::string::npos) << status;
    EXPECT_NE(status.find("图像"), std::string::npos) << status;
}

TEST_F(OleWindowTest, PictureRecordsOfOtherProgramsAreDrawnWhenTheyCanBeAndKeptByteForByte)
{
    test::RecordingMessageBox box;
    window_->Pane()->MakeCurrent();
    auto add = [&](const char* cls, const std::vector<uint8_t>& stream, RECT at) {
        OleObjectRecord* o = AddPictureRecord(cls, stream, at);
        ASSERT_TRUE(o);
        std::strcpy(o->label.text, cls);
        o->clientVersion = 0x12345;
        o->reserved2 = 7;
    };
    // A paint program's object with a DIB presentation, and bytes of a class
    // and a layout nobody here knows.
    OleStreamObject paint;
    paint.type = otEmbedded;
    paint.className = "PBrush";
    paint.native = {1, 2, 3, 4};
    paint.presentation = BitmapPresentation(Bitmap::Create(8, 8, false, Rgb(0, 160, 0)), 212, 212);
    std::vector<uint8_t> strange(777);
    for (size_t i = 0; i < strange.size(); ++i)
        strange[i] = static_cast<uint8_t>(i * 13 + 5);
    add("PBrush", BuildOleStream(paint), RECT{40, 40, 120, 100});
    add("Mystery.Thing.9", strange, RECT{200, 60, 260, 140});
    const std::string first = PathOf("elsewhere.qdv");
    DravelWindow* w = SaveCloseAndOpen(window_, first);
    ASSERT_TRUE(w);
    ASSERT_EQ(Pictures(w->dravel), 2);
    w->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(w, QPoint(80, 70)), kGreen);
    // What cannot be drawn stands as a frame with its class.
    EXPECT_NE(Pixel(w, QPoint(200, 100)), QColor(Qt::white));
    EXPECT_EQ(Pixel(w, QPoint(230, 130)), QColor(Qt::white));
    // Neither can be opened here.
    w->Pane()->MakeCurrent();
    ActivateOleObject(PictureOf(w->dravel, 0), -1);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1752));
    EXPECT_TRUE(opened.empty());

    // Saved again, each record is as it was, whatever the order of the free objects.
    const std::string second = PathOf("again.qdv");
    chosenName = second;
    Command(w, 24334);
    const std::vector<uint8_t> before = FileBytes(first), after = FileBytes(second);
    EXPECT_EQ(after.size(), before.size());
    const size_t head = kObjectRecordHeaderLength + kDocumentOleHeaderLength;
    for (const std::vector<uint8_t>& stream : {BuildOleStream(paint), strange}) {
        const auto in = [&](const std::vector<uint8_t>& file) {
            const auto at = std::search(file.begin(), file.end(), stream.begin(), stream.end());
            EXPECT_NE(at, file.end());
            EXPECT_GE(at - file.begin(), static_cast<std::ptrdiff_t>(head));
            return at == file.end() ? std::vector<uint8_t>() : std::vector<uint8_t>(at - head, at + static_cast<std::ptrdiff_t>(stream.size()));
        };
        EXPECT_EQ(in(after), in(before));
    }
}

// An embedded bitmap file whose header claims 6 x 3,014,660 pixels and
// holds 80 bytes of them, with a presentation of 6 x 4 beside it.
std::vector<uint8_t> ClaimingImageStream()
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 80; ++i)
        pixels.push_back(static_cast<uint8_t>(i % 3 == 2 ? 200 : 30));
    const std::vector<uint8_t> bmp = test::BitmapFileClaiming(6, 3014660, 0, pixels);
    OleStreamObject parts;
    parts.type = otEmbedded;
    parts.className = kImageClass;
    const std::string name = "small.bmp";
    auto putTo = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    putTo(parts.native, static_cast<uint32_t>(name.size()));
    parts.native.insert(parts.native.end(), name.begin(), name.end());
    putTo(parts.native, static_cast<uint32_t>(bmp.size()));
    parts.native.insert(parts.native.end(), bmp.begin(), bmp.end());
    parts.presentation = BitmapPresentation(Bitmap::Create(6, 4, false, Rgb(200, 30, 30)), 159, 106);
    return BuildOleStream(parts);
}

// Forty such pictures in a drawing of some twenty kilobytes: it opens and
// draws from a few kilobytes of pixels, not from gigabytes.
TEST_F(OleWindowTest, PicturesThatClaimMorePixelsThanTheyHoldAreNotDecodedAtThatSize)
{
    test::RecordingMessageBox box;
    window_->Pane()->MakeCurrent();
    const std::vector<uint8_t> stream = ClaimingImageStream();
    for (int i = 0; i < 40; ++i) {
        const int16_t x = static_cast<int16_t>(10 + (i % 8) * 55), y = static_cast<int16_t>(10 + (i / 8) * 60);
        ASSERT_TRUE(AddPictureRecord(kImageClass, stream, RECT{x, y, static_cast<int16_t>(x + 48), static_cast<int16_t>(y + 32)}));
    }
    const std::string path = PathOf("claims.qdv");
    DravelWindow* w = SaveCloseAndOpen(window_, path);
    EXPECT_LT(fs::file_size(path), 40u * 1024u);
    ASSERT_TRUE(w);
    ASSERT_EQ(Pictures(w->dravel), 40);
    w->Pane()->viewport()->repaint();
    Pump();
    const auto* doc = static_cast<const OleClientDoc*>(w->dravel.oleClientDoc);
    ASSERT_TRUE(doc);
    // Each is drawn from its 6 x 4 presentation, kept at its 48 x 32 box.
    EXPECT_GT(OleDecodedBytes(doc), 0);
    EXPECT_LE(OleDecodedBytes(doc), 40 * (6 * 4 + 48 * 32) * 4);
    EXPECT_EQ(Pixel(w, QPoint(34, 26)), QColor(200, 30, 30));
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(OleWindowTest, AFileThatIsNotAnImageIsNotInsertedAsOne)
{
    test::RecordingMessageBox box;
    const std::string text = PathOf("words.txt");
    std::ofstream(text) << "hello";
    Insert(window_, 1761, text, false);
    EXPECT_EQ(Pictures(window_->dravel), 0);
    ASSERT_EQ(box.shown().size(), 1u);
    SetMessageParams(std::string("words.txt"));
    std::string expected = ResString(1766);
    SubstituteParams(expected);
    EXPECT_EQ(box.last().text, expected);
}

TEST_F(OleWindowTest, ResizingWithShiftKeepsTheShapeAndNoSideGetsBelowFifteenPixels)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("wide.png");
    WriteImage(image, 60, 40, kBlue);
    Dravel& d = window_->dravel;
    Insert(window_, 1761, image, false);
    OleObjectRecord* p = PictureOf(d);
    ASSERT_TRUE(p && p->selPrev);
    QWidget* pane = window_->Pane()->viewport();
    const POINT anchor{p->bounds.left, p->bounds.top};
    // Shift held: the pointer far to the right only, the box grows as a whole.
    const QPoint handle(p->bounds.right - 2, p->bounds.bottom - 2);
    QApplication::postEvent(pane, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
    Drag(pane, handle, {handle + QPoint(30, 0)}, handle + QPoint(60, 0), Qt::ShiftModifier);
    QApplication::postEvent(pane, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    Pump();
    const int w = p->bounds.right - p->bounds.left, h = p->bounds.bottom - p->bounds.top;
    EXPECT_EQ(p->bounds.left, anchor.x);
    EXPECT_EQ(p->bounds.top, anchor.y);
    EXPECT_GT(w, 80);
    EXPECT_NEAR(double(w) / h, 1.5, 0.05);
    // Pulled onto its own top-left corner: 15 x 15.
    const QPoint again(p->bounds.right - 2, p->bounds.bottom - 2);
    Drag(pane, again, {QPoint(anchor.x + 20, anchor.y + 20)}, QPoint(anchor.x + 1, anchor.y + 1));
    EXPECT_EQ(p->bounds.right - p->bounds.left, 15);
    EXPECT_EQ(p->bounds.bottom - p->bounds.top, 15);
    // The library knows the size the picture has now.
    OleBounds b;
    ASSERT_EQ(OleQueryBounds(static_cast<OleClientBlock*>(p->client)->object, &b), oleOk);
    EXPECT_EQ(b.right - b.left, 397);   // 15 pixels at 96 per inch
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(OleWindowTest, AnInsertedPictureHangsFromTheSelectedPointOrSpansTwo)
{
    test::RecordingMessageBox box;
    const std::string image = PathOf("flag.png");
    WriteImage(image, 30, 20, kRed);
    Dravel& d = window_->dravel;
    QWidget* pane = window_->Pane()->viewport();
    ChooseTool(window_, 2);
    Click(pane, QPoint(100, 100));
    ASSERT_TRUE(d.selection && d.selection->kind == okPoint);
    GeoObject* a = d.selection;
    ChooseTool(window_, 1);
    Insert(window_, 1761, image, false);
    OleObjectRecord* p = PictureOf(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->construction, ckAttached);
    EXPECT_EQ(GetNthParent(p, 1), a);
    EXPECT_EQ(p->bounds.left, 100);
    EXPECT_EQ(p->bounds.top, 100);
    EXPECT_EQ(p->bounds.right, 130);
    // The notice waits for the idle step.
    EXPECT_TRUE(box.shown().empty());
    app_->RunIdleStep();
    ASSERT_EQ(box.shown().size(), 1u);
    SetMessageParams(std::string(), GetObjectLabel(a), std::string(), window_->Title());
    std::string text = ResString(1712);
    SubstituteParams(text);
    EXPECT_EQ(box.last().text, text);
    // The point moves, the picture with it.
    Deselect(window_);
    Drag(pane, QPoint(100, 100), {QPoint(120, 110)}, QPoint(150, 130));
    EXPECT_EQ(p->bounds.left, 150);
    EXPECT_EQ(p->bounds.top, 130);
    EXPECT_EQ(p->bounds.right - p->bounds.left, 30);

    // Two points: the picture spans them.
    ChooseTool(window_, 2);
    Click(pane, QPoint(300, 60));
    Click(pane, QPoint(380, 160));
    window_->Pane()->MakeCurrent();
    GeoObject* c = d.selection;
    GeoObject* e = c->next;   // the point made just before
    ASSERT_TRUE(e && e->kind == okPoint);
    DeselectAll();
    AddToSelection(e);
    AddToSelection(c);
    ChooseTool(window_, 1);
    box.Clear();
    Insert(window_, 1761, image, false);
    OleObjectRecord* q = PictureOf(d);
    ASSERT_NE(q, p);
    EXPECT_EQ(q->construction, ckPlacedBetween);
    EXPECT_EQ(q->bounds, (RECT{300, 60, 380, 160}));
    app_->RunIdleStep();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().text.find(GetObjectLabel(e)), std::string::npos);
}

TEST_F(OleWindowTest, TheEditMenuOffersTheOneVerbOfAPictureAndItOpensIt)
{
    test::RecordingMessageBox box;
    const std::string notes = PathOf("notes.txt");
    std::ofstream(notes) << "notes";
    Insert(window_, 1762, notes, false);
    OleObjectRecord* p = PictureOf(window_->dravel);
    ASSERT_TRUE(p && p->selPrev);
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    const MenuItem& item = EditPopup->items[kObjectItemPosition];
    EXPECT_EQ(item.id, 260);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(item.text, ResString(1763) + " " + ResString(1762) + ResString(2121));
    QAction* verb = MenuAction(frame_, 260);
    ASSERT_TRUE(verb);
    ASSERT_TRUE(verb->isEnabled());
    verb->trigger();
    Pump();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]).filename(), "notes.txt");
    // Another object selected: the item is the greyed popup of objects again.
    ChooseTool(window_, 2);
    Click(window_->Pane()->viewport(), QPoint(40, 40));
    RefreshMenusForSelection();
    EXPECT_TRUE(EditPopup->items[kObjectItemPosition].popup);
    EXPECT_FALSE(EditPopup->items[kObjectItemPosition].IsEnabled());
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(OleWindowTest, ALinkOfAnotherProgramIsListedWithoutAReadableNameAndCannotBeUpdated)
{
    test::RecordingMessageBox box(idNo);
    window_->Pane()->MakeCurrent();
    OleStreamObject paint;
    paint.type = otLink;
    paint.className = "PBrush";
    paint.topic = "C:\\PAINT\\HOUSE.BMP";
    paint.updateOption = oleUpdateAlways;
    paint.presentation = BitmapPresentation(Bitmap::Create(4, 4, false, Rgb(0, 160, 0)), 106, 106);
    const std::vector<uint8_t> stream = BuildOleStream(paint);
    OleObjectRecord* o = NewPictureRecord(tiLinkedObject, ckFree);
    ASSERT_TRUE(o);
    o->oleState = osLink;
    std::strcpy(o->className, "PBrush");
    o->bounds = RECT{20, 20, 60, 60};
    void* data = nullptr;
    ASSERT_TRUE(AllocMemorySized(data, stream.size()));
    std::memcpy(data, stream.data(), stream.size());
    o->data = static_cast<uint8_t*>(data);
    o->dataSize = static_cast<int32_t>(stream.size());
    AddObject(o);
    const std::string image = PathOf("mine.png");
    WriteImage(image, 20, 20, kRed);
    Insert(window_, 1761, image, true);
    DravelWindow* w = SaveCloseAndOpen(window_, PathOf("foreign-link.qdv"));
    ASSERT_TRUE(w);
    // Its source cannot be had here: the question is asked (and answered No).
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1760));
    box.Clear();
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = ControlOf<QListWidget>(dialog, 103);
        ASSERT_EQ(list->count(), 2);
        // Lines in the order of the file; the foreign one has no readable name.
        int foreign = list->item(0)->text().startsWith(QLatin1Char('\t')) ? 0 : 1;
        EXPECT_TRUE(list->item(foreign)->text().startsWith(QLatin1Char('\t')));
        EXPECT_TRUE(list->item(foreign)->text().contains(QStringLiteral("HOUSE.BMP")));
        list->item(foreign)->setSelected(true);
        list->item(1 - foreign)->setSelected(false);
        Press(dialog, 104);
        // It could not be updated: said so, and the line says it is unavailable.
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_NE(box.last().text.find("33"), std::string::npos);
        EXPECT_TRUE(list->item(foreign)->text().endsWith(FromGbk(ResString(1740))));
        // Turned static, it sits beside a live link: the actions need live links only.
        Press(dialog, 105);
        list->selectAll();
        EXPECT_FALSE(ControlOf<QWidget>(dialog, 104)->isEnabled());
        EXPECT_FALSE(ControlOf<QWidget>(dialog, 105)->isEnabled());
        EXPECT_FALSE(ControlOf<QWidget>(dialog, 106)->isEnabled());
        EXPECT_FALSE(ControlOf<QWidget>(dialog, 108)->isEnabled());
        Press(dialog, 1);
    });
    Command(w, cmLinks);
    OleObjectRecord* turned = PictureOfClass(w->dravel, "PBrush");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->typeId, tiPicture);
    w->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(w, Centre(turned->bounds)), kGreen);
}

} // namespace
} // namespace vistrel
