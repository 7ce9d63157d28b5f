/*
 * Puts a start-up picture on the screen and takes it off again. ShowStartupLogo closes an earlier
 * logo, builds a new window and starts it only if a picture was obtained; the constructor tries
 * the BMP file first and falls back on the bitmap resource. LogoWindowObject records the window
 * now alive, and the destructor clears it together with the mode bit, so every way of closing
 * leaves the same state. LogoColourTable reads the palette through that pointer and is empty when
 * no file was loaded.
 */
#include "shell/win/logo_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "model/shell_hooks.h"
#include "shell/win/qt_pictures.h"

namespace vistrel {

namespace {

LogoWindow* LogoWindowObject = nullptr;

constexpr unsigned kLogoBitmap = 2;
constexpr const char* kLogoFileName = "logo8bit.bmp";

} // namespace

std::unique_ptr<BmpLoader> BmpLoader::Load(const std::string& path, BmpResult& code)
{
    auto loader = std::unique_ptr<BmpLoader>(new BmpLoader);
    code = ReadBmpFile(path, loader->image_);
    if (code != kBmpLoaded)
        return nullptr;
    const BmpImage& img = loader->image_;
    // Each pixel of Format_RGB32 takes 32 bits, so a row is copied whole into the place scanLine
    // gives for it.
    QImage bitmap(img.width, img.height, QImage::Format_RGB32);
    if (bitmap.isNull()) {
        code = kBmpNoBitmap;
        return nullptr;
    }
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width), img.width,
                    reinterpret_cast<uint32_t*>(bitmap.scanLine(y)));
    loader->bitmap_ = bitmap;
    for (const BmpColour& c : img.colourTable)
        loader->logPalette_.push_back({c.red, c.green, c.blue, 0});
    // The pixels live on in the bitmap only.
    loader->image_.pixels.clear();
    loader->image_.pixels.shrink_to_fit();
    return loader;
}

LogoWindow* LogoWindow::Current() { return LogoWindowObject; }

LogoWindow::LogoWindow(int colourBits, const std::string& programDir)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("LogoWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (colourBits > 7)
        LoadLogoFile(programDir);
    if (usesResourceBitmap_) {
        bitmap_ = ResourcePicture(kLogoBitmap);
        // The window has the logo's nominal size, whatever the bitmap's own.
        width_ = kResourceWidth;
        height_ = kResourceHeight;
    }
    setFixedSize(width_, height_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        // QRect::right() is left + width - 1, hence the + 1. On a desk of 1920 pixels from 0, a
        // logo 344 wide goes to (0 + 1919 + 1 - 344) / 2 = 788.
        move((desk.left() + desk.right() + 1 - width_) / 2, (desk.top() + desk.bottom() + 1 - height_) / 2);
    }
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { close(); });
    // close(), from the timer or a click, also frees the window, so nobody else has to own it.
    setAttribute(Qt::WA_DeleteOnClose);
    LogoWindowObject = this;
}

LogoWindow::~LogoWindow()
{
    timer_.stop();
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imLogoShown);
    if (LogoWindowObject == this)
        LogoWindowObject = nullptr;
}

void LogoWindow::LoadLogoFile(const std::string& programDir)
{
    loader_.reset();
    BmpResult code = kBmpLoaded;
    const std::string path = programDir.empty() ? std::string(kLogoFileName) : programDir + "/" + kLogoFileName;
    auto loader = BmpLoader::Load(path, code);
    if (!loader)
        return;   // a missing or damaged file is silent: the resource logo shows
    usesResourceBitmap_ = false;
    // The QImage shares its pixels with the loader's, and the loader is kept for its palette.
    bitmap_ = loader->Bitmap();
    width_ = loader->Width();
    height_ = loader->Height();
    loader_ = std::move(loader);
}

void LogoWindow::Start()
{
    show();
    repaint();
    timer_.start(kShowMilliseconds);
    InteractionModes |= imLogoShown;
}

void LogoWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), bitmap_, QRect(0, 0, width_, height_));
}

void LogoWindow::mousePressEvent(QMouseEvent*) { close(); }

void ShowStartupLogo(int colourBits, const std::string& programDir)
{
    // The old window goes first, since its destructor would otherwise clear the mode bit that the
    // new one sets in Start.
    CloseLogoWindow();
    auto* logo = new LogoWindow(colourBits, programDir);
    if (!logo->HasPicture()) {
        delete logo;
        return;
    }
    logo->Start();
}

void CloseLogoWindow()
{
    if (LogoWindow* logo = LogoWindow::Current()) {
        logo->hide();
        delete logo;
    }
}

std::vector<PaletteEntry> LogoColourTable()
{
    const LogoWindow* logo = LogoWindow::Current();
    return logo && logo->Loader() ? logo->Loader()->LogPalette() : std::vector<PaletteEntry>{};
}

} // namespace vistrel
