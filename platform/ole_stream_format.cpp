/*
 * Converts an OLE object between its byte stream and OleStreamObject, and packs or unpacks the
 * pictures its presentation carries. ParseOleStream runs one Reader front to back; each read moves
 * a shared cursor, so reads must follow the stream's field order, and BuildOleStream appends the
 * fields in that same order through the Put helpers. The type and the presentation format decide
 * which fields come next. Metafile pictures pass through WithWindow on the way out, and
 * PresentationMetafile needs a window on the way in.
 */
#include "platform/ole_stream_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dib.h"

namespace vistrel {

namespace {

// Written before the object and again before its presentation; the parser reads both places
// without comparing them.
constexpr uint32_t kStreamVersion = 0x00000501;
constexpr size_t kMetafilePictFields = 8;   // mapping mode, x and y extent, handle

// A cursor over bytes it does not own, which must outlive it. It keeps at_ <= size_, so size_ -
// at_ cannot wrap. After a failed String or Bytes the length may already be consumed, so callers
// give up instead of retrying.
class Reader {
public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U32(uint32_t& v)
  {
    // Comparing what is left, not at_ + 4, keeps the test free of overflow.
    if (size_ - at_ < 4)
      return false;
    v = uint32_t(data_[at_]) | (uint32_t(data_[at_ + 1]) << 8) | (uint32_t(data_[at_ + 2]) << 16) |
        (uint32_t(data_[at_ + 3]) << 24);
    at_ += 4;
    return true;
  }
  bool I32(int32_t& v)
  {
    uint32_t u = 0;
    if (!U32(u))
      return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool String(std::string& s)
  {
    uint32_t n = 0;
    // U32 runs first, so at_ is already past the length word and size_ - at_ counts the bytes
    // after it.
    if (!U32(n) || n > kMaxOleStringBytes || n > size_ - at_)
      return false;
    const char* p = reinterpret_cast<const char*>(data_ + at_);
    // Stops at the first zero, yet the cursor moves by all n bytes: length 4 with "DIB" and a zero
    // gives three characters. A string without a terminator is accepted too.
    s.assign(p, strnlen(p, n));
    at_ += n;
    return true;
  }
  bool Bytes(std::vector<uint8_t>& v)
  {
    uint32_t n = 0;
    if (!U32(n) || n > kMaxOleDataBytes || n > size_ - at_)
      return false;
    v.assign(data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
  }
  size_t At() const { return at_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& s)
{
  // Empty is a bare length 0, not length 1 with a zero; "DIB" is written as length 4 and four
  // bytes.
  if (s.empty()) {
    PutU32(out, 0);
    return;
  }
  PutU32(out, static_cast<uint32_t>(s.size() + 1));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& v)
{
  PutU32(out, static_cast<uint32_t>(v.size()));
  out.insert(out.end(), v.begin(), v.end());
}

// The body of a presentation after its class name.
bool ReadPresentationBody(Reader& r, OlePresentation& p)
{
  // p.format must be set before the call, since it decides whether a clipboard format number is
  // read.
  if (!r.I32(p.width) || !r.I32(p.height))
    return false;
  if (p.format == opfGeneric && !r.U32(p.clipboardFormat))
    return false;
  return r.Bytes(p.data);
}

void PutPresentationBody(std::vector<uint8_t>& out, const OlePresentation& p)
{
  // The cast keeps the bits, so a negative metafile height survives: -100 goes out as 0xFFFFFF9C
  // and I32 reads -100 back.
  PutU32(out, static_cast<uint32_t>(p.width));
  PutU32(out, static_cast<uint32_t>(p.height));
  if (p.format == opfGeneric)
    PutU32(out, p.clipboardFormat);
  PutBytes(out, p.data);
}

// Ignores case, so "MetaFilePict" matches. The lengths are compared first, which keeps a[i] in
// range; the unsigned char casts are needed because toupper is undefined for negative values.
bool SameName(const std::string& a, const char* b)
{
  const size_t n = std::strlen(b);
  if (a.size() != n)
    return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Low byte first; the caller makes sure that at + 1 is inside v.
uint16_t Word(const std::vector<uint8_t>& v, size_t at) { return static_cast<uint16_t>(v[at] | (v[at + 1] << 8)); }

void PutWordAt(std::vector<uint8_t>& v, size_t at, uint16_t w)
{
  v[at] = static_cast<uint8_t>(w);
  v[at + 1] = static_cast<uint8_t>(w >> 8);
}

// A metafile that sets no window of its own gets one after its header, so
// that whoever plays it knows what it covers.
std::vector<uint8_t> WithWindow(const std::vector<uint8_t>& metafile, DevRect window)
{
  const std::optional<ParsedMetafile> parsed = ParseMetafile(metafile.data(), metafile.size());
  // The metafile goes back unchanged when it does not parse, has a window already or is shorter
  // than the 18 bytes of a standard header.
  if (!parsed || MetafileWindow(*parsed) || metafile.size() < 18)
    return metafile;
  std::vector<uint8_t> out(metafile.begin(), metafile.begin() + 18);
  auto record = [&out](uint16_t function, int16_t a, int16_t b) {
    // The record size counts 16-bit words: two for the size itself, one for the function, two for
    // the parameters.
    PutU32(out, 5);
    out.push_back(static_cast<uint8_t>(function));
    out.push_back(static_cast<uint8_t>(function >> 8));
    for (int16_t w : {a, b}) {
      out.push_back(static_cast<uint8_t>(w));
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
  };
  // Metafile records hold their parameters in reverse, so y comes before x and height before
  // width.
  record(wmfSetWindowOrg, static_cast<int16_t>(window.top), static_cast<int16_t>(window.left));
  record(wmfSetWindowExt, static_cast<int16_t>(window.Height()), static_cast<int16_t>(window.Width()));
  out.insert(out.end(), metafile.begin() + 18, metafile.end());
  // The header holds the file size in words at offset 6. The two records add 20 bytes, so a file
  // of 100 words becomes 120 - 10 = 110.
  const uint32_t words = static_cast<uint32_t>(out.size() / 2);
  PutWordAt(out, 6, static_cast<uint16_t>(words));
  PutWordAt(out, 8, static_cast<uint16_t>(words >> 16));
  // The header's largest record size, in words, must cover the new records: 3 is raised to 5,
  // while 20 stays.
  const uint32_t largest = uint32_t(Word(out, 12)) | (uint32_t(Word(out, 14)) << 16);
  if (largest < 5) {
    PutWordAt(out, 12, 5);
    PutWordAt(out, 14, 0);
  }
  return out;
}

} // namespace

// Bytes after the object are left alone, and used is written only on success.
std::optional<OleStreamObject> ParseOleStream(const uint8_t* data, size_t size, size_t* used)
{
  if (!data)
    return std::nullopt;
  Reader r(data, size);
  OleStreamObject o;
  uint32_t version = 0, format = 0;
  if (!r.U32(version) || !r.U32(format) || !r.String(o.className) || o.className.empty())
    return std::nullopt;
  o.type = static_cast<int32_t>(format);
  switch (format) {
  case otStatic:
    o.presentation.format = opfStandard;
    // A static object has one class name, which serves as both the object's and the picture's.
    o.presentation.className = o.className;
    if (!ReadPresentationBody(r, o.presentation))
      return std::nullopt;
    break;
  case otEmbedded:
  case otLink: {
    if (!r.String(o.topic) || !r.String(o.item))
      return std::nullopt;
    if (format == otEmbedded) {
      if (!r.Bytes(o.native))
        return std::nullopt;
    } else if (!r.String(o.networkName) || !r.U32(o.reserved) || !r.U32(o.updateOption)) {
      return std::nullopt;
    }
    uint32_t pv = 0, pf = 0;
    if (!r.U32(pv) || !r.U32(pf))
      return std::nullopt;
    o.presentation.format = static_cast<int32_t>(pf);
    // Nothing follows an absent presentation, so the cursor already stands at the object's end.
    if (pf == opfNone)
      break;
    // The layout after an unknown format is not known, so its length could not be told either.
    if (pf != opfStandard && pf != opfGeneric)
      return std::nullopt;
    if (!r.String(o.presentation.className) || !ReadPresentationBody(r, o.presentation))
      return std::nullopt;
    break;
  }
  default:
    return std::nullopt;
  }
  if (used)
    *used = r.At();
  return o;
}

std::vector<uint8_t> BuildOleStream(const OleStreamObject& o)
{
  std::vector<uint8_t> out;
  PutU32(out, kStreamVersion);
  PutU32(out, static_cast<uint32_t>(o.type));
  if (o.type == otStatic) {
    PutString(out, o.presentation.className);
    PutPresentationBody(out, o.presentation);
    return out;
  }
  PutString(out, o.className);
  PutString(out, o.topic);
  PutString(out, o.item);
  if (o.type == otEmbedded) {
    PutBytes(out, o.native);
  } else {
    PutString(out, o.networkName);
    PutU32(out, o.reserved);
    PutU32(out, o.updateOption);
  }
  PutU32(out, kStreamVersion);
  const OlePresentation& p = o.presentation;
  // A picture without a class name is written as none, and its size and data are left out.
  if (p.format == opfNone || p.className.empty()) {
    PutU32(out, opfNone);
    return out;
  }
  PutU32(out, static_cast<uint32_t>(p.format));
  PutString(out, p.className);
  PutPresentationBody(out, p);
  return out;
}

std::optional<ParsedMetafile> PresentationMetafile(const OlePresentation& p, DevRect* window)
{
  if (p.format != opfStandard || !SameName(p.className, "METAFILEPICT"))
    return std::nullopt;
  // The metafile follows the picture fields; some writers leave them out.
  for (size_t skip : {kMetafilePictFields, size_t(0)}) {
    // With nothing after the skipped bytes there is no metafile to try; empty data fails both
    // rounds and ends in nullopt.
    if (p.data.size() <= skip)
      continue;
    std::optional<ParsedMetafile> m = ParseMetafile(p.data.data() + skip, p.data.size() - skip);
    if (!m)
      continue;
    // A placeable header's box wins over the window records. With neither, the picture has no
    // extent to scale by and is refused.
    const std::optional<DevRect> w = m->placeable ? std::optional<DevRect>(m->box) : MetafileWindow(*m);
    if (!w)
      return std::nullopt;
    if (window)
      *window = *w;
    return m;
  }
  return std::nullopt;
}

Bitmap PresentationBitmap(const OlePresentation& p)
{
  if (p.format != opfStandard)
    return Bitmap();
  if (SameName(p.className, "DIB"))
    return DecodeDib(p.data.data(), p.data.size());
  if (SameName(p.className, "BITMAP"))
    return DecodeDeviceBitmap(p.data.data(), p.data.size());
  return Bitmap();
}

OlePresentation MetafilePresentation(const std::vector<uint8_t>& metafile, DevRect window, int32_t width,
                                     int32_t height)
{
  OlePresentation p;
  p.format = opfStandard;
  p.className = "METAFILEPICT";
  p.width = width;
  // Callers pass a positive height: 2000 is stored as -2000 here, while the picture fields below
  // keep it positive.
  p.height = -height;
  const std::vector<uint8_t> body = WithWindow(metafile, window);
  p.data.reserve(kMetafilePictFields + body.size());
  // Mapping mode, extents and a zero handle. The extents are 16-bit, so a width of 40000 is held
  // at 32767 here while p.width keeps the full value.
  const int16_t fields[4] = {8, static_cast<int16_t>(std::clamp(width, 0, 32767)),
                             static_cast<int16_t>(std::clamp(height, 0, 32767)), 0};
  for (int16_t f : fields) {
    p.data.push_back(static_cast<uint8_t>(f));
    p.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(f) >> 8));
  }
  p.data.insert(p.data.end(), body.begin(), body.end());
  return p;
}

OlePresentation BitmapPresentation(const Bitmap& bitmap, int32_t width, int32_t height)
{
  OlePresentation p;
  p.format = opfStandard;
  p.className = "DIB";
  p.width = width;
  p.height = height;
  p.data = EncodeDib24(bitmap);
  return p;
}

} // namespace vistrel
