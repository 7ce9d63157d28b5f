/*
 * Turns drawing calls into the records of a Windows metafile held in memory; Close adds the header
 * and hands over the bytes. The current state s_ follows what a player would have at the same
 * point, so setters can skip records that change nothing, and positions and text can be worked out
 * without a screen. Pens, brushes and fonts become objects in numbered slots, counted by the
 * current and saved states that use them, and SaveDC and RestoreDC move states and counts
 * together. After Close nothing more is recorded.
 */
#include "platform/metafile_device_context.h"

#include <algorithm>
#include <cmath>

#include "platform/dib.h"
#include "platform/metafile_records.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

// Coordinates in the records are 16-bit, so a value beyond the range is held at its edge: 40000
// becomes 32767 instead of wrapping to a negative number.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }
int16_t Lo(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int16_t Hi(uint32_t v) { return static_cast<int16_t>(v >> 16); }

// The same range as Clamp16, for calls that refuse a value instead of bending it.
bool Fits16(int v) { return v >= -32767 && v <= 32767; }

// Pictures are recorded no larger than this on a side.
constexpr int kLargestRecordedSide = 2048;

// Low byte first, whatever the byte order of the machine.
void PutWord(std::vector<uint8_t>& out, uint16_t w)
{
  out.push_back(static_cast<uint8_t>(w));
  out.push_back(static_cast<uint8_t>(w >> 8));
}

void PutDword(std::vector<uint8_t>& out, uint32_t d)
{
  PutWord(out, static_cast<uint16_t>(d));
  PutWord(out, static_cast<uint16_t>(d >> 16));
}

// Brush styles of the format; a mono pattern is kept as the hatch that looks
// most like the selection's stripes, since a pattern brush would need a bitmap.
std::vector<int16_t> BrushParams(const Brush& b)
{
  int16_t style = 0;
  int16_t hatch = 0;
  ColourRef colour = RgbOnly(b.colour);
  switch (b.style) {
    case BrushStyle::Solid: style = 0; break;
    case BrushStyle::Null: style = 1; break;
    case BrushStyle::Hatched: style = 2; hatch = static_cast<int16_t>(b.hatch); break;
    case BrushStyle::Pattern: style = 2; hatch = static_cast<int16_t>(HatchStyle::BDiagonal); colour = kBlack; break;
  }
  // The colour is split into its low and high word because parameters are 16-bit words.
  return {style, Lo(colour), Hi(colour), hatch};
}

} // namespace

MetafileDeviceContext::MetafileDeviceContext(std::shared_ptr<FontEngine> fonts, MetafileDevice device)
    : fonts_(std::move(fonts)), device_(device)
{
  // DPtoLP divides by these values, so a resolution of 0 or less is raised to 1.
  device_.logPixelsX = std::clamp(device_.logPixelsX, 1, 10000);
  device_.logPixelsY = std::clamp(device_.logPixelsY, 1, 10000);
}

MetafileDeviceContext::~MetafileDeviceContext() = default;

// Writes the record's length in words as 32 bits, the function number, then the parameters, which
// the caller must already have put in the format's order, such as y before x. The length counts
// itself and the function, hence the 3: a rectangle with four parameters takes 7 words. The
// largest length is kept for the header.
void MetafileDeviceContext::Record(uint16_t function, const std::vector<int16_t>& params)
{
  if (closed_)
    return;
  const uint32_t words = 3 + static_cast<uint32_t>(params.size());
  PutDword(records_, words);
  PutWord(records_, function);
  for (int16_t p : params)
    PutWord(records_, static_cast<uint16_t>(p));
  maxRecordWords_ = std::max(maxRecordWords_, words);
  ++recordCount_;
}

void MetafileDeviceContext::RecordColour(uint16_t function, ColourRef c)
{
  c = RgbOnly(c);
  Record(function, {Lo(c), Hi(c)});
}

