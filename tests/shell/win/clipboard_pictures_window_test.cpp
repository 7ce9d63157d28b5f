// Pictures copied with the objects they hang on, in the real program: an
// embedded image attached to a point and a linked one spanning two points
// travel in the program's own block to another drawing and back into the
// same one, keep their data, stand on the pasted points and follow them.
#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "model/link_cells.h"
#include "model/payload_records.h"
#include "platform/qt/qt_clipboard.h"
#include "shell/dravel_commands.h"
#include "shell/ole_objects.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/ole_dialogs.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "model/messages.h"
#include "tests/shell/win/clipboard_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The list is read from its head, where the newest object stands, so each picture found goes to
// the front of the vector. Pasted pictures therefore come last, in the order in which their
// originals were made, and the tests find them by counting from the back. The pointers lead to the
// drawing's own records, which is why the tests ask again after a cut, a paste or a redo.
std::vector<OleObjectRecord*> Pictures(const Dravel& d)
{
    std::vector<OleObjectRecord*> v;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okPicture)
            v.insert(v.begin(), AsPicture(o));   // oldest first
    return v;
}

// Writes the whole stream, header included, into a buffer of exactly that size, then returns only
// what follows the header, so two pictures compare by their data alone. A failed write is reported
// by EXPECT, as ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> StreamOf(GeoObject* picture)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(kOleStreamHeaderSize + GetOleDataSize(picture)));
    EXPECT_TRUE(WriteOleObjectData(bytes.data(), picture));
    return std::vector<uint8_t>(bytes.begin() + kOleStreamHeaderSize, bytes.end());
}

