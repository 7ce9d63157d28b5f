#pragma once
// The records of a Windows metafile as the program writes and reads them.
// Reading takes outside bytes (the clipboard, a ".wmf" file), so it checks
// every size against the data before anything looks at a record: a damaged
// or hostile metafile is refused, never read past its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

// Record functions (the low byte numbers the function, the high byte is the
// parameter count of the fixed-size records).
enum : uint16_t {
  wmfEof = 0x0000,
  wmfSaveDC = 0x001E,
  wmfSetBkMode = 0x0102,
  wmfSetMapMode = 0x0103,
  wmfSetRop2 = 0x0104,
  wmfSetPolyFillMode = 0x0106,
  wmfRestoreDC = 0x0127,
  wmfSelectObject = 0x012D,
  wmfSetTextAlign = 0x012E,
  wmfDeleteObject = 0x01F0,
  wmfSetBkColor = 0x0201,
  wmfSetTextColor = 0x0209,
  wmfSetWindowOrg = 0x020B,
  wmfSetWindowExt = 0x020C,
  wmfSetViewportOrg = 0x020D,
  wmfSetViewportExt = 0x020E,
  wmfLineTo = 0x0213,
  wmfMoveTo = 0x0214,
  wmfCreatePenIndirect = 0x02FA,
  wmfCreateFontIndirect = 0x02FB,
  wmfCreateBrushIndirect = 0x02FC,
  wmfPolygon = 0x0324,
  wmfPolyline = 0x0325,
  wmfIntersectClipRect = 0x0416,
  wmfEllipse = 0x0418,
  wmfRectangle = 0x041B,
  wmfSetPixel = 0x041F,
  wmfTextOut = 0x0521,
  wmfRoundRect = 0x061C,
  wmfPatBlt = 0x061D,
  wmfArc = 0x0817,
  wmfPie = 0x081A,
  wmfChord = 0x0830,
  wmfExtTextOut = 0x0A32,
  wmfDibStretchBlt = 0x0B41,
  wmfStretchDib = 0x0F43,
};

struct MetafileRecord {
  uint16_t function = 0;
  std::vector<int16_t> params; // the record's words after its function
};

struct ParsedMetafile {
  bool placeable = false;
  DevRect box;           // placeable only: the picture in logical units
  int unitsPerInch = 0;  // placeable only
  uint16_t objectCount = 0;
  std::vector<MetafileRecord> records; // up to the end record, which is left out
};

// Limits of what is read: larger metafiles are refused.
constexpr size_t kMaxMetafileBytes = size_t(64) << 20;
constexpr size_t kMaxMetafileRecords = 2000000;

// A metafile, with or without the placeable header; nullopt and a reason
// when the bytes are not one.
std::optional<ParsedMetafile> ParseMetafile(const uint8_t* data, size_t size, std::string* error = nullptr);

// The logical rectangle the records of a metafile without a placeable header
// cover: its window origin and extent when it sets them, else nullopt.
std::optional<DevRect> MetafileWindow(const ParsedMetafile& m);

} // namespace vistrel