// The create record does not name its slot, so the choice here has to match the player's, or later
// select and delete records would reach the wrong object. With slots 0 and 2 in use, the new
// object takes 1 and the table stays at three.
int MetafileDeviceContext::CreateObject(uint16_t function, const std::vector<int16_t>& params)
{
  // The player puts a new object in the lowest free slot of its table.
  size_t slot = 0;
  while (slot < slotUsers_.size() && slotUsers_[slot] > 0)
    ++slot;
  if (slot == slotUsers_.size())
    slotUsers_.push_back(0);
  slotUsers_[slot] = 1;
  // The table never shrinks, and its size tells the player in the header how many slots to set up.
  maxObjects_ = std::max(maxObjects_, slotUsers_.size());
  Record(function, params);
  return static_cast<int>(slot);
}

void MetafileDeviceContext::SelectSlot(int slot) { Record(wmfSelectObject, {static_cast<int16_t>(slot)}); }

// Takes back one use of a slot. The delete record is written only when neither the current state
// nor a saved one uses the object any more. A negative slot means no object was recorded, and
// nothing happens.
void MetafileDeviceContext::ReleaseSlot(int slot)
{
  if (slot < 0 || static_cast<size_t>(slot) >= slotUsers_.size())
    return;
  if (--slotUsers_[static_cast<size_t>(slot)] == 0)
    Record(wmfDeleteObject, {static_cast<int16_t>(slot)});
}

// An equal pen writes nothing. Otherwise the new object is created and selected before the old one
// is released, so the player is never told to delete the pen it has selected. For this reason a
// change of pen needs a second slot for a moment: the new pen goes to slot 1, then slot 0 becomes
// free for the next object.
Pen MetafileDeviceContext::SelectPen(const Pen& pen)
{
  const Pen old = s_.pen;
  if (pen == old)
    return old;
  const ColourRef c = RgbOnly(pen.colour);
  const int slot = CreateObject(wmfCreatePenIndirect, {static_cast<int16_t>(pen.style), Clamp16(pen.width), 0,
                                                      Lo(c), Hi(c)});
  SelectSlot(slot);
  ReleaseSlot(s_.penSlot);
  s_.penSlot = slot;
  s_.pen = pen;
  return old;
}

Brush MetafileDeviceContext::SelectBrush(const Brush& brush)
{
  const Brush old = s_.brush;
  if (brush == old)
    return old;
  const int slot = CreateObject(wmfCreateBrushIndirect, BrushParams(brush));
  SelectSlot(slot);
  // Released only after the new brush is selected, as with the pen.
  ReleaseSlot(s_.brushSlot);
  s_.brushSlot = slot;
  s_.brush = brush;
  return old;
}

