#pragma once
// The device context every drawing routine draws through: the window's pixels,
// an off-screen world, a drag buffer. Its rules are those of the classic
// raster devices the drawing code was written for, because the drawing code
// relies on them:
//  - a line leaves out its last pixel, so a polyline drawn by inversion has no
//    holes and no double-inverted joints;
//  - rectangles are (left, top, right, bottom) with right and bottom
//    exclusive; a shape drawn with the null pen is one pixel smaller in width
//    and height (so an interior filled over (l, t, r + 1, b + 1) without a pen
//    covers what the outline over (l, t, r, b) covers);
//  - every pixel of one primitive is combined with the destination exactly
//    once through the binary raster operation, so a figure drawn twice with an
//    inverting operation (R2_NOT, XOR with black, NOT-XOR with black) leaves
//    the image as it was;
//  - text is GBK bytes; coordinates are logical, device = logical - window
//    origin; the brush origin is in device pixels.
// Pens, brushes and fonts are plain values: selecting one returns the previous
// one, so "select, draw, select the previous back" reads as it always did and
// nothing has to be deleted.
//
// Where contexts come from: RasterDeviceContext (raster_device_context.h)
// draws into a Bitmap; with FixedTextMetrics (fixed_text_metrics.h) its text
// is deterministic, for tests of any layer. CreateQtDeviceContext
// (qt/qt_device_context.h) gives the same context with the installed fonts,
// and BackingImage (qt/backing_image.h) is a drawing pane's window context.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// ---------------------------------------------------------------------------
// Colours: 32-bit colour references, red in bits 0..7, green 8..15, blue
// 16..23, a flag byte in 24..31 (2 = nearest colour of the selected palette;
// on a true-colour image the flag has no effect).
using ColourRef = uint32_t;

constexpr ColourRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return ColourRef(r) | (ColourRef(g) << 8) | (ColourRef(b) << 16);
}
constexpr ColourRef PaletteRgb(uint8_t r, uint8_t g, uint8_t b) { return Rgb(r, g, b) | 0x02000000u; }
constexpr uint8_t RedOf(ColourRef c) { return uint8_t(c); }
constexpr uint8_t GreenOf(ColourRef c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(ColourRef c) { return uint8_t(c >> 16); }
constexpr ColourRef RgbOnly(ColourRef c) { return c & 0x00FFFFFFu; }

constexpr ColourRef kBlack = Rgb(0, 0, 0);
constexpr ColourRef kWhite = Rgb(255, 255, 255);

// System colours the drawing code asks for (GetSysColor).
enum class SysColour : int16_t {
  Window = 5,         // COLOR_WINDOW: the drawing's background
  WindowText = 8,
  InactiveBorder = 11,
  ButtonFace = 15,
  ButtonShadow = 16,
  GrayText = 17,
  ButtonText = 18,
  Static = 25,        // the face colour of static controls
};
ColourRef GetSysColour(SysColour which);

// ---------------------------------------------------------------------------
// Device coordinates (also used for logical coordinates of the drawing).
struct DevPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const DevPoint&, const DevPoint&) = default;
};

struct DevSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const DevSize&, const DevSize&) = default;
};

// (left, top, right, bottom); right and bottom are exclusive.
struct DevRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(DevPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  DevRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  DevRect Inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  friend bool operator==(const DevRect&, const DevRect&) = default;
};

// Intersection (empty rect {0,0,0,0} when they do not meet) and union (an
// empty operand is ignored).
DevRect IntersectRects(const DevRect& a, const DevRect& b);
DevRect UnionRects(const DevRect& a, const DevRect& b);

// ---------------------------------------------------------------------------
// Binary raster operations (SetROP2): the pen or brush colour P combined with
// the destination D. The numbers are the classic R2_* codes.
enum class Rop2 : int16_t {
  Black = 1,        // 0
  NotMergePen = 2,  // ~(D | P)
  MaskNotPen = 3,   // D & ~P
  NotCopyPen = 4,   // ~P
  MaskPenNot = 5,   // P & ~D
  Not = 6,          // ~D
  XorPen = 7,       // D ^ P
  NotMaskPen = 8,   // ~(D & P)
  MaskPen = 9,      // D & P
  NotXorPen = 10,   // ~(D ^ P)
  Nop = 11,         // D
  MergeNotPen = 12, // D | ~P
  CopyPen = 13,     // P
  MergePenNot = 14, // P | ~D
  MergePen = 15,    // D | P
  White = 16,       // 1
};

