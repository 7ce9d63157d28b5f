#include "platform/qt/qt_device_context.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>
#include <unordered_map>

#include "platform/text_encoding.h"

namespace vistrel {

namespace {

QString ToQString(std::string_view gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Fonts need a GUI application (the font database lives in it). The program
// makes its own before any drawing; a test program gets one here.
void EnsureGuiApplication();

class QtFontEngineImpl final : public FontEngine {
 public:
  TextMetrics Metrics(const LogFont& font) override {
    const Entry& e = Lookup(font);
    return e.metrics;
  }

  DevSize Extent(const LogFont& font, std::string_view gbk) override {
    const Entry& e = Lookup(font);
    if (gbk.empty()) return {0, e.metrics.tmHeight};
    std::string key = TextKey(font, gbk);
    auto it = extents_.find(key);
    if (it != extents_.end()) return it->second;
    int width = 0;
    for (const Run& run : Runs(e, ToQString(gbk))) width += QFontMetrics(*run.font).horizontalAdvance(run.text);
    DevSize size{width, e.metrics.tmHeight};
    if (extents_.size() >= kExtentLimit) extents_.clear();
    extents_.emplace(std::move(key), size);
    return size;
  }

  // Labels and measurements are drawn again on every redraw, so the glyphs
  // of recent texts are kept.
  GlyphMask Render(const LogFont& font, std::string_view gbk) override {
    std::string key = TextKey(font, gbk);
    auto it = renders_.find(key);
    if (it != renders_.end()) return it->second;
    GlyphMask m = RenderNow(font, gbk);
    if (renders_.size() >= kCacheLimit) renders_.clear();
    renders_.emplace(std::move(key), m);
    return m;
  }

  bool CanCreate(const LogFont& font) override { return true; }

  void Clear() {
    last_ = nullptr;
    cache_.clear();
    extents_.clear();
    renders_.clear();
  }

 private:
  static constexpr size_t kCacheLimit = 2048;
  // The widths of every label of the largest drawing a file holds fit twice
  // over: showing all of them, or drawing them again, shapes no text twice.
  static constexpr size_t kExtentLimit = 32768;
  static constexpr char32_t kChineseProbe = U'\u4E2D';  // 中

  static std::string FontKey(const LogFont& lf) {
    uint8_t key[kLogFontBytes];
    WriteLogFont(lf, key);
    return std::string(reinterpret_cast<const char*>(key), kLogFontBytes);
  }
  static std::string TextKey(const LogFont& lf, std::string_view gbk) { return FontKey(lf).append(gbk); }

  GlyphMask RenderNow(const LogFont& font, std::string_view gbk) {
    const Entry& e = Lookup(font);
    GlyphMask m;
    m.width = Extent(font, gbk).cx;
    m.height = e.metrics.tmHeight;
    if (m.width <= 0 || m.height <= 0) {
      m.width = std::max(m.width, 0);
      return m;
    }
    QImage img(m.width, m.height, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setPen(Qt::white);
      int x = 0;
      for (const Run& run : Runs(e, ToQString(gbk))) {
        p.setFont(*run.font);
        p.drawText(QPoint(x, e.metrics.tmAscent), run.text);
        x += QFontMetrics(*run.font).horizontalAdvance(run.text);
      }
    }
    m.coverage.resize(size_t(m.width) * m.height);
    for (int y = 0; y < m.height; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < m.width; ++x) m.coverage[size_t(y) * m.width + x] = qGray(row[x]) >= 128 ? 1 : 0;
    }
    return m;
  }

  // A face without Chinese glyphs draws its own characters; the others are
  // drawn, and measured, with the Chinese face at the same size and style.
  // The metrics of such a face cover both, so a label of either fits its box.
  struct Entry {
    QFont font;          // the face alone
    QFont fallback;      // the Chinese face
    bool ownsAll = false;  // the face is the Chinese face: nothing falls back
    TextMetrics metrics;
  };

  struct Run {
    const QFont* font;
    QString text;
  };

  // The text cut where it passes between the face and the Chinese face.
  static std::vector<Run> Runs(const Entry& e, const QString& text) {
    std::vector<Run> runs;
    if (e.ownsAll) {
      runs.push_back({&e.font, text});
      return runs;
    }
    const QFontMetrics own(e.font);
    for (qsizetype i = 0; i < text.size();) {
      char32_t c = text[i].unicode();
      qsizetype n = 1;
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        n = 2;
      }
      // Control characters keep the width the face gives them.
      const QFont* font = c < 0x20 || own.inFontUcs4(c) ? &e.font : &e.fallback;
      if (runs.empty() || runs.back().font != font) runs.push_back({font, QString()});
      runs.back().text += text.mid(i, n);
      i += n;
    }
    return runs;
  }

