/*
 * Turns the raw bytes of a metafile into a list of records and finds the logical rectangle they
 * draw in. ParseMetafile walks the bytes once, from the optional placeable header through the
 * standard header to the end record, and gives up with a reason at the first inconsistency.
 * MetafileWindow then works on the parsed records alone.
 */
#include "platform/metafile_records.h"

namespace vistrel {

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return Word(p) | (uint32_t(Word(p + 2)) << 16); }

std::nullopt_t Fail(std::string* error, const char* why)
{
  if (error)
    *error = why;
  return std::nullopt;
}

} // namespace

std::optional<ParsedMetafile> ParseMetafile(const uint8_t* data, size_t size, std::string* error)
{
  ParsedMetafile m;
  if (!data || size > kMaxMetafileBytes)
    return Fail(error, "too large");
  size_t at = 0;
  // The checksum is the XOR of the first ten words, stored in the eleventh.
  if (size >= 22 && Dword(data) == 0x9AC6CDD7u) {
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
      sum ^= Word(data + i);
    if (sum != Word(data + 20))
      return Fail(error, "placeable header checksum");
    m.placeable = true;
    m.box = {int16_t(Word(data + 6)), int16_t(Word(data + 8)), int16_t(Word(data + 10)), int16_t(Word(data + 12))};
    m.unitsPerInch = Word(data + 14);
    if (m.unitsPerInch == 0 || m.box.IsEmpty())
      return Fail(error, "placeable header box");
    at = 22;
  }
  if (size - at < 18)
    return Fail(error, "short header");
  const uint8_t* h = data + at;
  const uint16_t type = Word(h);
  const uint16_t headerWords = Word(h + 2);
  const uint16_t version = Word(h + 4);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
    return Fail(error, "not a metafile header");
  m.objectCount = Word(h + 10);
  at += 18;
  bool ended = false;
  while (at < size) {
    if (size - at < 6)
      return Fail(error, "truncated record");
    const uint32_t words = Dword(data + at);
    const uint16_t function = Word(data + at + 4);
    // A record's size counts 16-bit words, its own two and the function included, so less than 3
    // would wrap the parameter count below. Halving the remaining bytes avoids the overflow that
    // doubling words could cause.
    if (words < 3 || words > (size - at) / 2)
      return Fail(error, "record size");
    if (function == wmfEof) {
      ended = true;
      break;
    }
    if (m.records.size() >= kMaxMetafileRecords)
      return Fail(error, "too many records");
    MetafileRecord r;
    r.function = function;
    r.params.resize(words - 3);
    for (size_t i = 0; i < r.params.size(); ++i)
      r.params[i] = static_cast<int16_t>(Word(data + at + 6 + 2 * i));
    m.records.push_back(std::move(r));
    at += size_t(words) * 2;
  }
  if (!ended)
    return Fail(error, "no end record");
  return m;
}

std::optional<DevRect> MetafileWindow(const ParsedMetafile& m)
{
  std::optional<DevPoint> origin;
  std::optional<DevSize> extent;
  for (const MetafileRecord& r : m.records) {
    if (r.params.size() < 2)
      continue;
    // Parameters are stored last first, so y stands before x. The first origin and the first
    // extent win.
    if (r.function == wmfSetWindowOrg && !origin)
      origin = DevPoint{r.params[1], r.params[0]};
    else if (r.function == wmfSetWindowExt && !extent)
      extent = DevSize{r.params[1], r.params[0]};
  }
  // A negative extent passes, so the rectangle may have its right or bottom below its left or top.
  if (!extent || extent->cx == 0 || extent->cy == 0)
    return std::nullopt;
  const DevPoint o = origin.value_or(DevPoint{});
  return DevRect{o.x, o.y, o.x + extent->cx, o.y + extent->cy};
}

} // namespace vistrel