// Combines a pen colour with a destination colour (24-bit RGB each).
uint32_t ApplyRop2(Rop2 rop, uint32_t pen, uint32_t dst);

// Ternary raster operations of block transfers (BitBlt, PatBlt): the classic
// 32-bit codes; bits 16..23 are the truth table over pattern P, source S and
// destination D (bit index P*4 + S*2 + D). Any code works; these are named.
using Rop3 = uint32_t;
constexpr Rop3 kSrcCopy = 0x00CC0020;    // S
constexpr Rop3 kSrcPaint = 0x00EE0086;   // D | S
constexpr Rop3 kSrcAnd = 0x008800C6;     // D & S
constexpr Rop3 kSrcInvert = 0x00660046;  // D ^ S
constexpr Rop3 kSrcErase = 0x00440328;   // S & ~D
constexpr Rop3 kNotSrcCopy = 0x00330008; // ~S
constexpr Rop3 kNotSrcErase = 0x001100A6; // ~(D | S)
constexpr Rop3 kMergeCopy = 0x00C000CA;  // P & S
constexpr Rop3 kMergePaint = 0x00BB0226; // D | ~S
constexpr Rop3 kPatCopy = 0x00F00021;    // P
constexpr Rop3 kPatPaint = 0x00FB0A09;   // D | P | ~S
constexpr Rop3 kPatInvert = 0x005A0049;  // D ^ P
constexpr Rop3 kDstInvert = 0x00550009;  // ~D
constexpr Rop3 kBlackness = 0x00000042;  // 0
constexpr Rop3 kWhiteness = 0x00FF0062;  // 1
constexpr Rop3 kDSxn = 0x00990066;       // ~(D ^ S): black source pixels invert
constexpr Rop3 kPSDPxax = 0x00B8074A;    // ((D ^ P) & S) ^ P: mono source takes the brush colour

uint32_t ApplyRop3(Rop3 rop, uint32_t pattern, uint32_t src, uint32_t dst);

// ---------------------------------------------------------------------------
// Pens.
enum class PenStyle : int16_t {
  Solid = 0,
  Dash = 1,        // 18 on, 6 off
  Dot = 2,         // 3 on, 3 off
  DashDot = 3,
  DashDotDot = 4,
  Null = 5,
  InsideFrame = 6, // a wide pen kept inside the shape's rectangle
};

struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 0; // 0 and 1 are both one pixel; styled pens are only styled at one pixel
  ColourRef colour = kBlack;

  static Pen Solid(ColourRef c, int w = 0) { return {PenStyle::Solid, w, c}; }
  static Pen Null() { return {PenStyle::Null, 0, kBlack}; }
  static Pen BlackPen() { return {PenStyle::Solid, 0, kBlack}; }  // BLACK_PEN
  static Pen WhitePen() { return {PenStyle::Solid, 0, kWhite}; }  // WHITE_PEN
  bool IsNull() const { return style == PenStyle::Null; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Brushes. A hatch or mono pattern is aligned to the brush origin (device
// pixels, taken mod 8). Hatch lines are the brush colour; the gaps take the
// background colour in opaque background mode and are left alone in
// transparent mode. A mono pattern's 0 bits take the text colour and its 1
// bits the background colour, as a mono bitmap does.
enum class BrushStyle : int16_t { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };
enum class HatchStyle : int16_t {
  Horizontal = 0, // -----
  Vertical = 1,   // |||||
  FDiagonal = 2,  // \\\\\ (from the top left down to the right)
  BDiagonal = 3,  // /////
  Cross = 4,      // +++++
  DiagCross = 5,  // xxxxx
};

struct Brush {
  BrushStyle style = BrushStyle::Solid;
  ColourRef colour = kWhite;
  HatchStyle hatch = HatchStyle::Horizontal;
  std::array<uint8_t, 8> pattern{}; // rows top to bottom, bit 7 = leftmost pixel

  static Brush Solid(ColourRef c) { return {BrushStyle::Solid, c, HatchStyle::Horizontal, {}}; }
  static Brush Null() { return {BrushStyle::Null, kWhite, HatchStyle::Horizontal, {}}; }
  static Brush Hatch(HatchStyle h, ColourRef c) { return {BrushStyle::Hatched, c, h, {}}; }
  static Brush MonoPattern(const std::array<uint8_t, 8>& rows) { return {BrushStyle::Pattern, kBlack, HatchStyle::Horizontal, rows}; }
  // The stock brushes.
  static Brush BlackBrush() { return Solid(Rgb(0, 0, 0)); }
  static Brush DarkGrayBrush() { return Solid(Rgb(64, 64, 64)); }
  static Brush GrayBrush() { return Solid(Rgb(128, 128, 128)); }
  static Brush LightGrayBrush() { return Solid(Rgb(192, 192, 192)); }
  static Brush WhiteBrush() { return Solid(Rgb(255, 255, 255)); }
  bool IsNull() const { return style == BrushStyle::Null; }
  friend bool operator==(const Brush&, const Brush&) = default;
};

// ---------------------------------------------------------------------------
// Fonts. LogFont is the platform font description (the 50-byte LOGFONT of the
// font list and of files); its face name is GBK, at most 31 bytes.
struct LogFont {
  int16_t lfHeight = 0; // < 0: character height in pixels; > 0: cell height; 0: default size
  int16_t lfWidth = 0;  // average character width; 0: the font's own
  int16_t lfEscapement = 0;
  int16_t lfOrientation = 0;
  int16_t lfWeight = 400; // 400 normal, 700 bold
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;  // 134 = GB2312
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  std::string lfFaceName; // GBK
  friend bool operator==(const LogFont&, const LogFont&) = default;
};

constexpr size_t kLogFontBytes = 50;
constexpr size_t kLogFontFaceBytes = 32;
// Little-endian, byte by byte; the face name zero-padded (and cut to 31 bytes,
// never in the middle of a two-byte character). Reading stops the face at its
// first zero byte.
void WriteLogFont(const LogFont& lf, uint8_t out[kLogFontBytes]);
LogFont ReadLogFont(const uint8_t in[kLogFontBytes]);

// The font a fresh device context has (the system font).
LogFont SystemLogFont();

struct TextMetrics {
  int tmHeight = 0; // ascent + descent
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 400;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};

// One installed font family, as the enumeration reports it.
constexpr int16_t kTrueTypeFontType = 4;
struct FontFace {
  std::string faceName; // GBK
  LogFont logFont;      // the family's description (face, weight, charset, pitch)
  int16_t fontType = 0; // kTrueTypeFontType for scalable (outline) fonts
};

// The fonts of the system, one entry per family (fontconfig through Qt in the
// real program; the order is the enumeration's, callers sort).
class FontCatalog {
 public:
  virtual ~FontCatalog() = default;
  virtual std::vector<FontFace> EnumerateFamilies() = 0;
};

// How a device measures and renders text in a font. The Qt implementation
// uses the installed fonts; FixedTextMetrics (fixed_text_metrics.h) gives
// deterministic widths for tests.
struct GlyphMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage; // width * height, non-zero where a glyph pixel is
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  virtual TextMetrics Metrics(const LogFont& font) = 0;
  // Width and height of the GBK text drawn on one line (no line breaking;
  // control characters have the width the font gives them).
  virtual DevSize Extent(const LogFont& font, std::string_view gbk) = 0;
  // The glyph pixels of the text, in a box of Extent().cx by Metrics().tmHeight
  // whose top-left is the text's top-left (the baseline at tmAscent).
  virtual GlyphMask Render(const LogFont& font, std::string_view gbk) = 0;
  // False when no font can be made for the description.
  virtual bool CanCreate(const LogFont& font) { return true; }
};

// ---------------------------------------------------------------------------
// Text placement (SetTextAlign) and DrawText layout.
namespace TextAlign {
constexpr uint16_t kLeft = 0;
constexpr uint16_t kTop = 0;
constexpr uint16_t kUpdateCp = 1; // TextOut starts at and advances the current position
constexpr uint16_t kRight = 2;
constexpr uint16_t kCenter = 6;
constexpr uint16_t kBottom = 8;
constexpr uint16_t kBaseline = 24;
} // namespace TextAlign

namespace DrawTextFlag {
constexpr uint32_t kTop = 0x0000;
constexpr uint32_t kLeft = 0x0000;
constexpr uint32_t kCenter = 0x0001;
constexpr uint32_t kRight = 0x0002;
constexpr uint32_t kVCenter = 0x0004;  // single line only
constexpr uint32_t kBottom = 0x0008;   // single line only
constexpr uint32_t kWordBreak = 0x0010;
constexpr uint32_t kSingleLine = 0x0020;
constexpr uint32_t kExpandTabs = 0x0040;
constexpr uint32_t kNoClip = 0x0100;
constexpr uint32_t kExternalLeading = 0x0200;
constexpr uint32_t kCalcRect = 0x0400;
constexpr uint32_t kNoPrefix = 0x0800; // without it '&' marks the next character and "&&" is '&'
} // namespace DrawTextFlag

enum class BkMode : int16_t { Transparent = 1, Opaque = 2 };
enum class PolyFillMode : int16_t { Alternate = 1, Winding = 2 };

// ExtTextOut options.
namespace ExtTextOption {
constexpr uint16_t kOpaque = 2;  // fill the rectangle with the background colour first
constexpr uint16_t kClipped = 4; // clip the text to the rectangle
} // namespace ExtTextOption

// ---------------------------------------------------------------------------
// Bitmaps: 32-bit pixels 0xFFRRGGBB, rows top to bottom. Copies share the same
// pixels (a handle); the pixels go when the last copy goes. A monochrome
// bitmap holds only black and white; blitted into a colour device its black
// pixels take the text colour and its white ones the background colour, and a
// colour source blitted into it becomes white where it equals the source
// context's background colour and black elsewhere.
class Bitmap {
 public:
  Bitmap() = default; // the null bitmap
  static Bitmap Create(int width, int height, bool monochrome = false, ColourRef fill = kWhite);
  // A monochrome bitmap from packed rows (bit 7 of the first byte is the
  // leftmost pixel; 1 = white, 0 = black); stride in bytes, at least (width + 7) / 8.
  static Bitmap FromMonoBits(int width, int height, const uint8_t* bits, int stride);

  // Asked for by every row a raster routine paints, so kept inline.
  bool IsNull() const { return !data_; }
  int Width() const { return data_ ? data_->width : 0; }
  int Height() const { return data_ ? data_->height : 0; }
  bool IsMonochrome() const { return data_ && data_->mono; }
  // Width() * Height() values; null for the null bitmap
  // Asking for the pixels to change them counts as a change (see Writes).
  uint32_t* Pixels() {
    if (!data_) return nullptr;
    ++data_->writes;
    return data_->pixels.data();
  }
  const uint32_t* Pixels() const { return data_ ? data_->pixels.data() : nullptr; }
  ColourRef PixelAt(int x, int y) const; // colour reference; 0xFFFFFFFF outside
  void Fill(ColourRef c);
  bool SameAs(const Bitmap& other) const { return data_ == other.data_; }
  // Which pixels these are, never the same for two bitmaps made (0 for the
  // null bitmap), and how often they were asked for to be changed: two
  // readings alike mean nothing wrote to them in between.
  uint64_t Id() const { return data_ ? data_->id : 0; }
  uint64_t Writes() const { return data_ ? data_->writes : 0; }
  // No other handle shares these pixels.
  bool Unshared() const { return data_ && data_.use_count() == 1; }
  // Pixel-for-pixel equality (size, mono flag and every pixel).
  bool PixelsEqual(const Bitmap& other) const;
  Bitmap Clone() const;
  // The pixels of b, every one `fill`, under a new identity: what Create would
  // give for b's size and form, without new memory. b must be the only handle.
  static Bitmap Renewed(Bitmap&& b, ColourRef fill);

 private:
  struct Data {
    int width = 0;
    int height = 0;
    bool mono = false;
    uint64_t id = 0;
    uint64_t writes = 0;
    std::vector<uint32_t> pixels;
  };
  static uint64_t NewId();
  std::shared_ptr<Data> data_;
};

// Palettes. On the 32-bit images drawing goes to, a palette changes no pixel;
// it is kept so that the code that builds and selects it runs as it must.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0; // 4 = PC_NOCOLLAPSE
};
struct Palette {
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};
using PaletteHandle = std::shared_ptr<const Palette>; // null = DEFAULT_PALETTE