  static QFont MakeFont(const LogFont& lf, int pixelSize, const QString& face) {
    QFont f;
    if (!face.isEmpty()) f.setFamilies({face});
    f.setPixelSize(std::max(1, pixelSize));
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp(int(lf.lfWeight), 1, 1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    // The face's own glyphs only: what it lacks is chosen by Runs, not by
    // the font system, so it is drawn and measured with the same face.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch | QFont::NoFontMerging));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
  }

  const Entry& Lookup(const LogFont& lf) {
    // Texts come in runs of one font: the last one is kept at hand.
    if (last_ && lf == lastFont_) return *last_;
    std::string k = FontKey(lf);
    auto it = cache_.find(k);
    if (it != cache_.end()) {
      lastFont_ = lf;
      return *(last_ = &it->second);
    }
    EnsureGuiApplication();
    // A negative height is the character (em) height; a positive one the
    // cell height, which the em height is scaled to; 0 a default size.
    int h = lf.lfHeight;
    int pixel = 12;
    const QString face = ToQString(lf.lfFaceName);
    if (h < 0) {
      pixel = -h;
    } else if (h > 0) {
      QFont probe = MakeFont(lf, h, face);
      QFontMetrics fm(probe);
      int cell = fm.ascent() + fm.descent();
      pixel = cell > 0 ? int(double(h) * h / cell + 0.5) : h;
    }
    pixel = std::clamp(pixel, 1, 2000);
    QFont f = MakeFont(lf, pixel, face);
    QFont fallback = MakeFont(lf, pixel, QString::fromLatin1(kCjkFallbackFace));
    fallback.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    if (lf.lfWidth > 0) {
      QFontMetrics fm(f);
      int avg = fm.averageCharWidth();
      if (avg > 0) {
        const int stretch = std::clamp(int(double(lf.lfWidth) * 100 / avg + 0.5), 1, 4000);
        f.setStretch(stretch);
        fallback.setStretch(stretch);
      }
    }
    QFontMetrics fm(f);
    Entry e;
    e.font = f;
    e.fallback = fallback;
    e.ownsAll = QFontInfo(f).family() == QFontInfo(fallback).family();
    int ascent = fm.ascent(), descent = fm.descent();
    if (!e.ownsAll && !fm.inFontUcs4(kChineseProbe)) {
      const QFontMetrics other(fallback);
      ascent = std::max(ascent, other.ascent());
      descent = std::max(descent, other.descent());
    }
    e.metrics.tmAscent = ascent;
    e.metrics.tmDescent = descent;
    e.metrics.tmHeight = ascent + descent;
    e.metrics.tmInternalLeading = std::max(0, e.metrics.tmHeight - pixel);
    e.metrics.tmExternalLeading = std::max(0, fm.leading());
    e.metrics.tmAveCharWidth = fm.averageCharWidth();
    e.metrics.tmMaxCharWidth = fm.maxWidth();
    e.metrics.tmWeight = lf.lfWeight <= 0 ? 400 : lf.lfWeight;
    e.metrics.tmItalic = lf.lfItalic;
    e.metrics.tmUnderlined = lf.lfUnderline;
    e.metrics.tmStruckOut = lf.lfStrikeOut;
    e.metrics.tmCharSet = lf.lfCharSet;
    e.metrics.tmPitchAndFamily = lf.lfPitchAndFamily;
    lastFont_ = lf;
    return *(last_ = &cache_.emplace(std::move(k), std::move(e)).first->second);
  }

  LogFont lastFont_;
  const Entry* last_ = nullptr;
  std::map<std::string, Entry> cache_;
  std::unordered_map<std::string, DevSize> extents_;
  std::unordered_map<std::string, GlyphMask> renders_;
};

QtFontEngineImpl* g_engine = nullptr;
QGuiApplication* g_ownApp = nullptr;

// The cached fonts go with the application that made them, whoever owns it.
void ReleaseEngine() {
  delete g_engine;
  g_engine = nullptr;
}

void ReleaseOwnApplication() {
  delete g_ownApp;
  g_ownApp = nullptr;
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "vistrel";
  static char* argv[] = {arg0, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  g_ownApp = new QGuiApplication(argc, argv);
  std::atexit(ReleaseOwnApplication);
}

class QtFontCatalog final : public FontCatalog {
 public:
  // One entry per family: the font system names a family once per foundry
  // that ships it ("C059 [urw]", "C059 [UKWN]"), but a face is chosen by its
  // family name alone.
  std::vector<FontFace> EnumerateFamilies() override {
    EnsureGuiApplication();
    std::vector<FontFace> out;
    std::map<QString, size_t> seen;   // case-folded family -> entry
    for (const QString& listed : QFontDatabase::families()) {
      if (QFontDatabase::isPrivateFamily(listed)) continue;
      const QString family = WithoutFoundry(listed);
      const bool cjk = QFontDatabase::writingSystems(listed).contains(QFontDatabase::SimplifiedChinese);
      const bool scalable = QFontDatabase::isScalable(listed);
      auto [place, fresh] = seen.emplace(family.toCaseFolded(), out.size());
      if (!fresh) {
        FontFace& face = out[place->second];
        if (cjk) face.logFont.lfCharSet = 134;
        if (scalable) face.fontType = kTrueTypeFontType;
        continue;
      }
      FontFace face;
      face.faceName = Utf8ToGbk(family.toStdString());
      face.logFont.lfFaceName = face.faceName;
      face.logFont.lfWeight = 400;
      face.logFont.lfCharSet = cjk ? 134 : 0;
      face.logFont.lfPitchAndFamily = QFontDatabase::isFixedPitch(listed) ? 1 : 2;
      face.fontType = scalable ? kTrueTypeFontType : 0;
      out.push_back(std::move(face));
    }
    return out;
  }

 private:
  static QString WithoutFoundry(const QString& family) {
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
  }
};

} // namespace

std::shared_ptr<FontEngine> QtFontEngine() {
  if (!g_engine) {
    EnsureGuiApplication();
    g_engine = new QtFontEngineImpl;
    qAddPostRoutine(ReleaseEngine);
  }
  // Not owned by the pointer: the engine lives until exit.
  return std::shared_ptr<FontEngine>(std::shared_ptr<FontEngine>(), g_engine);
}

Bitmap DecodeBitmap(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > (size_t(1) << 30)) return Bitmap();
  QImage img;
  if (!img.loadFromData(bytes, int(size))) return Bitmap();
  const bool mono = img.depth() == 1;
  Bitmap b = Bitmap::Create(img.width(), img.height(), mono, kWhite);
  if (b.IsNull()) return b;
  QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uint32_t* out = b.Pixels() + size_t(y) * b.Width();
    for (int x = 0; x < rgb.width(); ++x) {
      uint32_t p = 0xFF000000u | (row[x] & 0x00FFFFFFu);
      if (mono) p = qGray(row[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
      out[x] = p;
    }
  }
  return b;
}

std::unique_ptr<FontCatalog> CreateQtFontCatalog() { return std::make_unique<QtFontCatalog>(); }

std::unique_ptr<RasterDeviceContext> CreateQtDeviceContext(Bitmap target, bool memory,
                                                           std::function<void(const DevRect&)> onDamage) {
  return std::make_unique<RasterDeviceContext>(std::move(target), QtFontEngine(), memory, std::move(onDamage));
}

} // namespace vistrel
