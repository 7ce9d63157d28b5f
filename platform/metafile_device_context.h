#pragma once
// A device context that records what is drawn as a Windows metafile (the
// 16-bit record format that drawing programs, office suites and libwmf read).
// It keeps the limits of the devices the drawing code was written for:
// coordinates are 16-bit, and the curved shapes refuse a rectangle beyond
// them (returning false), so the caller draws such curves itself.
//
// Text is measured with the font engine it is given (the screen's, so a
// picture's layout matches the window), and is recorded as GBK bytes in a
// font of the GB2312 character set.
//
// Pictures of the program are recorded in MM_TEXT with the window origin and
// extent of the picture's rectangle; printing records in the printer's
// pixels, with MM_HIENGLISH available for physical sizes.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

// The resolution and page a recording reports through GetDeviceCaps.
struct MetafileDevice {
  int logPixelsX = 96;
  int logPixelsY = 96;
  int horzRes = 640; // pixels of the surface (the page, for a printer)
  int vertRes = 480;
};

class MetafileDeviceContext final : public DeviceContext {
 public:
  MetafileDeviceContext(std::shared_ptr<FontEngine> fonts, MetafileDevice device = {});
  ~MetafileDeviceContext() override;

  // Records SetWindowExt (the picture's size in logical units).
  void SetWindowExt(DevSize extent);
  // The finished metafile: header, records and the end record. Drawing after
  // Close starts nothing new; Close may be called once.
  std::vector<uint8_t> Close();
  // Records made so far (without header and end record).
  size_t RecordCount() const { return recordCount_; }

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
  void IntersectClipRect(const DevRect& logical) override;
  void SelectClipRect(std::optional<DevRect> logical) override;
  DevRect GetClipBox() const override;
  int SaveDC() override;
  bool RestoreDC(int level) override;
  int GetDeviceCaps(DeviceCap cap) const override;
  PaletteHandle SelectPalette(PaletteHandle palette, bool forceBackground) override;
  int RealizePalette() override { return 0; }

  DevPoint MoveTo(DevPoint p) override;
  DevPoint GetCurrentPosition() const override { return s_.position; }
  void LineTo(DevPoint p) override;
  using DeviceContext::Polygon;
  using DeviceContext::Polyline;
  void Polyline(const DevPoint* points, int count) override;
  void SetPixel(DevPoint p, ColourRef c) override;
  ColourRef GetPixel(DevPoint p) const override { return 0xFFFFFFFFu; }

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
  // A metafile holds no pixels to copy from or to.
  bool BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX, int srcY,
              Rop3 rop) override { return false; }
  bool BlitBitmap(int x, int y, int width, int height, const Bitmap& src, int srcX, int srcY,
                  Rop3 rop) override { return false; }
  // Recorded as a 24-bit DIB stretched into dest, the bitmap made no larger
  // than 2048 pixels on a side first.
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
  Bitmap SelectBitmap(const Bitmap& bitmap) override { return Bitmap(); }
  Bitmap CurrentBitmap() const override { return Bitmap(); }
  DevSize SurfaceSize() const override { return {device_.horzRes, device_.vertRes}; }
  bool IsMemoryDC() const override { return false; }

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
    MapMode mapMode = MapMode::Text;
    DevPoint windowOrg;
    DevPoint viewportOrg;
    DevPoint position;
    std::optional<DevRect> clip; // device pixels
    int penSlot = -1;            // object-table slots of the recorded objects, -1 = stock
    int brushSlot = -1;
    int fontSlot = -1;
  };

  void Record(uint16_t function, const std::vector<int16_t>& params);
  void RecordColour(uint16_t function, ColourRef c);
  int CreateObject(uint16_t function, const std::vector<int16_t>& params);
  void SelectSlot(int slot);
  void ReleaseSlot(int slot);
  bool CurveFits(const DevRect& r, DevPoint a, DevPoint b) const;
  void RecordCurve(uint16_t function, const DevRect& r, DevPoint start, DevPoint end);
  std::vector<int16_t> TextParams(std::string_view gbk) const;

  std::shared_ptr<FontEngine> fonts_;
  MetafileDevice device_;
  State s_;
  std::vector<State> saved_;
  std::vector<uint8_t> records_;
  std::vector<int> slotUsers_; // users of each object-table slot (selected or saved)
  size_t recordCount_ = 0;
  uint32_t maxRecordWords_ = 3;
  size_t maxObjects_ = 0;
  bool closed_ = false;
};

// The 22-byte header of a placeable metafile file: the key, the bounding box
// in logical units and the units per inch, with its checksum.
std::vector<uint8_t> PlaceableMetafileHeader(const DevRect& box, int unitsPerInch);

} // namespace vistrel
