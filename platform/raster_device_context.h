#pragma once
// The device context over a Bitmap: every drawing rule of device_context.h is
// carried out here pixel by pixel, so the result is the same on every machine
// and does not depend on a painting library's rasteriser. Text comes from a
// FontEngine: the installed fonts (platform/qt) or fixed metrics for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

struct OutlineOrderIndex;

class RasterDeviceContext final : public DeviceContext {
 public:
  // A context drawing into target (a window context when memory is false:
  // SelectBitmap then changes nothing). onDamage, when set, hears the device
  // rectangle of every change (clipped to the surface).
  RasterDeviceContext(Bitmap target, std::shared_ptr<FontEngine> fonts, bool memory,
                      std::function<void(const DevRect&)> onDamage = {});
  ~RasterDeviceContext() override;

  // The surface of a window context is replaced when its window is resized.
  void SetTarget(Bitmap target);
  void SetDamageCallback(std::function<void(const DevRect&)> onDamage);
  const std::shared_ptr<FontEngine>& Fonts() const { return fonts_; }

  Pen SelectPen(const Pen& pen) override;
  Brush SelectBrush(const Brush& brush) override;
  LogFont SelectFont(const LogFont& font) override;
  Pen CurrentPen() const override { return s_.pen; }
  Brush CurrentBrush() const override { return s_.brush; }
  LogFont CurrentFont() const override { return s_.font; }
  Rop2 SetRop2(Rop2 rop) override;
  Rop2 GetRop2() const override { return s_.rop2; }
  ColourRef SetTextColour(ColourRef c) override;
  ColourRef GetTextColour() const override { return s_.textColour; }
  ColourRef SetBkColour(ColourRef c) override;
  ColourRef GetBkColour() const override { return s_.bkColour; }
  BkMode SetBkMode(BkMode mode) override;
  BkMode GetBkMode() const override { return s_.bkMode; }
  uint16_t SetTextAlign(uint16_t align) override;
  uint16_t GetTextAlign() const override { return s_.textAlign; }
  PolyFillMode SetPolyFillMode(PolyFillMode mode) override;
  PolyFillMode GetPolyFillMode() const override { return s_.fillMode; }
  DevPoint SetBrushOrg(DevPoint deviceOrigin) override;
  DevPoint GetBrushOrg() const override { return s_.brushOrg; }
  MapMode SetMapMode(MapMode mode) override;
  MapMode GetMapMode() const override { return s_.mapMode; }
  DevPoint SetWindowOrg(DevPoint origin) override;
  DevPoint GetWindowOrg() const override { return s_.windowOrg; }
  DevPoint SetViewportOrg(DevPoint deviceOrigin) override;
  DevPoint GetViewportOrg() const override { return s_.viewportOrg; }
  using DeviceContext::DPtoLP;
  using DeviceContext::LPtoDP;
  DevPoint LPtoDP(DevPoint p) const override;
  DevPoint DPtoLP(DevPoint p) const override;
  // Pixels per inch the context reports and maps physical units with (96 on
  // screen; a printer's page image has its own).
  void SetResolution(int dpiX, int dpiY);
  void IntersectClipRect(const DevRect& logical) override;
  void SelectClipRect(std::optional<DevRect> logical) override;
  DevRect GetClipBox() const override;
  int SaveDC() override;
  bool RestoreDC(int level) override;
  int GetDeviceCaps(DeviceCap cap) const override;
  PaletteHandle SelectPalette(PaletteHandle palette, bool forceBackground) override;
  int RealizePalette() override;

  DevPoint MoveTo(DevPoint p) override;
  DevPoint GetCurrentPosition() const override { return s_.position; }
  void LineTo(DevPoint p) override;
  using DeviceContext::Polygon;
  using DeviceContext::Polyline;
  void Polyline(const DevPoint* points, int count) override;
  void SetPixel(DevPoint p, ColourRef c) override;
  ColourRef GetPixel(DevPoint p) const override;

  void Rectangle(const DevRect& r) override;
  void RoundRect(const DevRect& r, int cornerWidth, int cornerHeight) override;
  bool Ellipse(const DevRect& r) override;
  bool Arc(const DevRect& r, DevPoint start, DevPoint end) override;
  bool Pie(const DevRect& r, DevPoint start, DevPoint end) override;
  bool Chord(const DevRect& r, DevPoint start, DevPoint end) override;
  void Polygon(const DevPoint* points, int count) override;

