/*
 * Replays the records of a parsed Windows metafile through a QPainter. PlayMetafile makes a
 * Player, whose Play hands the records in order to Step; a record there changes the drawing state
 * s_, fills or frees a slot of the object table, or draws with both. Coordinates pass through Map
 * first and then through the painter's device transform, which PictureTransform builds to fit the
 * metafile's window to a target. RenderMetafileImage joins these steps on a white image.
 */
#include "platform/qt/metafile_painter.h"

#include <QFont>
#include <QPaintEngine>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/dib.h"
#include "platform/qt/qt_device_context.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

// Bounds the object table, whose size and growth are driven by the metafile.
constexpr size_t kMaxObjects = 4096;
// In device pixels; Text draws larger glyphs as outlines.
constexpr double kLargestCachedGlyph = 1000;

// The uint16_t casts stop sign extension: lo = -1 and hi = 0 give 0x0000FFFF, not 0xFFFFFFFF.
QColor ColourOf(int16_t lo, int16_t hi)
{
  const uint32_t c = uint16_t(lo) | (uint32_t(uint16_t(hi)) << 16);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Two bytes to a word, low byte first: 3 bytes take both halves of words[first] and the low half
// of the next. The caller has checked that the words are there.
QString TextOf(const std::vector<int16_t>& words, size_t first, size_t bytes)
{
  std::string gbk(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    const uint16_t w = uint16_t(words[first + i / 2]);
    gbk[i] = char(i % 2 ? w >> 8 : w & 0xFF);
  }
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

using Object = std::variant<std::monostate, Pen, Brush, LogFont>;

// Plays onto a borrowed painter. s_ is not reset by Play, so a fresh Player is made for each
// metafile.
class Player {
 public:
  Player(QPainter& p, const QTransform& device, int dpiX, int dpiY)
      : p_(p), device_(device), dpiX_(std::max(1, dpiX)), dpiY_(std::max(1, dpiY)) {}

  void Play(const ParsedMetafile& m)
  {
    // At least 16 slots and at most kMaxObjects, whatever count the header gives; monostate marks
    // a free slot.
    objects_.assign(std::min<size_t>(std::max<size_t>(m.objectCount, 16), kMaxObjects), Object{});
    p_.save();
    // This replaces the painter's transform instead of adding to it, so device must hold the whole
    // mapping.
    p_.setTransform(device_);
    p_.setRenderHint(QPainter::Antialiasing, true);
    for (const MetafileRecord& r : m.records)
      Step(r);
    // Closes each SaveDC the metafile left open, so the painter gets back as many restores as
    // saves. This needs saved_ and the painter's stack to grow and shrink together.
    while (!saved_.empty()) {
      saved_.pop_back();
      p_.restore();
    }
    p_.restore();
  }

 private:
  // What SaveDC keeps and RestoreDC brings back. position is held after mapping, so a later change
  // of origin does not move it.
  struct State {
    Pen pen = Pen::BlackPen();
    Brush brush = Brush::WhiteBrush();
    LogFont font = SystemLogFont();
    Rop2 rop = Rop2::CopyPen;
    QColor text = Qt::black;
    QColor bk = Qt::white;
    bool opaque = true;
    uint16_t align = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    bool hiEnglish = false;
    QPointF windowOrg;
    QPointF viewportOrg;
    QPointF position;
  };

  // Window extents are not applied here; the device transform does that scaling. With hiEnglish a
  // unit is a thousandth of an inch and y grows upwards: at 96 dpi and zero origins, (500, 1000)
  // becomes (48, -96).
  QPointF Map(double x, double y) const
  {
    if (!s_.hiEnglish)
      return {x - s_.windowOrg.x() + s_.viewportOrg.x(), y - s_.windowOrg.y() + s_.viewportOrg.y()};
    return {(x - s_.windowOrg.x()) * dpiX_ / 1000.0 + s_.viewportOrg.x(),
            -(y - s_.windowOrg.y()) * dpiY_ / 1000.0 + s_.viewportOrg.y()};
  }
  // (left, top, right, bottom) with the pen's exclusive right and bottom edges.
  QRectF MapRect(int l, int t, int r, int b, bool outlined) const
  {
    // Normalizing is needed because hiEnglish turns y round. The half-unit inset keeps a pen of
    // width 1 inside the edges: 0 to 10 becomes 0.5 to 9.5, and the stroke covers 0 to 10.
    QRectF q = QRectF(Map(l, t), Map(r, b)).normalized();
    if (outlined)
      q.adjust(0.5, 0.5, -0.5, -0.5);
    return q;
  }
  double ScaleX() const { return s_.hiEnglish ? dpiX_ / 1000.0 : 1.0; }

  void ApplyPen()
  {
    if (s_.pen.IsNull()) {
      p_.setPen(Qt::NoPen);
      return;
    }
    QPen pen(QColor(RedOf(s_.pen.colour), GreenOf(s_.pen.colour), BlueOf(s_.pen.colour)));
    // Width 0 becomes one unit. Left at 0, Qt would draw a cosmetic line that ignores the
    // transform.
    pen.setWidthF(std::max(1.0, s_.pen.width * ScaleX()));
    pen.setCapStyle(Qt::FlatCap);
    switch (s_.pen.style) {
      case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
      case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
      case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
      case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
      // Other styles keep QPen's default solid line.
      default: break;
    }
    p_.setPen(pen);
  }
  void ApplyBrush()
  {
    const Brush& b = s_.brush;
    const QColor c(RedOf(b.colour), GreenOf(b.colour), BlueOf(b.colour));
    switch (b.style) {
      case BrushStyle::Null: p_.setBrush(Qt::NoBrush); break;
      case BrushStyle::Hatched: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The clamp keeps the index inside the table.
        p_.setBrush(QBrush(c, hatches[std::clamp(int(b.hatch), 0, 5)]));
        break;
      }
      default: p_.setBrush(QBrush(c)); break;
    }
  }
  void ApplyRop()
  {
    // Interiors are masked onto what lies under them: on paper that is a
    // multiplication. The inverting operations have no meaning on paper.
    if (p_.paintEngine() && p_.paintEngine()->hasFeature(QPaintEngine::BlendModes))
      p_.setCompositionMode(s_.rop == Rop2::MaskPen ? QPainter::CompositionMode_Multiply
                                                    : QPainter::CompositionMode_SourceOver);
  }
  // Pen, brush and mode are set just before each shape, because records change only s_ and a
  // painter restore brings back older settings. Without fill the brush is cleared, so that one
  // left by an earlier shape is not used.
  void Prepare(bool fill)
  {
    ApplyRop();
    ApplyPen();
    if (fill)
      ApplyBrush();
    else
      p_.setBrush(Qt::NoBrush);
  }

  QFont FontOf(const LogFont& lf) const
  {
    QFont f;
    QStringList families;
    const std::string utf8 = GbkToUtf8(lf.lfFaceName);
    if (!utf8.empty())
      families << QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Listed after the named face, so it serves for a missing face or missing glyphs.
    families << QString::fromLatin1(kCjkFallbackFace);
    f.setFamilies(families);
    // The sign is ignored, so -16 and 16 give the same size, and 0 means 12. With hiEnglish at 96
    // dpi a height of 167 is 16.03, rounded to 16 pixels.
    const double h = lf.lfHeight == 0 ? 12 : std::abs(double(lf.lfHeight));
    f.setPixelSize(std::clamp(int(std::lround(h * (s_.hiEnglish ? dpiY_ / 1000.0 : 1.0))), 1, 4000));
    // A weight of 0 or less means normal, 400; others are held to the 1 to 1000 Qt accepts.
    f.setWeight(QFont::Weight(lf.lfWeight <= 0 ? 400 : std::clamp(int(lf.lfWeight), 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    return f;
  }

  // x and y are logical and still to be mapped, while clip is mapped already.
  void Text(double x, double y, const QString& text, std::optional<QRectF> clip, bool opaqueRect)
  {
    const QFont f = FontOf(s_.font);
    p_.setFont(f);
    const QFontMetricsF fm(f);
    QPointF at = Map(x, y);
    // With this flag the record's own point is ignored and text runs on from the current position,
    // which is moved past it at the end.
    if (s_.align & TextAlign::kUpdateCp)
      at = s_.position;
    const double width = fm.horizontalAdvance(text);
    // Centre is 6 and holds the bit of right, 2, so it is compared whole and first; testing the
    // right bit first would catch centred text too.
    if ((s_.align & 6) == TextAlign::kCenter)
      at.rx() -= width / 2;
    else if (s_.align & TextAlign::kRight)
      at.rx() -= width;
    // y is the top of the text unless a flag says otherwise. With y 100, ascent 12 and descent 3
    // the baseline is 112, or 100 for baseline and 97 for bottom alignment. The baseline flag
    // contains the bottom bit, hence the full comparison before it.
    double baseline = at.y() + fm.ascent();
    if ((s_.align & TextAlign::kBaseline) == TextAlign::kBaseline)
      baseline = at.y();
    else if (s_.align & TextAlign::kBottom)
      baseline = at.y() - fm.descent();
    p_.save();
    // A multiply mode left by an earlier shape would tint the text. The save around this keeps the
    // mode and the clip from reaching later records.
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (clip)
      p_.setClipRect(*clip, Qt::IntersectClip);
    // An opaque rectangle is filled whole, in place of the box behind the text.
    if (opaqueRect && clip)
      p_.fillRect(*clip, s_.bk);
    else if (s_.opaque)
      p_.fillRect(QRectF(at.x(), baseline - fm.ascent(), width, fm.height()), s_.bk);
    // Only upright glyphs of a sensible size go through the painter's glyph
    // cache, which does not survive huge, flattened or mirrored ones; the
    // others are drawn as outlines.
    const QTransform& t = p_.worldTransform();
    // The mean of both scales: 2 across and 8 down give 4, so a 12 pixel font counts as 48.
    const double scale = std::sqrt(std::fabs(t.determinant()));
    const double onDevice = f.pixelSize() * scale;
    // Scales of 2 and 8 have the ratio 0.25, too flat for the cache, so such text becomes
    // outlines.
    const bool upright = t.m12() == 0 && t.m21() == 0 && t.m11() > 0 && t.m22() > 0 &&
                         t.m11() / t.m22() > 0.5 && t.m11() / t.m22() < 2;
    // Text under one device pixel, of absurd size or with a broken transform is not drawn, though
    // its background and the move of the position remain.
    if (std::isfinite(onDevice) && onDevice >= 1 && onDevice < 1e5) {
        if (upright && onDevice <= kLargestCachedGlyph) {
            p_.setPen(s_.text);
            p_.drawText(QPointF(at.x(), baseline), text);
        } else {
            QPainterPath path;
            path.addText(QPointF(at.x(), baseline), f, text);
            p_.fillPath(path, s_.text);
        }
    }
    p_.restore();
    if (s_.align & TextAlign::kUpdateCp)
      s_.position.rx() += width;
  }

  // A DIB held in the record's words from first on, its source part drawn
  // into the destination rectangle.
  void Picture(const std::vector<int16_t>& a, size_t first, int x, int y, int w, int h, int sx, int sy, int sw,
               int sh)
  {
    // a must hold at least first words or the subtraction wraps; Step checks this before calling.
    std::vector<uint8_t> bytes((a.size() - first) * 2);
    for (size_t i = first; i < a.size(); ++i) {
      bytes[2 * (i - first)] = uint8_t(uint16_t(a[i]) & 0xFF);
      bytes[2 * (i - first) + 1] = uint8_t(uint16_t(a[i]) >> 8);
    }
    const Bitmap b = DecodeDib(bytes.data(), bytes.size());
    // A DIB that does not decode or an empty destination draws nothing. Negative sizes go on, and
    // normalizing the target shows them unmirrored.
    if (b.IsNull() || w == 0 || h == 0)
      return;
    // The image borrows b's pixels, so b must outlive the drawing.
    QImage image(reinterpret_cast<const uchar*>(b.Pixels()), b.Width(), b.Height(), b.Width() * 4,
                 QImage::Format_RGB32);
    // The source is measured from the DIB's bottom row.
    QRectF source(0, 0, b.Width(), b.Height());
    // Turns the bottom-up source into top-down rows: in a DIB 100 high, sy 10 and sh 20 start at
    // row 70. Without a positive source size the whole DIB is used.
    if (sw > 0 && sh > 0)
      source = QRectF(sx, b.Height() - sy - sh, sw, sh).intersected(source);
    const QRectF target = QRectF(Map(x, y), Map(x + w, y + h)).normalized();
    p_.save();
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.drawImage(target, image, source);
    p_.restore();
  }

  // Records name objects by slot number, so a new one must take the lowest free slot, as Windows
  // does; any other choice would make later selections pick the wrong object. Once the table is
  // full at its limit, the object is dropped.
  void Create(const Object& o)
  {
    for (Object& slot : objects_) {
      if (std::holds_alternative<std::monostate>(slot)) {
        slot = o;
        return;
      }
    }
    if (objects_.size() < kMaxObjects)
      objects_.push_back(o);
  }

  // Parameters mostly stand in reverse of the Windows call, y before x. need(k) guards the
  // indexing, so a record that is too short is skipped.
  void Step(const MetafileRecord& r)
  {
    const std::vector<int16_t>& a = r.params;
    const size_t n = a.size();
    auto need = [n](size_t k) { return n >= k; };
    switch (r.function) {
      case wmfSaveDC:
        saved_.push_back(s_);
        p_.save();
        break;
      case wmfRestoreDC: {
        // A negative number counts back, so -1 pops one state. A positive one names a saved level:
        // with 3 saved, 2 pops 3 - 2 + 1 = 2 and leaves one.
        int pops = need(1) ? -a[0] : 1;
        if (need(1) && a[0] > 0)
          pops = int(saved_.size()) - a[0] + 1;
        // Stopping at an empty saved_ protects the save made by Play itself.
        for (; pops > 0 && !saved_.empty(); --pops) {
          s_ = saved_.back();
          saved_.pop_back();
          p_.restore();
        }
        break;
      }
      case wmfSetBkMode: if (need(1)) s_.opaque = a[0] == 2; break;
      // Only mode 5 gets its own scale; the others count one unit as one device step before the
      // transform.
      case wmfSetMapMode: if (need(1)) s_.hiEnglish = a[0] == 5; break;
      // The range is checked before the cast, so an odd value leaves the old operation in place.
      case wmfSetRop2: if (need(1) && a[0] >= 1 && a[0] <= 16) s_.rop = Rop2(a[0]); break;
      case wmfSetPolyFillMode: if (need(1)) s_.fill = a[0] == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
      case wmfSetTextAlign: if (need(1)) s_.align = uint16_t(a[0]); break;
      case wmfSetBkColor: if (need(2)) s_.bk = ColourOf(a[0], a[1]); break;
      case wmfSetTextColor: if (need(2)) s_.text = ColourOf(a[0], a[1]); break;
      case wmfSetWindowOrg: if (need(2)) s_.windowOrg = QPointF(a[1], a[0]); break;
      case wmfSetViewportOrg: if (need(2)) s_.viewportOrg = QPointF(a[1], a[0]); break;
      // The width is a point, of which only x, a[1], is used; a[2] is skipped and the colour
      // follows.
      case wmfCreatePenIndirect:
        if (need(5))
          Create(Pen{PenStyle(std::clamp<int>(a[0] & 0xFF, 0, 6)), std::max<int>(0, a[1]),
                     RgbOnly(uint16_t(a[3]) | (uint32_t(uint16_t(a[4])) << 16))});
        break;
      case wmfCreateBrushIndirect:
        if (need(4)) {
          Brush b = Brush::Solid(RgbOnly(uint16_t(a[1]) | (uint32_t(uint16_t(a[2])) << 16)));
          // Style 1 is hollow and 2 hatched; other styles fall back to the solid colour.
          if (a[0] == 1)
            b = Brush::Null();
          else if (a[0] == 2)
            b = Brush::Hatch(HatchStyle(std::clamp<int>(a[3], 0, 5)), b.colour);
          Create(b);
        }
        break;
      case wmfCreateFontIndirect:
        // Nine words are the fixed fields before the face name. The buffer starts zeroed, so a
        // name cut short still ends properly.
        if (need(9)) {
          uint8_t bytes[kLogFontBytes] = {};
          for (size_t i = 0; i < std::min(n, kLogFontBytes / 2); ++i) {
            bytes[2 * i] = uint8_t(a[i]);
            bytes[2 * i + 1] = uint8_t(uint16_t(a[i]) >> 8);
          }
          Create(ReadLogFont(bytes));
        }
        break;
      case wmfSelectObject:
        if (need(1) && a[0] >= 0 && size_t(a[0]) < objects_.size()) {
          // The object is copied into s_, so deleting its slot later does not disturb the
          // selection. A free slot matches none of the three types and changes nothing.
          const Object& o = objects_[size_t(a[0])];
          if (auto* pen = std::get_if<Pen>(&o)) s_.pen = *pen;
          if (auto* brush = std::get_if<Brush>(&o)) s_.brush = *brush;
          if (auto* font = std::get_if<LogFont>(&o)) s_.font = *font;
        }
        break;
      case wmfDeleteObject:
        // Only frees the slot for Create; the other objects keep their numbers.
        if (need(1) && a[0] >= 0 && size_t(a[0]) < objects_.size())
          objects_[size_t(a[0])] = std::monostate{};
        break;
      case wmfMoveTo: if (need(2)) s_.position = Map(a[1], a[0]); break;
      case wmfLineTo:
        if (need(2)) {
          const QPointF to = Map(a[1], a[0]);
          Prepare(false);
          p_.drawLine(s_.position, to);
          s_.position = to;
        }
        break;
      case wmfPolyline:
      case wmfPolygon:
        // The count is checked against the words present: 3 points need 1 + 6 = 7.
        if (need(1) && a[0] > 0 && n >= 1 + 2 * size_t(a[0])) {
          QPolygonF poly;
          for (int i = 0; i < a[0]; ++i)
            poly << Map(a[1 + 2 * i], a[2 + 2 * i]);
          if (r.function == wmfPolyline) {
            Prepare(false);
            p_.drawPolyline(poly);
          } else {
            Prepare(true);
            p_.drawPolygon(poly, s_.fill);
          }
        }
        break;
      case wmfRectangle:
        if (need(4)) {
          Prepare(true);
          p_.drawRect(MapRect(a[3], a[2], a[1], a[0], !s_.pen.IsNull()));
        }
        break;
      case wmfRoundRect:
        if (need(6)) {
          Prepare(true);
          // The record gives the corner ellipse's full height and width, while Qt wants radii,
          // hence the halves.
          p_.drawRoundedRect(MapRect(a[5], a[4], a[3], a[2], !s_.pen.IsNull()), a[1] / 2.0 * ScaleX(),
                             a[0] / 2.0 * ScaleX());
        }
        break;
      case wmfEllipse:
        if (need(4)) {
          Prepare(true);
          p_.drawEllipse(MapRect(a[3], a[2], a[1], a[0], !s_.pen.IsNull()));
        }
        break;
      case wmfArc:
      case wmfPie:
      case wmfChord:
        if (need(8)) {
          // The box is in the last four words, then come the start and end points, which fix
          // directions from the centre and need not lie on the curve.
          const QRectF box = MapRect(a[7], a[6], a[5], a[4], !s_.pen.IsNull());
          const QPointF c = box.center();
          const QPointF from = Map(a[3], a[2]);
          const QPointF to = Map(a[1], a[0]);
          // Screen angles grow counter-clockwise; Qt counts in sixteenths of a degree.
          const double start = std::atan2(-(from.y() - c.y()), from.x() - c.x()) * 180 / M_PI;
          const double end = std::atan2(-(to.y() - c.y()), to.x() - c.x()) * 180 / M_PI;
          // Brought into the positive range to run counter-clockwise: start 90 and end 0 give -90,
          // then 270. Equal points give 360, the whole ellipse.
          double span = end - start;
          while (span <= 0)
            span += 360;
          const int a16 = int(std::lround(start * 16)), s16 = int(std::lround(span * 16));
          if (r.function == wmfArc) {
            Prepare(false);
            p_.drawArc(box, a16, s16);
          } else if (r.function == wmfPie) {
            Prepare(true);
            p_.drawPie(box, a16, s16);
          } else {
            Prepare(true);
            p_.drawChord(box, a16, s16);
          }
        }
        break;
      case wmfSetPixel:
        if (need(4)) {
          ApplyRop();
          // A pixel is a square one logical unit wide, so it scales with the picture.
          p_.fillRect(QRectF(Map(a[3], a[2]), QSizeF(ScaleX(), ScaleX())), ColourOf(a[0], a[1]));
        }
        break;
      case wmfPatBlt:
        if (need(6)) {
          // The operation is a 32-bit code, low word first. Codes other than the three below draw
          // nothing.
          const uint32_t rop = uint16_t(a[0]) | (uint32_t(uint16_t(a[1])) << 16);
          const QRectF box = QRectF(Map(a[5], a[4]), Map(a[5] + a[3], a[4] + a[2])).normalized();
          if (rop == kPatCopy) {
            // Needed first, as the painter may still hold the brush of an earlier shape.
            ApplyBrush();
            p_.fillRect(box, p_.brush());
          } else if (rop == kWhiteness) {
            p_.fillRect(box, Qt::white);
          } else if (rop == kBlackness) {
            p_.fillRect(box, Qt::black);
          }
        }
        break;
      // The operation and colour use words are not looked at; the DIB is painted over what is
      // there.
      case wmfStretchDib:
        // rop, colour use, source height, width, y, x, destination height, width, y, x, the DIB
        if (need(11))
          Picture(a, 11, a[10], a[9], a[8], a[7], a[6], a[5], a[4], a[3]);
        break;
      // This record has no colour use word, so each index is one lower than above.
      case wmfDibStretchBlt:
        // rop, source height, width, y, x, destination height, width, y, x, the DIB
        if (need(10))
          Picture(a, 10, a[9], a[8], a[7], a[6], a[5], a[4], a[3], a[2]);
        break;
      // The clip can only shrink until a RestoreDC brings back the earlier one.
      case wmfIntersectClipRect:
        if (need(4))
          p_.setClipRect(QRectF(Map(a[3], a[2]), Map(a[1], a[0])).normalized(), Qt::IntersectClip);
        break;
      case wmfTextOut:
        if (need(1) && a[0] >= 0) {
          const size_t bytes = size_t(a[0]);
          // The string is padded to whole words, and y and x follow it: 5 bytes take a[1] to a[3],
          // so y is a[4] and x is a[5].
          const size_t words = (bytes + 1) / 2;
          if (n >= 1 + words + 2)
            Text(a[1 + words + 1], a[1 + words], TextOf(a, 1, bytes), std::nullopt, false);
        }
        break;
      case wmfExtTextOut:
        if (need(4) && a[2] >= 0) {
          const size_t bytes = size_t(a[2]);
          const uint16_t options = uint16_t(a[3]);
          const bool hasRect = (options & (ExtTextOption::kOpaque | ExtTextOption::kClipped)) != 0;
          // The text starts at word 4, or at 8 when a rectangle stands before it.
          const size_t first = 4 + (hasRect ? 4 : 0);
          // This must come before the rectangle is read, as it also proves that a[4] to a[7]
          // exist. Character spacing after the string is not read.
          if (n < first + (bytes + 1) / 2)
            break;
          std::optional<QRectF> clip;
          if (hasRect)
            clip = QRectF(Map(a[4], a[5]), Map(a[6], a[7])).normalized();
          Text(a[1], a[0], TextOf(a, first, bytes), clip, (options & ExtTextOption::kOpaque) != 0);
        }
        break;
      // Window extent records end here too, since the device transform already carries the scale.
      default:
        break;
    }
  }

  QPainter& p_;
  QTransform device_;
  int dpiX_;
  int dpiY_;
  State s_;
  std::vector<State> saved_;
  std::vector<Object> objects_;
};

} // namespace

void PlayMetafile(QPainter& painter, const ParsedMetafile& metafile, const QTransform& device, int logPixelsX,
                  int logPixelsY)
{
  Player(painter, device, logPixelsX, logPixelsY).Play(metafile);
}

QTransform PictureTransform(const DevRect& window, const QRectF& target)
{
  // The records map the window origin to device 0; the extent covers the target.
  const double sx = window.Width() != 0 ? target.width() / window.Width() : 1.0;
  // An empty extent keeps scale 1, which avoids a division by zero.
  const double sy = window.Height() != 0 ? target.height() / window.Height() : 1.0;
  QTransform t;
  // Qt applies the later call to points first, so they are scaled and then moved: with left 10 and
  // sx 0.5, x = 200 lands on 110.
  t.translate(target.left(), target.top());
  t.scale(sx, sy);
  return t;
}

QImage RenderMetafileImage(const ParsedMetafile& metafile, const DevRect& window, int width, int height)
{
  // At least one pixel each way, as QPainter cannot draw on a null image.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PlayMetafile(p, metafile, PictureTransform(window, QRectF(0, 0, image.width(), image.height())));
  // The painter has to let go of the image before it is returned.
  p.end();
  return image;
}

} // namespace vistrel
