#pragma once
// The start-up logo: a borderless topmost window in the middle of the
// screen for at most five seconds. On a screen of 256 colours or more the
// picture comes from "logo8bit.bmp" beside the program (its colour table
// also seeds the program's palette); otherwise, or when that file cannot be
// used, from bitmap resource 2. A click, the timer, the user's first action
// (the interaction mode imLogoShown) or the frame's closing take it away.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/device_context.h"

namespace vistrel {

// A loaded BMP file: the picture as the screen shows it and its palette.
class BmpLoader {
public:
    // The loader only when the file loaded; code gets the result either way.
    static std::unique_ptr<BmpLoader> Load(const std::string& path, BmpResult& code);

    const QImage& Bitmap() const { return bitmap_; }
    int Width() const { return image_.width; }
    int Height() const { return image_.height; }
    // The colour table in file order, flags 0; empty for 24 bits per pixel.
    const std::vector<PaletteEntry>& LogPalette() const { return logPalette_; }
    const BmpImage& Image() const { return image_; }

private:
    BmpImage image_;
    QImage bitmap_;
    std::vector<PaletteEntry> logPalette_;
};

class LogoWindow : public QWidget {
    Q_OBJECT
public:
    // colourBits: the screen's depth; the file is read above 7.
    LogoWindow(int colourBits, const std::string& programDir);
    ~LogoWindow() override;

    bool HasPicture() const { return !bitmap_.isNull(); }
    // Shown and painted at once; the five seconds start.
    void Start();
    bool TimerRunning() const { return timer_.isActive(); }
    bool UsesResourceBitmap() const { return usesResourceBitmap_; }
    const BmpLoader* Loader() const { return loader_.get(); }
    QSize PictureSize() const { return {width_, height_}; }

    static LogoWindow* Current();
    static constexpr int kShowMilliseconds = 5000;
    static constexpr int kResourceWidth = 344, kResourceHeight = 181;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void LoadLogoFile(const std::string& programDir);
    std::unique_ptr<BmpLoader> loader_;
    QImage bitmap_;
    int width_ = 0, height_ = 0;
    bool usesResourceBitmap_ = true;
    QTimer timer_;
};

// Shows the logo at start-up (nothing when no picture can be had).
void ShowStartupLogo(int colourBits, const std::string& programDir);
// Takes the logo off the screen; harmless when it has gone.
void CloseLogoWindow();
// The logo file's colour table while the logo shows, for the palette.
std::vector<PaletteEntry> LogoColourTable();

} // namespace vistrel