// Reads the middle of the rectangle from the pane's backing image, not from the screen: for left
// 100 and right 130 that is column 115. The pane must have been painted since the last change,
// which Deselect sees to.
QColor Pixel(DravelWindow* w, const RECT& r)
{
    return QColor(w->Pane()->Backing().Image().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

class ClipboardPicturesTest : public ClipboardFrameTest {
protected:
    void SetUp() override
    {
        ClipboardFrameTest::SetUp();
        // Larger than the 480 by 360 of the base: a picture hangs from a point at y = 300, its
        // pasted copy lies at least 20 pixels lower, and Pixel must find that copy inside the
        // backing image.
        window_->parentWidget()->resize(560, 460);
        Pump(10);
    }
    void FileOnClipboard(const std::string& name, QColor colour)
    {
        const std::string path = PathOf(name.c_str());
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        // The clipboard gets the file's URL and no image data, so the paste has a file to embed or
        // to link. The clipboard takes ownership of the QMimeData.
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QGuiApplication::clipboard()->setMimeData(files);
    }
    // Nothing selected, so the pictures can be seen.
    void Deselect(DravelWindow* w)
    {
        Select(w, {});
        // repaint() paints at once instead of queueing an update, so the backing image is current
        // when Pixel reads it.
        w->Pane()->viewport()->repaint();
        Pump();
    }
};

TEST_F(ClipboardPicturesTest, PicturesOnPointsPasteWithThePointsAndTheirData)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    const std::vector<GeoObject*> p = MakePoints(window_, {{80, 80}, {250, 100}, {330, 170}, {100, 300}});
    ASSERT_EQ(p.size(), 4u);
    // An embedded image on the first point, a linked one between the next
    // two, and a static picture of another program's image on the last.
    FileOnClipboard("blue.png", Qt::blue);
    Select(window_, {p[0]});
    Key(window_, Qt::Key_V);
    FileOnClipboard("red.png", Qt::red);
    Select(window_, {p[1], p[2]});
    Command(window_, cmPasteLink);
    // Set as bare image data with no file behind it, which is what makes the third picture a
    // tiPicture. Its width of 24 is looked for again in the pasted copies.
    QImage green(24, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(green);
    Select(window_, {p[3]});
    Key(window_, Qt::Key_V);
    std::vector<OleObjectRecord*> copied = Pictures(d);
    ASSERT_EQ(copied.size(), 3u);
    // Everything below relies on these three kinds standing in the order they were made, so a
    // wrong one ends the test here.
    ASSERT_EQ(copied[0]->construction, ckAttached);
    ASSERT_EQ(copied[0]->typeId, tiEmbeddedObject);
    ASSERT_EQ(copied[1]->construction, ckPlacedBetween);
    ASSERT_EQ(copied[1]->typeId, tiLinkedObject);
    ASSERT_EQ(copied[2]->construction, ckAttached);
    ASSERT_EQ(copied[2]->typeId, tiPicture);
    const std::vector<uint8_t> blue = StreamOf(copied[0]), red = StreamOf(copied[1]), still = StreamOf(copied[2]);
    // Two empty streams would compare equal and prove nothing, so each must hold data before it
    // serves as the reference.
    ASSERT_FALSE(blue.empty());
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(still.empty());
    ASSERT_TRUE(box.shown().empty());

    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_C);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPrivateClipMime));
    DravelWindow* other = NewWindow();
    // The other drawing is pasted into first. The next Key makes window_ active again before it
    // pastes there, so both pastes read the same clipboard.
    Key(other, Qt::Key_V);
    Key(window_, Qt::Key_V);
    for (DravelWindow* w : {other, window_}) {
        SCOPED_TRACE(w == other ? "another drawing" : "the same drawing");
        w->Pane()->MakeCurrent();
        const std::vector<OleObjectRecord*> pictures = Pictures(w->dravel);
        // The new drawing holds just the three pasted pictures; the source holds its three and
        // three more.
        ASSERT_EQ(pictures.size(), w == other ? 3u : 6u);
        // Counted from the end, the pasted three are found in both drawings: indexes 0 to 2 in the
        // new one, 3 to 5 in the source.
        OleObjectRecord* attached = pictures[pictures.size() - 3];
        OleObjectRecord* between = pictures[pictures.size() - 2];
        OleObjectRecord* picture = pictures.back();
        EXPECT_EQ(picture->typeId, tiPicture);
        EXPECT_EQ(picture->construction, ckAttached);
        EXPECT_EQ(StreamOf(picture), still);
        EXPECT_EQ(picture->bounds.right - picture->bounds.left, 24);
        EXPECT_EQ(attached->typeId, tiEmbeddedObject);
        EXPECT_EQ(between->typeId, tiLinkedObject);
        EXPECT_EQ(attached->construction, ckAttached);
        EXPECT_EQ(between->construction, ckPlacedBetween);
        EXPECT_TRUE(attached->defined && between->defined);
        EXPECT_STREQ(attached->className, copied[0]->className);
        EXPECT_STREQ(between->className, copied[1]->className);
        EXPECT_EQ(StreamOf(attached), blue);
        EXPECT_EQ(StreamOf(between), red);
        // On the pasted points, not the copied ones.
        GeoObject* corner = GetNthParent(attached, 1);
        ASSERT_TRUE(corner && corner->kind == okPoint);
        // This tells most in the source drawing, where a picture still tied to the copied point
        // would otherwise go unnoticed.
        EXPECT_NE(corner, p[0]);
        EXPECT_EQ(attached->bounds.left, AsPoint(corner)->screenPos.x);
        EXPECT_EQ(attached->bounds.top, AsPoint(corner)->screenPos.y);
        EXPECT_EQ(attached->bounds.right - attached->bounds.left, copied[0]->bounds.right - copied[0]->bounds.left);
        // The shift is measured on the first point, not assumed. It must be at least 20 and the
        // same down as across, and the linked picture is then held to it too: a corner moved from
        // (80, 80) to (100, 100) gives 20, so that picture's left and bottom edges must also have
        // moved by 20.
        const int16_t offset = static_cast<int16_t>(AsPoint(corner)->screenPos.x - AsPoint(p[0])->screenPos.x);
        EXPECT_GE(offset, 20);
        EXPECT_EQ(AsPoint(corner)->screenPos.y - AsPoint(p[0])->screenPos.y, offset);
        GeoObject* first = GetNthParent(between, 1);
        GeoObject* second = GetNthParent(between, 2);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, p[1]);
        EXPECT_EQ(between->bounds.left, copied[1]->bounds.left + offset);
        EXPECT_EQ(between->bounds.bottom, copied[1]->bounds.bottom + offset);
        Deselect(w);
        EXPECT_EQ(Pixel(w, attached->bounds), QColor(Qt::blue));
        EXPECT_EQ(Pixel(w, between->bounds), QColor(Qt::red));
        EXPECT_EQ(Pixel(w, picture->bounds), QColor(Qt::green));
    }

    // The pasted picture follows its pasted point.
    other->Pane()->MakeCurrent();
    // The loop ended on the source drawing, so the other pane has been made current again. It
    // holds only pasted pictures, and the attached one is the oldest.
    OleObjectRecord* attached = Pictures(other->dravel).front();
    GeoObject* corner = GetNthParent(attached, 1);
    // A copy of the position, taken before the drag changes the point's own; the expected values
    // are counted from it.
    const POINT from = AsPoint(corner)->screenPos;
    const QPoint start(from.x, from.y), end(from.x + 40, from.y + 30);
    Drag(other->Pane()->viewport(), start, {QPoint(from.x + 20, from.y + 15)}, end);
    EXPECT_EQ(AsPoint(corner)->screenPos.x, from.x + 40);
    EXPECT_EQ(attached->bounds.left, from.x + 40);
    EXPECT_EQ(attached->bounds.top, from.y + 30);
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardPicturesTest, AnInsertedPictureCutWithItsPointComesBackOnItAndUndoTakesBoth)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    const std::string image = PathOf("photo.png");
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(image), "PNG"));
    // Answers the file choice with the saved image, so the command does not wait for a user. The
    // path is captured by value.
    InstallOpenFileChooser([image](QWidget*, const OpenFileRequest&) { return image; });
    const std::vector<GeoObject*> p = MakePoints(window_, {{120, 90}});
    ASSERT_EQ(p.size(), 1u);
    Select(window_, {p[0]});
    // Insert Object: an image, copied into the drawing.
    QTimer::singleShot(5, [] {
        // Runs from a timer set before the command, because the modal dialog holds Command until
        // it is closed. Here d is the dialog, not the drawing.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* list = d->findChild<QListWidget*>(TemplateDialog::ControlName(103));
        ASSERT_TRUE(list);
        // The entry is looked up by its resource text, converted from GBK, and must match exactly
        // once; its place in the list does not matter.
        const QList<QListWidgetItem*> items = list->findItems(FromGbk(ResString(1761)), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items[0]);
        d->findChild<QAbstractButton*>(TemplateDialog::ControlName(1))->click();
    });
    Command(window_, cmInsertObject);
    // Takes the substitute chooser out as soon as the command is done, so that it answers no later
    // request.
    InstallOpenFileChooser({});
    ASSERT_EQ(Pictures(d).size(), 1u);
    OleObjectRecord* inserted = Pictures(d)[0];
    ASSERT_EQ(inserted->construction, ckAttached);
    // Data and bounds are copied now, because the cut takes the record away and inserted must not
    // be read after it.
    const std::vector<uint8_t> data = StreamOf(inserted);
    const RECT box0 = inserted->bounds;

    // Cut takes the point with the picture on it; Paste brings both back.
    Select(window_, {p[0]});
    Key(window_, Qt::Key_X);
    EXPECT_TRUE(Pictures(d).empty());
    Key(window_, Qt::Key_V);
    ASSERT_EQ(Pictures(d).size(), 1u);
    OleObjectRecord* pasted = Pictures(d)[0];
    EXPECT_EQ(pasted->typeId, tiEmbeddedObject);
    EXPECT_EQ(pasted->oleState, osEmbedded);
    EXPECT_EQ(StreamOf(pasted), data);
    GeoObject* corner = GetNthParent(pasted, 1);
    ASSERT_TRUE(corner && corner->kind == okPoint);
    EXPECT_EQ(pasted->bounds.left, AsPoint(corner)->screenPos.x);
    // The first paste after the cut lands 20 pixels to the right: a picture whose left edge was at
    // 120 comes back at 140.
    EXPECT_EQ(pasted->bounds.left, box0.left + 20);
    EXPECT_EQ(pasted->bounds.bottom - pasted->bounds.top, box0.bottom - box0.top);
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, pasted->bounds), QColor(Qt::blue));
    // Undo takes the paste away, Redo brings the picture back whole.
    Key(window_, Qt::Key_Z);
    // Undo goes back one step, the paste. The cut before it still holds, so the drawing has no
    // picture at all, not the original one.
    EXPECT_TRUE(Pictures(d).empty());
    Key(window_, Qt::Key_R);
    ASSERT_EQ(Pictures(d).size(), 1u);
    EXPECT_EQ(StreamOf(Pictures(d)[0]), data);
    Deselect(window_);
    EXPECT_EQ(Pixel(window_, Pictures(d)[0]->bounds), QColor(Qt::blue));
    // A second paste of the same block is a second picture of its own.
    Key(window_, Qt::Key_V);
    // The redone picture is the older and has index 0; the new one has index 1. It lies 30 pixels
    // from the original place, not 20, as successive pastes step further away.
    ASSERT_EQ(Pictures(d).size(), 2u);
    EXPECT_EQ(StreamOf(Pictures(d)[1]), data);
    EXPECT_EQ(Pictures(d)[1]->bounds.left, box0.left + 30);
    // Equal data is not enough: each picture must have a client of its own, not one shared between
    // the two.
    EXPECT_NE(Pictures(d)[1]->client, Pictures(d)[0]->client);
    EXPECT_TRUE(box.shown().empty());
}

} // namespace
} // namespace vistrel
