#include "shell/win/status_panel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

StatusPanel* Live = nullptr;

QFont StyleFont(const TextStyle& style)
{
    QFont f = QApplication::font();
    f.setPointSize(style.pointSize > 0 ? style.pointSize : 9);
    f.setBold(style.styleBits & tsBold);
    f.setItalic(style.styleBits & tsItalic);
    return f;
}

} // namespace

StatusPanel::StatusPanel(QWidget* parent, int width, int indent) : QWidget(parent), indent_(indent), width_(width)
{
    setObjectName("QDVStatusWindow");
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int h = std::max(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 18);
    setFixedHeight(h);
    setMinimumWidth(width_);
    FitFont();
    Live = this;
    InstallStatusTextSink([](const std::string& text, uint8_t flag) {
        if (Live)
            Live->SetText(text, flag != 0);
    });
    SetText(LastStatusText, LastStatusFlag != 0);
}

StatusPanel::~StatusPanel()
{
    if (Live == this) {
        Live = nullptr;
        InstallStatusTextSink({});
    }
}

QSize StatusPanel::sizeHint() const { return {width_, height()}; }

// The font is made smaller step by step until it fits the panel's height; the
// smaller size is kept in the preferences.
void StatusPanel::FitFont()
{
    TextStyle& style = Prefs.statusPanelStyle;
    while (true) {
        font_ = StyleFont(style);
        const QFontMetrics m(font_);
        textTop_ = (height() - m.ascent() - m.descent()) / 2;
        if (textTop_ > 0 || style.pointSize < 8)
            break;
        style.pointSize = static_cast<int16_t>(style.pointSize - std::max(1, style.pointSize / 7));
        Prefs.dirty = 1;
    }
}

void StatusPanel::SetText(const std::string& gbk, bool highlighted)
{
    text_ = gbk;
    highlighted_ = highlighted;
    caretShown_ = false;
    repaint();
}

void StatusPanel::ToggleCaret()
{
    caretShown_ = !caretShown_;
    update();
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const int grip = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 3;
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Window).darker(110));
    p.drawRect(r.right() - grip, r.top(), grip, r.height() - 1);
    const QColor back = highlighted_ ? QColor(128, 128, 128) : QColor(192, 192, 192);
    p.fillRect(QRect(r.left(), r.top(), r.width() - grip, r.height()), back);
    if (text_.empty())
        return;
    const QColor fore = highlighted_ ? Qt::white : Qt::black;
    p.setFont(font_);
    p.setPen(fore);
    const QString text = FromGbk(text_);
    const QFontMetrics m(font_);
    // Drawn as it is: an "&" shows as itself.
    p.drawText(r.left() + indent_, r.top() + textTop_ + m.ascent(), text);
    const int x = r.left() + indent_ + m.horizontalAdvance(text);
    p.setPen(caretShown_ ? fore : back);
    p.drawLine(x, r.top() + textTop_, x, r.top() + textTop_ + m.height());
}

} // namespace vistrel