LogFont MetafileDeviceContext::SelectFont(const LogFont& font)
{
  const LogFont old = s_.font;
  if (font == old)
    return old;
  uint8_t bytes[kLogFontBytes];
  LogFont recorded = font;
  // The text is GBK: a font of another character set would show other glyphs.
  recorded.lfCharSet = 134;
  WriteLogFont(recorded, bytes);
  // The font travels as raw bytes packed two to a word, low byte first, so that PutWord writes
  // them back in their first order.
  std::vector<int16_t> params(kLogFontBytes / 2);
  for (size_t i = 0; i < params.size(); ++i)
    params[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  const int slot = CreateObject(wmfCreateFontIndirect, params);
  SelectSlot(slot);
  ReleaseSlot(s_.fontSlot);
  s_.fontSlot = slot;
  // The caller's font is kept, not the copy with the changed character set; otherwise the
  // comparison above would miss an equal font and the caller would get back a font it never
  // selected.
  s_.font = font;
  return old;
}

// Records only a change, as the setters below do. This holds only while the starting values in s_
// are those a player starts with, and while RestoreDC brings s_ back in step with the player.
Rop2 MetafileDeviceContext::SetRop2(Rop2 rop)
{
  const Rop2 old = s_.rop2;
  if (rop != old)
    Record(wmfSetRop2, {static_cast<int16_t>(rop)});
  s_.rop2 = rop;
  return old;
}

ColourRef MetafileDeviceContext::SetTextColour(ColourRef c)
{
  const ColourRef old = s_.textColour;
  if (c != old)
    RecordColour(wmfSetTextColor, c);
  s_.textColour = c;
  return old;
}

ColourRef MetafileDeviceContext::SetBkColour(ColourRef c)
{
  const ColourRef old = s_.bkColour;
  if (c != old)
    RecordColour(wmfSetBkColor, c);
  s_.bkColour = c;
  return old;
}

BkMode MetafileDeviceContext::SetBkMode(BkMode mode)
{
  const BkMode old = s_.bkMode;
  if (mode != old)
    Record(wmfSetBkMode, {static_cast<int16_t>(mode)});
  s_.bkMode = mode;
  return old;
}

uint16_t MetafileDeviceContext::SetTextAlign(uint16_t align)
{
  const uint16_t old = s_.textAlign;
  if (align != old)
    Record(wmfSetTextAlign, {static_cast<int16_t>(align)});
  s_.textAlign = align;
  return old;
}

PolyFillMode MetafileDeviceContext::SetPolyFillMode(PolyFillMode mode)
{
  const PolyFillMode old = s_.fillMode;
  if (mode != old)
    Record(wmfSetPolyFillMode, {static_cast<int16_t>(mode)});
  s_.fillMode = mode;
  return old;
}

DevPoint MetafileDeviceContext::SetBrushOrg(DevPoint deviceOrigin)
{
  // Brush origins do not travel in a metafile; only hatches use them.
  const DevPoint old = s_.brushOrg;
  s_.brushOrg = deviceOrigin;
  return old;
}

MapMode MetafileDeviceContext::SetMapMode(MapMode mode)
{
  const MapMode old = s_.mapMode;
  // Only the two modes that LPtoDP and DPtoLP can compute are taken. Any other mode is ignored,
  // and the state keeps the mode the records really have.
  if (mode != old && (mode == MapMode::Text || mode == MapMode::HiEnglish)) {
    Record(wmfSetMapMode, {static_cast<int16_t>(mode)});
    s_.mapMode = mode;
  }
  return old;
}

DevPoint MetafileDeviceContext::SetWindowOrg(DevPoint origin)
{
  const DevPoint old = s_.windowOrg;
  // Clamped before it is compared and stored, so that LPtoDP works with the same origin the player
  // reads from the record.
  origin = {Clamp16(origin.x), Clamp16(origin.y)};
  if (!(origin == old))
    Record(wmfSetWindowOrg, {static_cast<int16_t>(origin.y), static_cast<int16_t>(origin.x)});
  s_.windowOrg = origin;
  return old;
}

void MetafileDeviceContext::SetWindowExt(DevSize extent)
{
  // Recorded on each call and not kept in the state, because neither conversion here uses an
  // extent.
  Record(wmfSetWindowExt, {Clamp16(extent.cy), Clamp16(extent.cx)});
}

DevPoint MetafileDeviceContext::SetViewportOrg(DevPoint deviceOrigin)
{
  const DevPoint old = s_.viewportOrg;
  deviceOrigin = {Clamp16(deviceOrigin.x), Clamp16(deviceOrigin.y)};
  if (!(deviceOrigin == old))
    Record(wmfSetViewportOrg, {static_cast<int16_t>(deviceOrigin.y), static_cast<int16_t>(deviceOrigin.x)});
  s_.viewportOrg = deviceOrigin;
  return old;
}

DevPoint MetafileDeviceContext::LPtoDP(DevPoint p) const
{
  const DevPoint w = s_.windowOrg, v = s_.viewportOrg;
  if (s_.mapMode == MapMode::Text)
    return {p.x - w.x + v.x, p.y - w.y + v.y};
  // HiEnglish counts thousandths of an inch with y growing upwards, hence the minus sign. At 96
  // pixels per inch and with both origins at 0, the point (500, 500) becomes (48, -48).
  return {int(std::lround((double(p.x) - w.x) * device_.logPixelsX / 1000.0)) + v.x,
          int(std::lround(-(double(p.y) - w.y) * device_.logPixelsY / 1000.0)) + v.y};
}

DevPoint MetafileDeviceContext::DPtoLP(DevPoint p) const
{
  const DevPoint w = s_.windowOrg, v = s_.viewportOrg;
  if (s_.mapMode == MapMode::Text)
    return {p.x - v.x + w.x, p.y - v.y + w.y};
  // The inverse of LPtoDP. Both round to whole units, so a logical point sent there and back can
  // shift: at 96 pixels per inch, x = 5 becomes pixel 0 and returns as 0.
  return {int(std::lround((double(p.x) - v.x) * 1000.0 / device_.logPixelsX)) + w.x,
          int(std::lround(-(double(p.y) - v.y) * 1000.0 / device_.logPixelsY)) + w.y};
}

void MetafileDeviceContext::IntersectClipRect(const DevRect& logical)
{
  Record(wmfIntersectClipRect, {Clamp16(logical.bottom), Clamp16(logical.right), Clamp16(logical.top),
                                Clamp16(logical.left)});
  // The clip is kept in device coordinates, so a later change of origin or map mode does not move
  // it. The record above holds the logical rectangle, which the player converts with its own
  // state.
  const DevRect d = LPtoDP(logical);
  s_.clip = s_.clip ? IntersectRects(*s_.clip, d) : d;
}

void MetafileDeviceContext::SelectClipRect(std::optional<DevRect> logical)
{
  // The format can only narrow a clip; a wider one is reached through SaveDC
  // and RestoreDC, which callers use. Removing the clip is recorded as a
  // clip to the whole coordinate range.
  if (!logical) {
    s_.clip.reset();
    return;
  }
  IntersectClipRect(*logical);
}

DevRect MetafileDeviceContext::GetClipBox() const
{
  const DevRect all{-32767, -32767, 32767, 32767};
  // The stored device clip is turned back with the mapping in force now, so the same clip can give
  // other logical numbers after an origin change.
  return DPtoLP(s_.clip ? *s_.clip : LPtoDP(all));
}

int MetafileDeviceContext::SaveDC()
{
  Record(wmfSaveDC, {});
  // The saved copy uses the same objects as the current state, so each gets one more use. Without
  // it, selecting another pen after the save would delete the one RestoreDC has to bring back.
  for (int slot : {s_.penSlot, s_.brushSlot, s_.fontSlot})
    if (slot >= 0)
      ++slotUsers_[static_cast<size_t>(slot)];
  saved_.push_back(s_);
  // Levels count from 1; this number can be given to RestoreDC to return to exactly this state.
  return static_cast<int>(saved_.size());
}

bool MetafileDeviceContext::RestoreDC(int level)
{
  // A negative level counts back from the newest save: with three saved states, -1 means level 3
  // and -3 means level 1.
  if (level < 0)
    level = static_cast<int>(saved_.size()) + 1 + level;
  if (level < 1 || level > static_cast<int>(saved_.size()))
    return false;
  // The record holds the relative form. With three saved states, going back to level 1 takes off
  // three and is recorded as -3. It has to come before the releases below, so that the player has
  // let go of the objects by the time they are deleted.
  const int pops = static_cast<int>(saved_.size()) - level + 1;
  Record(wmfRestoreDC, {static_cast<int16_t>(-pops)});
  // The objects of the current state and of the states popped over are
  // released; the restored state's objects stay selected.
  for (int slot : {s_.penSlot, s_.brushSlot, s_.fontSlot})
    ReleaseSlot(slot);
  while (static_cast<int>(saved_.size()) > level) {
    for (int slot : {saved_.back().penSlot, saved_.back().brushSlot, saved_.back().fontSlot})
      ReleaseSlot(slot);
    saved_.pop_back();
  }
  // The restored state's uses were counted by SaveDC and pass to s_ unchanged, so its slots are
  // neither counted again nor released.
  s_ = saved_.back();
  saved_.pop_back();
  return true;
}

int MetafileDeviceContext::GetDeviceCaps(DeviceCap cap) const
{
  switch (cap) {
    case DeviceCap::HorzRes: return device_.horzRes;
    case DeviceCap::VertRes: return device_.vertRes;
    // With one plane this describes 24-bit colour, the depth in which StretchBitmap stores its
    // pictures.
    case DeviceCap::BitsPixel: return 24;
    case DeviceCap::Planes: return 1;
    case DeviceCap::LogPixelsX: return device_.logPixelsX;
    case DeviceCap::LogPixelsY: return device_.logPixelsY;
  }
  return 0;
}

PaletteHandle MetafileDeviceContext::SelectPalette(PaletteHandle palette, bool)
{
  // Colours are recorded as RGB values; a palette changes nothing in them.
  return palette;
}

DevPoint MetafileDeviceContext::MoveTo(DevPoint p)
{
  const DevPoint old = s_.position;
  // The position is kept unclamped, while the record holds the clamped one.
  s_.position = p;
  Record(wmfMoveTo, {Clamp16(p.y), Clamp16(p.x)});
  return old;
}

void MetafileDeviceContext::LineTo(DevPoint p)
{
  s_.position = p;
  Record(wmfLineTo, {Clamp16(p.y), Clamp16(p.x)});
}

void MetafileDeviceContext::Polyline(const DevPoint* points, int count)
{
  if (count < 2)
    return;
  // The record stores the count in a signed 16-bit word, so points beyond the first 16000 are left
  // out.
  count = std::min(count, 16000);
  std::vector<int16_t> params{static_cast<int16_t>(count)};
  for (int i = 0; i < count; ++i) {
    params.push_back(Clamp16(points[i].x));
    params.push_back(Clamp16(points[i].y));
  }
  Record(wmfPolyline, params);
}

void MetafileDeviceContext::SetPixel(DevPoint p, ColourRef c)
{
  c = RgbOnly(c);
  Record(wmfSetPixel, {Lo(c), Hi(c), Clamp16(p.y), Clamp16(p.x)});
}

void MetafileDeviceContext::Rectangle(const DevRect& r)
{
  Record(wmfRectangle, {Clamp16(r.bottom), Clamp16(r.right), Clamp16(r.top), Clamp16(r.left)});
}

void MetafileDeviceContext::RoundRect(const DevRect& r, int cornerWidth, int cornerHeight)
{
  Record(wmfRoundRect, {Clamp16(cornerHeight), Clamp16(cornerWidth), Clamp16(r.bottom), Clamp16(r.right),
                        Clamp16(r.top), Clamp16(r.left)});
}

// Tells whether a curve can be recorded as it is. Clamping a corner would change the curve's
// shape, so Ellipse, Arc, Pie and Chord return false and record nothing when this fails. The sides
// are tested too: left -30000 and right 30000 each fit, but the width of 60000 does not. The
// 64-bit subtraction keeps extreme corners from overflowing.
bool MetafileDeviceContext::CurveFits(const DevRect& r, DevPoint a, DevPoint b) const
{
  const int64_t w = int64_t(r.right) - r.left;
  const int64_t h = int64_t(r.bottom) - r.top;
  return Fits16(r.left) && Fits16(r.top) && Fits16(r.right) && Fits16(r.bottom) && Fits16(a.x) && Fits16(a.y) &&
         Fits16(b.x) && Fits16(b.y) && std::llabs(w) <= 32767 && std::llabs(h) <= 32767;
}

bool MetafileDeviceContext::Ellipse(const DevRect& r)
{
  if (!CurveFits(r, {}, {}))
    return false;
  Record(wmfEllipse, {Clamp16(r.bottom), Clamp16(r.right), Clamp16(r.top), Clamp16(r.left)});
  return true;
}

// The parameters run backwards from the call: end point, start point, then the rectangle from
// bottom to left. The values have passed CurveFits, so the clamping changes nothing here.
void MetafileDeviceContext::RecordCurve(uint16_t function, const DevRect& r, DevPoint start, DevPoint end)
{
  Record(function, {Clamp16(end.y), Clamp16(end.x), Clamp16(start.y), Clamp16(start.x), Clamp16(r.bottom),
                    Clamp16(r.right), Clamp16(r.top), Clamp16(r.left)});
}

bool MetafileDeviceContext::Arc(const DevRect& r, DevPoint start, DevPoint end)
{
  if (!CurveFits(r, start, end))
    return false;
  RecordCurve(wmfArc, r, start, end);
  return true;
}

bool MetafileDeviceContext::Pie(const DevRect& r, DevPoint start, DevPoint end)
{
  if (!CurveFits(r, start, end))
    return false;
  RecordCurve(wmfPie, r, start, end);
  return true;
}

bool MetafileDeviceContext::Chord(const DevRect& r, DevPoint start, DevPoint end)
{
  if (!CurveFits(r, start, end))
    return false;
  RecordCurve(wmfChord, r, start, end);
  return true;
}

void MetafileDeviceContext::Polygon(const DevPoint* points, int count)
{
  // Two points are enough here, as in Polyline; fewer record nothing.
  if (count < 2)
    return;
  count = std::min(count, 16000);
  std::vector<int16_t> params{static_cast<int16_t>(count)};
  for (int i = 0; i < count; ++i) {
    params.push_back(Clamp16(points[i].x));
    params.push_back(Clamp16(points[i].y));
  }
  Record(wmfPolygon, params);
}

// Paints with a null-pen rectangle and then puts pen, brush and mode back. CopyPen is set so that
// the caller's drawing mode does not mix with the fill. The old pen and brush return as values,
// not slots, so where they differ from the ones used here, selecting them again records new
// objects.
void MetafileDeviceContext::FillRect(const DevRect& r, const Brush& brush)
{
  const Pen pen = SelectPen(Pen::Null());
  const Brush old = SelectBrush(brush);
  const Rop2 rop = SetRop2(Rop2::CopyPen);
  // The null pen leaves out the right and bottom edges, as FillRect does.
  Rectangle({r.left, r.top, r.right + 1, r.bottom + 1});
  SetRop2(rop);
  SelectBrush(old);
  SelectPen(pen);
}

void MetafileDeviceContext::FrameRect(const DevRect& r, const Brush& brush)
{
  if (r.IsEmpty())
    return;
  // Four strips one unit thick inside the rectangle. The corners are painted twice, which does no
  // harm because FillRect paints in CopyPen mode.
  FillRect({r.left, r.top, r.right, r.top + 1}, brush);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

void MetafileDeviceContext::InvertRect(const DevRect& r) { PatBlt(r, kDstInvert); }

bool MetafileDeviceContext::PatBlt(const DevRect& r, Rop3 rop)
{
  // A pattern operation reads no source.
  const uint32_t table = (rop >> 16) & 0xFF;
  // Bit i of the table is the result for one mix of pattern (4), source (2) and destination (1).
  // The source has no effect when each bit without it equals the bit two places higher. A table of
  // 0xF0 passes, with 0x30 on both sides; 0xCC, a plain source copy, gives 0x33 against 0 and is
  // refused.
  if (((table >> 2) & 0x33) != (table & 0x33))
    return false;
  Record(wmfPatBlt, {Lo(rop), Hi(rop), Clamp16(r.Height()), Clamp16(r.Width()), Clamp16(r.top), Clamp16(r.left)});
  return true;
}

bool MetafileDeviceContext::StretchBitmap(const DevRect& dest, const Bitmap& src)
{
  // Position and size are what the record holds, so these four are tested, not the right and
  // bottom edges.
  if (src.IsNull() || !Fits16(dest.left) || !Fits16(dest.top) || !Fits16(dest.Width()) || !Fits16(dest.Height()))
    return false;
  const Bitmap fitted = FitBitmap(src, kLargestRecordedSide);
  const std::vector<uint8_t> dib = EncodeDib24(fitted);
  if (dib.empty())
    return false;
  // The source size is that of the fitted picture, since its pixels are the ones stored; the
  // player stretches them to the destination. Both sizes are written height first, and the source
  // starts at (0, 0).
  std::vector<int16_t> params = {Lo(kSrcCopy), Hi(kSrcCopy), 0,
                                 Clamp16(fitted.Height()), Clamp16(fitted.Width()), 0, 0,
                                 Clamp16(dest.Height()), Clamp16(dest.Width()), Clamp16(dest.top), Clamp16(dest.left)};
  params.reserve(params.size() + dib.size() / 2);
  // The picture follows as words, low byte first, so its bytes come out in their own order.
  for (size_t i = 0; i + 1 < dib.size(); i += 2)
    params.push_back(static_cast<int16_t>(dib[i] | (dib[i + 1] << 8)));
  Record(wmfStretchDib, params);
  return true;
}

// Packs the text two bytes to a word, the first in the low half. An odd length leaves the last
// high byte 0: "ABC" becomes 0x4241 and 0x0043. The byte length is written separately, so a reader
// knows not to show that filler.
std::vector<int16_t> MetafileDeviceContext::TextParams(std::string_view gbk) const
{
  std::vector<int16_t> words((gbk.size() + 1) / 2);
  for (size_t i = 0; i < gbk.size(); ++i) {
    const uint16_t b = static_cast<uint8_t>(gbk[i]);
    words[i / 2] = static_cast<int16_t>(static_cast<uint16_t>(words[i / 2]) | (i % 2 ? b << 8 : b));
  }
  return words;
}

void MetafileDeviceContext::TextOut(DevPoint p, std::string_view gbk)
{
  ExtTextOut(p, 0, nullptr, gbk, nullptr);
}

void MetafileDeviceContext::ExtTextOut(DevPoint p, uint16_t options, const DevRect* rect, std::string_view gbk,
                                       const int* dx)
{
  if (gbk.size() > 8000)
    gbk = gbk.substr(0, 8000);
  // These options announce a rectangle. Left on without one, they would make a reader take the
  // first words of the text for its corners.
  if (!rect)
    options = static_cast<uint16_t>(options & ~(ExtTextOption::kOpaque | ExtTextOption::kClipped));
  // Other programs read the record as GBK (the font's character set 134), so
  // the program's one-byte degree sign is written as GBK's; a two-byte
  // character carries its advance on its first byte.
  std::vector<size_t> byteOf;
  // The written text can be longer than gbk; byteOf gives, for each written byte, the index of the
  // source byte it came from, which leads to the right entry of dx.
  const std::string written = GbkForOtherPrograms(gbk, &byteOf);
  std::vector<int16_t> params{Clamp16(p.y), Clamp16(p.x), static_cast<int16_t>(written.size()),
                              static_cast<int16_t>(options)};
  if (rect)
    params.insert(params.end(), {Clamp16(rect->left), Clamp16(rect->top), Clamp16(rect->right), Clamp16(rect->bottom)});
  const std::vector<int16_t> text = TextParams(written);
  params.insert(params.end(), text.begin(), text.end());
  // One advance is written per written byte. If one source byte with an advance of 8 became two
  // bytes, they get 8 and 0, so the total width stays the same.
  if (dx)
    for (size_t i = 0; i < written.size(); ++i)
      params.push_back(i > 0 && byteOf[i] == byteOf[i - 1] ? int16_t{0} : Clamp16(dx[byteOf[i]]));
  Record(wmfExtTextOut, params);
  // The player moves its position when it plays such text, so the state moves too. The width is
  // that of the caller's text, not of the converted one.
  if (s_.textAlign & TextAlign::kUpdateCp)
    s_.position.x += GetTextExtent(gbk).cx;
}

DevSize MetafileDeviceContext::GetTextExtent(std::string_view gbk) const
{
  return fonts_ ? fonts_->Extent(s_.font, gbk) : DevSize{};
}

TextMetrics MetafileDeviceContext::GetTextMetrics() const
{
  return fonts_ ? fonts_->Metrics(s_.font) : TextMetrics{};
}

bool MetafileDeviceContext::CanCreateFont(const LogFont& font) const { return fonts_ && fonts_->CanCreate(font); }

// Lays the text out with the font engine and records each line that has text through ExtTextOut,
// returning the layout's height. With kCalcRect it only resizes rect and records nothing. Without
// a font engine there is no layout, and the result is 0.
int MetafileDeviceContext::DrawText(std::string_view gbk, DevRect& rect, uint32_t flags)
{
  if (!fonts_)
    return 0;
  const DrawTextLayout layout = LayoutDrawText(*fonts_, s_.font, gbk, rect.Width(), flags);
  if (flags & DrawTextFlag::kCalcRect) {
    rect.right = rect.left + layout.width;
    rect.bottom = rect.top + layout.height;
    return layout.height;
  }
  int top = rect.top;
  // Bottom and centre placement apply to a single line only; other text starts at the top.
  if (flags & DrawTextFlag::kSingleLine) {
    if (flags & DrawTextFlag::kBottom)
      top = rect.bottom - layout.height;
    else if (flags & DrawTextFlag::kVCenter)
      top = rect.top + (rect.Height() - layout.height) / 2;
  }
  // x and top below are the upper left corner of a line, so the caller's alignment is set aside
  // until all lines are written. This also turns off kUpdateCp, so the drawing position stays
  // where it was.
  const uint16_t align = SetTextAlign(TextAlign::kLeft | TextAlign::kTop);
  const bool clip = !(flags & DrawTextFlag::kNoClip);
  for (const DrawTextLine& line : layout.lines) {
    int x = rect.left;
    if (flags & DrawTextFlag::kCenter)
      x = rect.left + (rect.Width() - line.width) / 2;
    else if (flags & DrawTextFlag::kRight)
      x = rect.right - line.width;
    if (!line.text.empty())
      ExtTextOut({x, top}, clip ? ExtTextOption::kClipped : 0, clip ? &rect : nullptr, line.text);
    // An empty line writes no record but still takes its height.
    top += layout.lineHeight;
  }
  SetTextAlign(align);
  return layout.height;
}

std::unique_ptr<DeviceContext> MetafileDeviceContext::CreateCompatibleDC() const
{
  // The new context has records of its own; what is drawn there does not enter this metafile.
  return std::make_unique<MetafileDeviceContext>(fonts_, device_);
}

Bitmap MetafileDeviceContext::CreateCompatibleBitmap(int width, int height) const
{
  // The product is taken in 64 bits so it cannot overflow. The limit is 2^26 pixels: 8192 by 8192
  // is still made, anything larger gives a null bitmap.
  if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 26))
    return Bitmap();
  return Bitmap::Create(width, height);
}