  void FillRect(const DevRect& r, const Brush& brush) override;
  void FrameRect(const DevRect& r, const Brush& brush) override;
  void InvertRect(const DevRect& r) override;
  bool PatBlt(const DevRect& r, Rop3 rop) override;
  bool BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX, int srcY,
              Rop3 rop) override;
  bool BlitBitmap(int x, int y, int width, int height, const Bitmap& src, int srcX, int srcY,
                  Rop3 rop) override;
  bool StretchBitmap(const DevRect& dest, const Bitmap& src) override;

  void TextOut(DevPoint p, std::string_view gbk) override;
  void ExtTextOut(DevPoint p, uint16_t options, const DevRect* rect, std::string_view gbk,
                  const int* dx = nullptr) override;
  DevSize GetTextExtent(std::string_view gbk) const override;
  TextMetrics GetTextMetrics() const override;
  bool CanCreateFont(const LogFont& font) const override;
  int DrawText(std::string_view gbk, DevRect& rect, uint32_t flags) override;

  std::unique_ptr<DeviceContext> CreateCompatibleDC() const override;
  Bitmap CreateCompatibleBitmap(int width, int height) const override;
  Bitmap RecreateCompatibleBitmap(Bitmap old, int width, int height) const override;
  Bitmap SelectBitmap(const Bitmap& bitmap) override;
  Bitmap CurrentBitmap() const override { return target_; }
  DevSize SurfaceSize() const override;
  bool IsMemoryDC() const override { return memory_; }

  // The last part of a step of moving objects, in one pass over the pixels:
  // over (x, y, width, height), logical as BitBlt takes it, exactly what
  //   world.BitBlt(x, y, width, height, fixed, x, y, kSrcAnd);
  //   window.BitBlt(x, y, width, height, world, x, y, kSrcCopy);
  //   world.FillRect({x, y, x + width, y + height}, blank);
  // do, damage included. False, with nothing done, unless all three are
  // colour raster contexts of one size that put the rectangle on the same
  // pixels and blank is solid; the caller then makes the three calls.
  // The world context remembers what it drew since the last such pass, and
  // the pass leaves alone the pixels that neither it nor the pass before
  // changed, as long as nothing else wrote to the three images meanwhile.
  static bool ComposeMovingArea(DeviceContext& window, DeviceContext& world, const DeviceContext& fixed, int x, int y,
                                int width, int height, const Brush& blank);

  // Row spans of device pixels, the unit every primitive is reduced to.
  struct Span {
    int y;
    int x0; // inclusive
    int x1; // exclusive
  };

 private:
  struct State {
    Pen pen = Pen::BlackPen();
    Brush brush = Brush::WhiteBrush();
    LogFont font = SystemLogFont();
    Rop2 rop2 = Rop2::CopyPen;
    ColourRef textColour = kBlack;
    ColourRef bkColour = kWhite;
    BkMode bkMode = BkMode::Opaque;
    uint16_t textAlign = 0;
    PolyFillMode fillMode = PolyFillMode::Alternate;
    DevPoint brushOrg;
    DevPoint windowOrg;
    DevPoint viewportOrg;
    MapMode mapMode = MapMode::Text;
    std::optional<DevRect> clip; // device pixels
    DevPoint position;
    int styleCounter = 0; // dash phase carried from one LineTo to the next
    PaletteHandle palette;
  };

  // The spans of an ellipse relative to the top-left of its box, for one pen:
  // points and circles are drawn again and again in the same sizes. With a
  // styled one-pixel pen the outline holds the pixels its dashes paint and
  // gaps those of the gaps between them, counted round the whole shape.
  struct ShapeSpans {
    std::vector<Span> outline;
    std::vector<Span> interior;
    std::vector<Span> gaps;
    DevRect outlineBox;   // the bounds of each, relative as the spans
    DevRect interiorBox;
    DevRect gapsBox;
    // The one-pixel outline's pixels in the order dashes run over them, for
    // outlines cut by the clip; and whether one lies on the centre.
    std::vector<DevPoint> order;
    bool orderHasCentre = false;
    // Where each pixel of the order lies in it, by row (null where the order
    // cannot be searched so), for a cut to count the pixels before its own.
    std::shared_ptr<const OutlineOrderIndex> orderIndex;
    // The shape asked for after this one the last time, and its key.
    ShapeSpans* next = nullptr;
    uint64_t nextKey = 0;
  };

  struct CurveKey {
    uint64_t shape = 0; // the kind, the box's size and the pen
    uint64_t place = 0; // where the box lies, for the shapes kept where they lie
    uint64_t ends = 0;  // start and end relative to the box
    bool operator==(const CurveKey&) const = default;
  };
  // An arc, pie or chord cut from its kept ellipse, relative to the box, for
  // one pen: a repaint draws the same curves again. A pie or chord keeps its
  // region too; an arc with a styled one-pixel pen the pixels its dashes and
  // their gaps paint when nothing of it is clipped, and the order the dashes
  // run over it for when something is.
  struct KeptCurve {
    std::vector<Span> outline;
    DevRect outlineBox;
    std::vector<Span> region;
    DevRect regionBox;
    std::vector<Span> dashes;
    std::vector<Span> gaps;
    DevRect dashesBox;
    DevRect gapsBox;
    std::vector<DevPoint> order;
    bool orderHasCentre = false;
    // The curve asked for after this one the last time, and its key: a
    // repaint asks for them in the same order.
    KeptCurve* next = nullptr;
    CurveKey nextKey;
  };
  struct CurveKeyHash {
    size_t operator()(const CurveKey& k) const {
      uint64_t h = (k.shape * 0x9E3779B97F4A7C15ull) ^ (k.place * 0xC2B2AE3D27D4EB4Full) ^ k.ends;
      h ^= h >> 31;
      h *= 0xBF58476D1CE4E5B9ull;
      return size_t(h ^ (h >> 29));
    }
  };

  // Wide lines and polygon fills kept where they lie, for a repaint of an
  // unchanged figure: the spans of the whole shape, top to bottom, with the
  // exact description it was made from. A shape is kept only the second time
  // it is drawn at one place, so that moving objects, drawn somewhere new at
  // every step, do not churn the store.
  static constexpr size_t kPlacedDescription = 3 + 2 * 16;
  struct PlacedShape {
    std::vector<Span> spans;
    // A wide line's rows instead, one for each row of its box from the top,
    // the ends less the box's left packed in the low and high half; before
    // them the ends that bound each sixteen rows, packed the same way.
    std::vector<uint32_t> rows;
    DevRect box;  // the bounds of the spans or rows
    // The shape asked for after this one the last time: a repaint asks for
    // them in the same order, so it is looked at first, and fetched early.
    PlacedShape* next = nullptr;
    const void* nextRows = nullptr;
    size_t size = 0;
    int description[kPlacedDescription] = {};
  };
  // The kept shape of this description, or null; made with make (which
  // fills the spans or rows of the whole shape) when it was seen just before.
  template <class Make>
  const PlacedShape* FindPlaced(const int* description, size_t size, Make&& make);
  void PaintPlacedBrush(const PlacedShape& shape, const DevRect& clip);
  std::unordered_map<uint64_t, PlacedShape> placed_;
  PlacedShape* lastPlaced_ = nullptr;
  // Hashes of descriptions seen lately, each with when it was seen, in one
  // of two places its hash names.
  std::vector<uint64_t> placedSeen_;
  uint64_t placedClock_ = 0;
  size_t placedSpans_ = 0;
  uint64_t placedStarts_ = 0;  // how often the placed shapes started again

  DevRect DeviceClip() const;
  DevRect DeviceRect(const DevRect& logical) const { return LPtoDP(logical); }
  void FillDeviceRect(const DevRect& device, const Brush& brush);
  void Damage(const DevRect& device);
  void DamageInside(const DevRect& device);
  uint32_t PenPixel() const;
  uint32_t BrushPixel(int dx, int dy, bool* paint) const;
  // Spans moved by (dx, dy) device pixels, cut to clip (the device clip).
  void PaintSpansPen(const Span* spans, size_t count, const DevRect& clip, int dx = 0, int dy = 0);
  void PaintSpansPen(const std::vector<Span>& spans) { PaintSpansPen(spans.data(), spans.size(), DeviceClip()); }
  void PaintSpansBrush(const Span* spans, size_t count, const Brush& brush, Rop2 rop, const DevRect& clip, int dx = 0,
                       int dy = 0);
  void PaintSpansBrush(const std::vector<Span>& spans, const Brush& brush, Rop2 rop) {
    PaintSpansBrush(spans.data(), spans.size(), brush, rop, DeviceClip());
  }
  // The kept shape of an ellipse of this size with the current pen, or null.
  // wholeRows: the clip's rows take in every row of the shape, which a styled
  // outline needs, its dashes being counted over the rows the clip meets.
  // plain: the outline's pixels as they are, whatever the pen's style.
  const ShapeSpans* KeptEllipse(int width, int height, bool wholeRows, bool plain = false);
  bool EllipseNotKept(const DevRect& d, const DevRect& clip, bool wholeRows);
  // The order of the one-pixel outline of an ellipse of this size, or null.
  const ShapeSpans* KeptOutlineOrder(int width, int height);
  // A dashed one-pixel outline cut across its rows by the clip, drawn from
  // the shapes kept by size; false, with nothing drawn, where they cannot serve.
  bool CutDashedEllipse(const DevRect& d, const DevRect& clip);
  const ShapeSpans* FindKept(uint64_t key, bool& found);
  const ShapeSpans* Keep(uint64_t key, std::unique_ptr<ShapeSpans> shape);
  // A kept shape's spans at (dx, dy), with the pen (pen) or the current solid
  // brush, as PaintSpansPen or PaintSpansBrush paint them; a shape wholly
  // inside clip needs no cutting.
  void PaintShapeSpans(const std::vector<Span>& spans, const DevRect& box, bool pen, const DevRect& clip, int dx,
                       int dy);
  bool ThinSolidSegment(DevPoint a, DevPoint b, const DevRect& clip);
  void PaintPixelsPen(const std::vector<DevPoint>& pixels, bool styled);
  void PaintOutline(const std::vector<Span>& outline, double cx, double cy, double fromAngle);
  void DrawSegment(DevPoint a, DevPoint b);
  void WideSegment(DevPoint a, DevPoint b);
  void PaintGlyphs(DevPoint topLeftDevice, std::string_view gbk, const DevRect* clipDevice);
  bool CurveShape(int kind, const DevRect& r, DevPoint start, DevPoint end);
  // The kept curve of kind (as CurveShape takes it) in device box d from
  // start to end with the current pen, or null where it is not kept.
  const KeptCurve* KeptCurveShape(int kind, const DevRect& d, DevPoint start, DevPoint end);
  const KeptCurve* KeepCurve(const CurveKey& key, std::unique_ptr<KeptCurve> curve);
  bool PaintKeptCurve(int kind, const KeptCurve& curve, const DevRect& clip, int dx, int dy);

  Bitmap target_;
  std::shared_ptr<FontEngine> fonts_;
  bool memory_ = false;
  std::function<void(const DevRect&)> onDamage_;
  State s_;
  std::vector<State> saved_;
  int dpiX_ = 96;
  int dpiY_ = 96;
  // Ellipses by size and pen; an entry without spans is a shape whose pixels
  // depend on where it lies (kept so it is not tried again).
  std::unordered_map<uint64_t, std::unique_ptr<ShapeSpans>> ellipses_;
  size_t keptSpans_ = 0;
  uint64_t keptStarts_ = 0;  // how often the kept shapes started again
  // What a world context of moving objects knows of its pixels between two
  // passes of ComposeMovingArea; made by the first.
  struct MovingMarks;
  std::unique_ptr<MovingMarks> marks_;
  uint64_t lastEllipseKey_ = 0;
  ShapeSpans* lastEllipse_ = nullptr;
  // The kept shape Ellipse drew last, by what chose it: the points of a drag
  // are thousands of circles of one size drawn with one pen. Good while the
  // kept shapes have not started again.
  struct EllipseMemo {
    int width = 0, height = 0, penWidth = 0;
    PenStyle penStyle = PenStyle::Solid;
    bool wholeRows = false;
    uint64_t starts = 0;
    const ShapeSpans* shape = nullptr;
  } ellipseMemo_;
  // Arcs, pies and chords; an entry without spans is one not kept.
  std::unordered_map<CurveKey, std::unique_ptr<KeptCurve>, CurveKeyHash> curves_;
  size_t keptCurveSpans_ = 0;
  KeptCurve* lastCurve_ = nullptr;
  // The curve of key, or null where none is kept or it is kept as not kept.
  const KeptCurve* FindCurve(const CurveKey& key, bool& found);
};

} // namespace vistrel
