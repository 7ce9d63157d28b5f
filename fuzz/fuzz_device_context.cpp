// Drawing commands and texts from arbitrary bytes: coordinates from files,
// texts and face names from files reach the device context, so no input may
// make it write outside its bitmap or read past its text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"

namespace {

// Turns the input into a run of drawing commands: the entry function takes one byte per command,
// and this reader hands out the arguments in order. Once the bytes run out it gives 0 and leaves p
// alone, so a command cut short is still carried out and nothing past the end is read. Both
// contexts live for the whole input, so a pen, clip or origin set by one step acts on the later
// ones.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Takes three bytes: one for the range, two for the value. With v = 150 the plain case gives 150
  // % 100 - 20 = 30; the remainder keeps its sign, so v = -150 gives -70 and the range is -119 to
  // 79. The 0x40 case widens to int before multiplying, so it reaches -131072.
  int Coord() {
    // Mostly near the 64 x 48 surface, sometimes far beyond 16 bits.
    uint8_t kind = Byte();
    int16_t v = int16_t(Byte() | (Byte() << 8));
    if (kind & 0x80) return v;
    if (kind & 0x40) return int(v) * 4;
    return int(v % 100) - 20;
  }
  vistrel::DevPoint Point() { return {Coord(), Coord()}; }
  vistrel::DevRect Rect() { return {Coord(), Coord(), Coord(), Coord()}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vistrel;
  Reader in{data, size};
  auto fonts = std::make_shared<FixedTextMetrics>();
  RasterDeviceContext dc(Bitmap::Create(64, 48), fonts, true);
  auto mem = dc.CreateCompatibleDC();
  // The third argument follows the parity of the input length, so both settings are met without
  // spending a byte.
  mem->SelectBitmap(Bitmap::Create(17, 13, (size & 1) != 0));
  for (int step = 0; step < 64 && in.n; ++step) {
    uint8_t op = in.Byte();
    // The remainder picks the command, and bits 0x20 and 0x40 of the same byte pick a variant: 8
    // draws a polyline, while 32, also remainder 8, has 0x20 set and draws a polygon.
    switch (op % 24) {
      case 0: dc.SelectPen({PenStyle(in.Byte() % 7), in.Byte() % 9, in.Byte() * 0x010101u}); break;
      case 1: {
        Brush b = Brush::Hatch(HatchStyle(in.Byte() % 6), in.Byte() * 0x10101u);
        b.style = BrushStyle(in.Byte() % 4);
        dc.SelectBrush(b);
        break;
      }
      case 2: dc.SetRop2(Rop2(in.Byte() % 18)); break;
      case 3:
        dc.SetWindowOrg(in.Point());
        if (op & 0x20) {
          dc.SetMapMode((op & 0x40) ? MapMode::HiEnglish : MapMode::Text);
          dc.SetViewportOrg(in.Point());
        }
        break;
      case 4: dc.IntersectClipRect(in.Rect()); break;
      case 5: dc.SelectClipRect(std::nullopt); break;
      case 6: dc.MoveTo(in.Point()); break;
      case 7: dc.LineTo(in.Point()); break;
      case 8: {
        DevPoint pts[6];
        // 0 to 6 points, which is what pts holds; the divisor must follow the array's size.
        int count = in.Byte() % 7;
        for (int i = 0; i < count; ++i) pts[i] = in.Point();
        if (op & 0x20) dc.Polygon(pts, count); else dc.Polyline(pts, count);
        break;
      }
      case 9: dc.Rectangle(in.Rect()); break;
      case 10: dc.RoundRect(in.Rect(), in.Coord(), in.Coord()); break;
      case 11: dc.Ellipse(in.Rect()); break;
      case 12: { DevRect r = in.Rect(); dc.Arc(r, in.Point(), in.Point()); break; }
      case 13: { DevRect r = in.Rect(); dc.Pie(r, in.Point(), in.Point()); break; }
      case 14: { DevRect r = in.Rect(); dc.Chord(r, in.Point(), in.Point()); break; }
      case 15: dc.PatBlt(in.Rect(), uint32_t(in.Byte()) << 16); break;
      case 16: {
        DevRect r = in.Rect();
        DevPoint s = in.Point();
        uint32_t rop = uint32_t(in.Byte()) << 16;
        if (op & 0x20) dc.BitBlt(r.left, r.top, r.right, r.bottom, *mem, s.x, s.y, rop);
        else mem->BitBlt(r.left, r.top, r.right, r.bottom, dc, s.x, s.y, rop);
        break;
      }
      case 17: dc.SetPixel(in.Point(), in.Byte() * 0x10101u); break;
      case 18: dc.GetPixel(in.Point()); break;
      case 19: dc.SetTextAlign(uint16_t(in.Byte())); break;
      case 20:
      case 21:
      case 22: {
        std::string text;
        size_t len = in.Byte() % 40;
        while (len-- && in.n) text += char(in.Byte());
        LogFont lf;
        lf.lfHeight = int16_t(int(in.Byte()) - 128);
        lf.lfWidth = int16_t(in.Byte() % 8);
        dc.SelectFont(lf);
        if (op % 24 == 20) {
          dc.TextOut(in.Point(), text);
        } else if (op % 24 == 21) {
          DevRect r = in.Rect();
          dc.ExtTextOut(in.Point(), uint16_t(in.Byte()), &r, text);
        } else {
          DevRect r = in.Rect();
          dc.DrawText(text, r, uint32_t(in.Byte()) | (uint32_t(in.Byte()) << 8));
        }
        break;
      }
      default: {
        uint8_t bytes[kLogFontBytes];
        for (auto& b : bytes) b = in.Byte();
        LogFont lf = ReadLogFont(bytes);
        // Written back into the buffer it was read from, so both directions must keep within
        // kLogFontBytes.
        WriteLogFont(lf, bytes);
        break;
      }
    }
  }
  return 0;
}