std::vector<uint8_t> MetafileDeviceContext::Close()
{
  if (closed_)
    return {};
  // The end record has to go in before closed_ is set, because Record drops everything afterwards.
  // A second Close returns an empty vector.
  Record(wmfEof, {});
  closed_ = true;
  std::vector<uint8_t> out;
  out.reserve(18 + records_.size());
  // The size counts the 18 header bytes as well, in words. With nothing drawn there is only the
  // end record of 6 bytes, which gives 12.
  const uint32_t words = static_cast<uint32_t>((18 + records_.size()) / 2);
  PutWord(out, 1);      // in memory
  PutWord(out, 9);      // header words
  PutWord(out, 0x0300); // version
  PutDword(out, words);
  PutWord(out, static_cast<uint16_t>(std::min<size_t>(maxObjects_, 0xFFFF)));
  PutDword(out, maxRecordWords_);
  PutWord(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  records_.clear();
  return out;
}

// Builds the 22-byte header that stands before a metafile to give its bounds and scale. With a box
// 1000 wide and 1000 units per inch, the picture is one inch wide.
std::vector<uint8_t> PlaceableMetafileHeader(const DevRect& box, int unitsPerInch)
{
  std::vector<uint8_t> out;
  PutDword(out, 0x9AC6CDD7u);
  PutWord(out, 0);
  PutWord(out, static_cast<uint16_t>(Clamp16(box.left)));
  PutWord(out, static_cast<uint16_t>(Clamp16(box.top)));
  PutWord(out, static_cast<uint16_t>(Clamp16(box.right)));
  PutWord(out, static_cast<uint16_t>(Clamp16(box.bottom)));
  PutWord(out, static_cast<uint16_t>(std::clamp(unitsPerInch, 1, 32767)));
  PutDword(out, 0);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten words written so far, so it must be taken after
  // all of them and before it is appended itself.
  for (size_t i = 0; i < out.size(); i += 2)
    sum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
  PutWord(out, sum);
  return out;
}

} // namespace vistrel