// Mapping modes (SetMapMode).
enum class MapMode : int16_t { Text = 1, HiEnglish = 5 };

// GetDeviceCaps.
enum class DeviceCap : int16_t { HorzRes = 8, VertRes = 10, BitsPixel = 12, Planes = 14, LogPixelsX = 88, LogPixelsY = 90 };

// ---------------------------------------------------------------------------
// The device context. All coordinates are logical unless named "device".
class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // -- state --------------------------------------------------------------
  virtual Pen SelectPen(const Pen& pen) = 0;       // returns the previous pen
  virtual Brush SelectBrush(const Brush& brush) = 0;
  virtual LogFont SelectFont(const LogFont& font) = 0;
  virtual Pen CurrentPen() const = 0;
  virtual Brush CurrentBrush() const = 0;
  virtual LogFont CurrentFont() const = 0;
  // A fresh context has black pen (width 1), white brush, system font,
  // R2_COPYPEN, opaque background mode, white background, black text,
  // ALTERNATE fill, window origin and brush origin (0, 0), no clip.

  virtual Rop2 SetRop2(Rop2 rop) = 0;              // returns the previous one
  virtual Rop2 GetRop2() const = 0;
  virtual ColourRef SetTextColour(ColourRef c) = 0;
  virtual ColourRef GetTextColour() const = 0;
  virtual ColourRef SetBkColour(ColourRef c) = 0;
  virtual ColourRef GetBkColour() const = 0;
  virtual BkMode SetBkMode(BkMode mode) = 0;
  virtual BkMode GetBkMode() const = 0;
  virtual uint16_t SetTextAlign(uint16_t align) = 0; // TextAlign bits
  virtual uint16_t GetTextAlign() const = 0;
  virtual PolyFillMode SetPolyFillMode(PolyFillMode mode) = 0;
  virtual PolyFillMode GetPolyFillMode() const = 0;
  virtual DevPoint SetBrushOrg(DevPoint deviceOrigin) = 0; // returns the previous one
  virtual DevPoint GetBrushOrg() const = 0;

  // Mapping: device = (logical - window origin) * scale + viewport origin.
  // MM_TEXT has scale 1; MM_HIENGLISH has thousandths of an inch with y
  // growing upwards (for physical sizes on a printer). Pen widths, font
  // heights and block-transfer extents stay in device pixels in every mode.
  virtual MapMode SetMapMode(MapMode mode) = 0; // returns the previous mode
  virtual MapMode GetMapMode() const = 0;
  virtual DevPoint SetWindowOrg(DevPoint origin) = 0;
  virtual DevPoint GetWindowOrg() const = 0;
  virtual DevPoint SetViewportOrg(DevPoint deviceOrigin) = 0;
  virtual DevPoint GetViewportOrg() const = 0;
  virtual DevPoint LPtoDP(DevPoint p) const = 0;
  virtual DevPoint DPtoLP(DevPoint p) const = 0;
  // Both corners mapped; the result is normalised (left <= right, top <= bottom).
  DevRect LPtoDP(const DevRect& r) const {
    return CornersToRect(LPtoDP(DevPoint{r.left, r.top}), LPtoDP(DevPoint{r.right, r.bottom}));
  }
  DevRect DPtoLP(const DevRect& r) const {
    return CornersToRect(DPtoLP(DevPoint{r.left, r.top}), DPtoLP(DevPoint{r.right, r.bottom}));
  }
  static DevRect CornersToRect(DevPoint a, DevPoint b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
  }

  // Clipping: a clip rectangle (kept in device pixels, so it stays put when
  // the window origin moves). IntersectClipRect narrows it; SelectClipRect
  // replaces it (nullopt = no clip beyond the surface). GetClipBox gives the
  // drawable part in logical coordinates.
  virtual void IntersectClipRect(const DevRect& logical) = 0;
  virtual void SelectClipRect(std::optional<DevRect> logical) = 0;
  virtual DevRect GetClipBox() const = 0;

  // SaveDC pushes the whole state (objects, modes, origins, clip, current
  // position) and returns its level (1, 2, ...); RestoreDC(-1) pops one level,
  // RestoreDC(n) goes back to the state saved as level n. False for a level
  // that does not exist.
  virtual int SaveDC() = 0;
  virtual bool RestoreDC(int level) = 0;

  virtual int GetDeviceCaps(DeviceCap cap) const = 0;
  virtual PaletteHandle SelectPalette(PaletteHandle palette, bool forceBackground) = 0;
  virtual int RealizePalette() = 0; // number of entries mapped; 0 on a true-colour surface

  // -- lines (current pen, raster operation) -------------------------------
  virtual DevPoint MoveTo(DevPoint p) = 0; // returns the previous current position
  virtual DevPoint GetCurrentPosition() const = 0;
  // From the current position to p, leaving out p itself; p becomes the
  // current position. A styled pen's dash pattern runs on from the previous
  // LineTo until the next MoveTo.
  virtual void LineTo(DevPoint p) = 0;
  // Each segment as a LineTo (the last point left out); the current position
  // is neither used nor changed.
  virtual void Polyline(const DevPoint* points, int count) = 0;
  void Polyline(const std::vector<DevPoint>& pts) { Polyline(pts.data(), int(pts.size())); }
  virtual void SetPixel(DevPoint p, ColourRef c) = 0; // ignores the raster operation
  virtual ColourRef GetPixel(DevPoint p) const = 0;   // 0xFFFFFFFF outside the surface or clip

  // -- filled shapes (brush inside, pen outline, both through the raster
  // operation; each pixel once for the brush and once for the outline, the
  // outline pixels not filled). Rectangle-bounded shapes cover
  // [left, right - 1] x [top, bottom - 1] with a pen and one pixel less in
  // width and height with the null pen. The curved shapes return false,
  // drawing nothing, when the device cannot draw them: a rectangle wider or
  // taller than 32767 or a coordinate beyond +-32767 (the caller then draws
  // the curve itself).
  virtual void Rectangle(const DevRect& r) = 0;
  virtual void RoundRect(const DevRect& r, int cornerWidth, int cornerHeight) = 0;
  virtual bool Ellipse(const DevRect& r) = 0;
  // The part of the ellipse in r from the radial line towards start to the
  // radial line towards end, counter-clockwise on the screen; start = end
  // gives the whole ellipse. Arc draws the curve only; Pie adds the two radii
  // and fills the sector; Chord closes the arc with the line between its ends
  // and fills the segment.
  virtual bool Arc(const DevRect& r, DevPoint start, DevPoint end) = 0;
  virtual bool Pie(const DevRect& r, DevPoint start, DevPoint end) = 0;
  virtual bool Chord(const DevRect& r, DevPoint start, DevPoint end) = 0;
  // Filled by the poly fill mode (pixel centres inside; right and bottom
  // edges exclusive), outlined as a closed polyline.
  virtual void Polygon(const DevPoint* points, int count) = 0;
  void Polygon(const std::vector<DevPoint>& pts) { Polygon(pts.data(), int(pts.size())); }

  // -- rectangle fills, not using the current raster operation ------------
  virtual void FillRect(const DevRect& r, const Brush& brush) = 0;  // PATCOPY with that brush
  virtual void FrameRect(const DevRect& r, const Brush& brush) = 0; // one-pixel frame inside r
  virtual void InvertRect(const DevRect& r) = 0;                    // DSTINVERT
  // Block transfers with the current brush as pattern; false for an invalid
  // operation (a source operation in PatBlt, no source in BitBlt).
  virtual bool PatBlt(const DevRect& r, Rop3 rop) = 0;
  // Copies width x height from (srcX, srcY) of src (its logical coordinates)
  // to (x, y) here. src may be this same context (overlap is handled).
  virtual bool BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX, int srcY,
                      Rop3 rop) = 0;
  // Copy from a bitmap directly (as if selected into a compatible memory DC
  // with this context's text and background colours).
  virtual bool BlitBitmap(int x, int y, int width, int height, const Bitmap& src, int srcX, int srcY,
                          Rop3 rop) = 0;
  // The whole bitmap copied into dest (logical), scaled to fill it; not
  // through the raster operation. False when nothing could be drawn.
  virtual bool StretchBitmap(const DevRect& dest, const Bitmap& src) = 0;

  // -- text (text colour; the background colour behind it in opaque mode;
  // not through the raster operation) -------------------------------------
  virtual void TextOut(DevPoint p, std::string_view gbk) = 0;
  // With kOpaque the rectangle is filled with the background colour; with
  // kClipped the text is clipped to it. dx, when given, holds the advance of
  // every byte of the text (a two-byte character uses the sum of its two).
  virtual void ExtTextOut(DevPoint p, uint16_t options, const DevRect* rect, std::string_view gbk,
                          const int* dx = nullptr) = 0;
  virtual DevSize GetTextExtent(std::string_view gbk) const = 0;
  virtual TextMetrics GetTextMetrics() const = 0;
  virtual bool CanCreateFont(const LogFont& font) const = 0;
  // Lays the text out in rect by the DrawTextFlag bits and draws it (unless
  // kCalcRect, which only sets rect's right and bottom to the text's extent).
  // Returns the height of the text. Lines end at CR LF, CR or LF; kWordBreak
  // breaks between words (a word wider than the line is broken between
  // characters, never inside a two-byte character).
  virtual int DrawText(std::string_view gbk, DevRect& rect, uint32_t flags) = 0;

  // -- memory contexts and bitmaps ----------------------------------------
  // A memory context like this one (same font engine), with a 1 x 1
  // monochrome bitmap selected.
  virtual std::unique_ptr<DeviceContext> CreateCompatibleDC() const = 0;
  // A bitmap compatible with this context: colour, unless this context holds
  // a monochrome bitmap. Null when width or height is not positive or too large.
  virtual Bitmap CreateCompatibleBitmap(int width, int height) const = 0;
  // What CreateCompatibleBitmap gives, made in the pixels of `old` when a context
  // can: no new memory is touched, yet to every reader of Id() it is a new bitmap.
  // Pass the last handle of `old` (moved), or it cannot be used.
  virtual Bitmap RecreateCompatibleBitmap(Bitmap old, int width, int height) const {
    old = Bitmap();
    return CreateCompatibleBitmap(width, height);
  }
  // Memory contexts only: the bitmap drawn into from now on; returns the
  // previous one. A window context returns the null bitmap and changes nothing.
  virtual Bitmap SelectBitmap(const Bitmap& bitmap) = 0;
  virtual Bitmap CurrentBitmap() const = 0;
  // Size of the drawing surface in device pixels.
  virtual DevSize SurfaceSize() const = 0;
  virtual bool IsMemoryDC() const = 0;
};

// The text layout behind DrawText, shared by every context: it only needs
// widths. Words break at blanks; a line's width is measured as a whole.
struct DrawTextLine {
  std::string text; // GBK, prefixes resolved, tabs expanded
  int width = 0;
  int underlineIndex = -1; // byte of the prefixed character, -1 for none
};
struct DrawTextLayout {
  std::vector<DrawTextLine> lines;
  int lineHeight = 0;
  int width = 0;  // widest line
  int height = 0; // lines * lineHeight
};
DrawTextLayout LayoutDrawText(FontEngine& engine, const LogFont& font, std::string_view gbk, int maxWidth,
                              uint32_t flags);

} // namespace vistrel
