/*
 * Manages the pictures and files a document embeds or links: it makes objects from files, the
 * clipboard or streams, draws and saves them, and brings edits made in other programs back in. An
 * object's parts are its working form and its stream the saved form, rebuilt from the parts on
 * demand after a change. Registered objects stand in one shared list, against which callers'
 * pointers are checked before use, and decoded pixels count against a budget per document.
 * OlePollObjects has to be called regularly, since that is where new objects are announced and
 * changed copies and links noticed. Nothing is locked, so calls must not overlap on several
 * threads.
 */
#include "platform/ole_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/file_opener.h"
#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/text_encoding.h"

namespace vistrel {

// Either service may be unset: DecodeImage then reads BMP files only, and RenderMetafile returns a
// null bitmap, so that a drawing which depends on it fails with oleErrorFormat.
VISTREL_SERVICE_TABLE(OlePictureServices, GetOlePictureServices)

struct OleClientDoc {
  std::string className;
  std::string name;
};

// Once registered, an object is deleted only by Free, which also removes its copy on disk. When
// understood is false, the stream holds bytes that did not parse; they are kept and saved again
// unchanged.
struct OleObject {
  uint64_t serial = 0;           // tells a live object from a new one at the same address
  OleClient* client = nullptr;
  OleClientDoc* doc = nullptr;
  std::string name;
  bool understood = false;       // parts tell what the object is
  OleStreamObject parts;
  std::vector<uint8_t> stream;   // the object's stream as it stands, unless rebuild is set
  bool rebuild = false;          // parts changed since stream was made
  // bounds has a meaning only when this is set; otherwise OleQueryBounds derives the size from the
  // presentation.
  bool boundsSet = false;
  OleBounds bounds;
  // What the object is drawn from, and the last drawing at a size.
  Bitmap source;
  // Can be true with a null source: the object was examined and has no bitmap.
  bool sourceDecoded = false;
  int sourceSide = 0;            // the longest side asked of the decoder
  bool sourceReduced = false;    // made smaller than the image to fit it
  Bitmap drawn;
  // A link: the source as last read.
  std::optional<FileStamp> sourceStamp;
  // An embedded document out with another program.
  std::string copyFolder;
  // Not empty exactly while a copy is out, which is what makes OlePollObjects look at it.
  std::string copyPath;
  std::optional<FileStamp> copyStamp;
  // The object's data is new: its client hears of it at the next poll.
  bool announce = false;
};

namespace {

constexpr int32_t kClientVersion = 1;
// The size a new object takes, at most, on a side (pixels at 96 per inch).
constexpr int kLargestNaturalSide = 480;
// Bitmap presentations kept beside an image's own data, and static pictures.
constexpr int kLinkedPictureSide = 512;
// Also the largest side SourceBitmap asks the decoder for: 2048 * 2048 pixels at 4 bytes each are
// 16 MiB.
constexpr int kStaticPictureSide = 2048;
// Drawings larger than this are not kept between draws.
constexpr int64_t kLargestKeptDrawing = int64_t(2048) * 2048;
constexpr int kIconWidth = 96;
constexpr int kIconHeight = 72;
// Counted in GBK bytes, with the three dots of a shortened name included.
constexpr size_t kIconNameBytes = 16;

std::vector<OleObject*>& Live()
{
  static std::vector<OleObject*> objects;
  return objects;
}

// Compares addresses without following the pointer, so a stale or null one may be passed. A new
// object at an old address passes too, which is why OlePollObjects compares serials as well.
bool IsLive(const OleObject* o) { return std::find(Live().begin(), Live().end(), o) != Live().end(); }

bool Ours(const std::string& className) { return className == kImageClass || className == kFileClass; }

// A null protocol matches nothing, so callers refuse it like an unknown one.
bool SameProtocol(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// HIMETRIC has 2540 units to the inch and a pixel is 1/96 inch; adding 48, half the divisor,
// rounds to the nearest unit. 100 pixels are 2645.83 units and give 2646.
int32_t ToHimetric(int pixels) { return static_cast<int32_t>((int64_t(pixels) * 2540 + 48) / 96); }

// A picture's size on arrival: its own pixels, made smaller to fit.
void NaturalSize(int w, int h, int32_t& width, int32_t& height)
{
  // The longer side becomes 480 and the other follows in proportion: 1920 x 1080 turns into 480 x
  // 270, then 12700 x 7144 units. The lower limit of 1 keeps a very thin picture from losing a
  // side.
  if (w > kLargestNaturalSide || h > kLargestNaturalSide) {
    if (w >= h) {
      h = std::max(1, static_cast<int>(int64_t(h) * kLargestNaturalSide / w));
      w = kLargestNaturalSide;
    } else {
      w = std::max(1, static_cast<int>(int64_t(w) * kLargestNaturalSide / h));
      h = kLargestNaturalSide;
    }
  }
  width = ToHimetric(w);
  height = ToHimetric(h);
}

Bitmap DecodeImage(const std::vector<uint8_t>& bytes, int longestSide = kStaticPictureSide)
{
  if (bytes.empty())
    return Bitmap();
  if (auto& f = GetOlePictureServices().decodeImage)
    return f(bytes.data(), bytes.size(), longestSide);
  return FitBitmap(DecodeBmpFile(bytes.data(), bytes.size()), longestSide);
}

int64_t BitmapBytes(const Bitmap& b) { return b.IsNull() ? 0 : int64_t(b.Width()) * b.Height() * 4; }

Bitmap RenderMetafile(const ParsedMetafile& m, const DevRect& window, int w, int h)
{
  if (auto& f = GetOlePictureServices().renderMetafile)
    return f(m, window, w, h);
  return Bitmap();
}

// The data of the two classes served here: the file's name, then its bytes.
std::vector<uint8_t> PackageData(const std::string& name, const std::vector<uint8_t>& bytes)
{
  // Both lengths are 32-bit, low byte first. A name of 5 bytes and a file of 3 make 4 + 5 + 4 + 3
  // = 16 bytes.
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  put(static_cast<uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

bool ReadPackage(const std::vector<uint8_t>& native, std::string& name, std::vector<uint8_t>& bytes)
{
  auto get = [&native](size_t at) {
    return uint32_t(native[at]) | (uint32_t(native[at + 1]) << 8) | (uint32_t(native[at + 2]) << 16) |
           (uint32_t(native[at + 3]) << 24);
  };
  // get does not check its index, so the order of tests matters: 8 bytes ensure the first length
  // can be read, and n within the rest ensures the second can. The file's length must then match
  // exactly, so trailing bytes refuse the package. name and bytes stay untouched on failure.
  if (native.size() < 8)
    return false;
  const uint32_t n = get(0);
  if (n > kMaxOleStringBytes || n > native.size() - 8)
    return false;
  const uint32_t size = get(4 + n);
  if (size != native.size() - 8 - n)
    return false;
  name.assign(reinterpret_cast<const char*>(native.data()) + 4, n);
  bytes.assign(native.begin() + 8 + n, native.end());
  return true;
}

// The icon of a document with its name under it, as a metafile.
OlePresentation IconPresentation(const std::string& fileName)
{
  // Calls are recorded in the order made and later shapes cover earlier ones, so the page has to
  // come before the coloured tag and the tag before its letters.
  MetafileDeviceContext dc(std::make_shared<FixedTextMetrics>());
  dc.SetWindowExt({kIconWidth, kIconHeight});
  dc.FillRect({0, 0, kIconWidth, kIconHeight}, Brush::WhiteBrush());
  const DevPoint page[] = {{34, 4}, {56, 4}, {64, 12}, {64, 46}, {34, 46}};
  dc.SelectPen(Pen::Solid(Rgb(64, 64, 64)));
  dc.SelectBrush(Brush::WhiteBrush());
  dc.Polygon(page, 5);
  const DevPoint fold[] = {{56, 4}, {56, 12}, {64, 12}};
  dc.Polyline(fold, 3);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextAlign(TextAlign::kCenter | TextAlign::kTop);
  std::string ext = FileExtension(fileName);
  std::string tag;
  // Skips the extension's first character and keeps up to four printable ASCII characters in
  // capitals: ".html" gives "HTML". Without one the page stays blank.
  for (size_t i = 1; i < ext.size() && tag.size() < 4; ++i)
    if (ext[i] > ' ' && ext[i] < 0x7F)
      tag.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i]))));
  if (!tag.empty()) {
    dc.FillRect({36, 24, 62, 36}, Brush::Solid(Rgb(40, 90, 170)));
    LogFont small;
    small.lfHeight = -9;
    small.lfWeight = 700;
    dc.SelectFont(small);
    dc.SetTextColour(kWhite);
    dc.TextOut({49, 25}, tag);
  }
  std::string label = Utf8ToGbk(fileName);
  // Only whole characters are kept, as half of a two-byte one would garble the label. They may
  // take 13 bytes, leaving 3 for the dots: of seven two-byte characters, six fit, and the label is
  // 15 bytes long.
  if (label.size() > kIconNameBytes) {
    size_t cut = 0;
    while (cut < label.size()) {
      const size_t n = GbkCharLength(label, cut);
      if (cut + n > kIconNameBytes - 3)
        break;
      cut += n;
    }
    label = label.substr(0, cut) + "...";
  }
  LogFont font;
  font.lfHeight = -11;
  dc.SelectFont(font);
  dc.SetTextColour(kBlack);
  dc.TextOut({kIconWidth / 2, 52}, label);
  return MetafilePresentation(dc.Close(), {0, 0, kIconWidth, kIconHeight}, ToHimetric(kIconWidth),
                              ToHimetric(kIconHeight));
}

OlePresentation PicturePresentation(const Bitmap& image, int side)
{
  // The size comes from the image before it is reduced, so side changes how many pixels are kept
  // but not how large the picture appears.
  int32_t w = 0, h = 0;
  NaturalSize(image.Width(), image.Height(), w, h);
  return BitmapPresentation(FitBitmap(image, side), w, h);
}

// The parts of an object of the two classes from a file's name and bytes.
OleStatus FileParts(const char* className, const std::string& name, const std::vector<uint8_t>& bytes,
                    OleStreamObject& parts, Bitmap& image)
{
  // Decoding comes first because its result picks the class when the caller names none: what
  // decodes becomes kImageClass, anything else kFileClass. A caller who asks for kImageClass gets
  // an error if the file does not decode.
  image = DecodeImage(bytes);
  std::string cls = className && *className ? className : "";
  if (cls.empty())
    cls = image.IsNull() ? kFileClass : kImageClass;
  if (cls == kImageClass && image.IsNull())
    return oleErrorFormat;
  if (!Ours(cls))
    return oleErrorRegistration;
  parts.className = cls;
  parts.presentation = cls == kImageClass ? PicturePresentation(image, kLinkedPictureSide) : IconPresentation(name);
  // A file object shows its icon. Pixels left here would become its source and be drawn in the
  // icon's place.
  if (cls != kImageClass)
    image = Bitmap();
  return oleOk;
}

OleStatus ReadDocument(const std::string& path, std::vector<uint8_t>& bytes)
{
  switch (ReadWholeFile(path, kMaxOleDocumentBytes, bytes)) {
  case FileReadResult::ok: return oleOk;
  case FileReadResult::tooLarge: return oleErrorTooLarge;
  default: return oleErrorOpen;
  }
}

// An object is filled before it is registered, so that running out of
// memory on the way leaves neither a leak nor a half-made live object.
std::unique_ptr<OleObject> NewObject(OleClient* client, OleClientDoc* doc, const char* name)
{
  // Serials count up and are not reused, unlike addresses, which the allocator may hand out again.
  static uint64_t serials = 0;
  auto o = std::make_unique<OleObject>();
  o->serial = ++serials;
  o->client = client;
  o->doc = doc;
  o->name = name ? name : "";
  return o;
}

OleObject* Register(std::unique_ptr<OleObject> o)
{
  // The pointer is released only after the list has taken it; if push_back throws, the unique_ptr
  // still deletes the object.
  Live().push_back(o.get());
  return o.release();
}

// Marks the stream and the kept drawing as out of date. The source bitmap is left alone, so a
// caller whose pixels changed must replace or clear it as well.
void Changed(OleObject* o)
{
  o->rebuild = true;
  o->drawn = Bitmap();
}

// Several changes in a row cost one rebuild. The reference points into the object and is good
// until the next rebuild or until the object is freed.
const std::vector<uint8_t>& StreamOf(OleObject* o)
{
  if (o->rebuild) {
    o->stream = BuildOleStream(o->parts);
    o->rebuild = false;
  }
  return o->stream;
}

// The client may delete the object during the call, so nothing may touch o afterwards without
// checking again that it is live. The callers here make this their last use of it.
void Notify(OleObject* o, OleNotification n)
{
  if (o->client && o->client->vtbl && o->client->vtbl->CallBack)
    o->client->vtbl->CallBack(o->client, n, o);
}

// A size the user set keeps its width when the picture's shape changes.
void KeepWidthForNewShape(OleObject* o)
{
  // Heights run downwards as negative values. Bounds of 0, 0, 2000, -1000 and a new picture of
  // 1000 x 1500 give a bottom of 0 - 2000 * 1500 / 1000 = -3000.
  const OlePresentation& p = o->parts.presentation;
  const int32_t w = std::abs(p.width), h = std::abs(p.height);
  if (!o->boundsSet || w <= 0 || h <= 0)
    return;
  const int32_t width = o->bounds.right - o->bounds.left;
  o->bounds.bottom = o->bounds.top - static_cast<int32_t>(int64_t(width) * h / w);
}

// A drawing that is the source bitmap itself is counted once.
int64_t HeldBytes(const OleObject* o)
{
  return BitmapBytes(o->source) + (o->drawn.SameAs(o->source) ? 0 : BitmapBytes(o->drawn));
}

// Whether the object's document may hold bytes more than it does (fewer when negative).
bool WithinBudget(const OleObject* o, int64_t more)
{
  // The total already includes what o holds, so callers pass the difference: replacing a drawing
  // of 100 x 100 pixels by one of 200 x 100 asks for 80000 - 40000 = 40000 bytes. A change that
  // needs no more memory is allowed even when the document is over its budget.
  return more <= 0 || OleDecodedBytes(o->doc) + more <= kOlePictureBudgetBytes;
}

// A null image leaves sourceDecoded false, so the next SourceBitmap call looks for pixels itself.
void SetSource(OleObject* o, const Bitmap& image, int side)
{
  o->source = image;
  o->sourceDecoded = !image.IsNull();
  o->sourceSide = side;
  // An image that reaches the side asked for may have been reduced to it. One of exactly 300
  // pixels asked for at 300 counts as reduced too; a later request for 600 decodes it again, gets
  // 300, and clears the flag.
  o->sourceReduced = !image.IsNull() && std::max(image.Width(), image.Height()) >= side;
}

// The pixels the object is drawn from, when it is a bitmap, with neither
// side above longestSide unless the image is smaller; decoded again when a
// larger drawing asks for more of an image made smaller before.
const Bitmap& SourceBitmap(OleObject* o, int longestSide = kStaticPictureSide)
{
  const int side = std::clamp(longestSide, 1, kStaticPictureSide);
  // A source reduced to 400 serves a drawing of 300 as it is, while one of 900 goes on to decode
  // again.
  if (o->sourceDecoded && !(o->sourceReduced && side > o->sourceSide))
    return o->source;
  std::string name;
  std::vector<uint8_t> bytes;
  // Only an embedded image carries its own bytes. Its shape is unknown before decoding, so the
  // budget is asked for a full square: a side of 400 needs room for 640000 bytes, even if the
  // image turns out to be 400 x 100.
  if (o->understood && o->parts.className == kImageClass && o->parts.type == otEmbedded &&
      ReadPackage(o->parts.native, name, bytes)) {
    // Beyond the budget the picture waits, drawn as a placeholder.
    if (!WithinBudget(o, int64_t(side) * side * 4 - BitmapBytes(o->source)))
      return o->source;
    if (Bitmap image = DecodeImage(bytes, side); !image.IsNull()) {
      SetSource(o, image, side);
      return o->source;
    }
  }
  // Reached when there are no bytes of the object's own or they do not decode. A smaller source
  // from an earlier call is kept rather than replaced by the presentation.
  if (o->source.IsNull() && o->understood) {
    Bitmap shown = PresentationBitmap(o->parts.presentation);
    if (WithinBudget(o, BitmapBytes(shown)))
      SetSource(o, shown, kStaticPictureSide);
  }
  // A null result is remembered too; otherwise an object shown by a metafile would be searched for
  // a bitmap at each draw.
  o->sourceDecoded = true;
  o->sourceReduced = false;
  return o->source;
}

// Does no harm when no copy is out, so callers need not ask first.
void RemoveCopy(OleObject* o)
{
  if (!o->copyFolder.empty())
    RemovePrivateSubfolder(o->copyFolder);
  o->copyFolder.clear();
  o->copyPath.clear();
  o->copyStamp.reset();
}

// The object leaves the list before it is deleted, so the list holds no dangling pointer.
void Free(OleObject* o)
{
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), o), live.end());
  RemoveCopy(o);
  delete o;
}

// The new object gets its own serial and no copy on disk: the copy stays with the original, since
// two owners would both take its edits and both remove its folder. The kept drawing and a pending
// announcement are not carried over either.
OleObject* Copy(const OleObject* from, OleClient* client, OleClientDoc* doc, const char* name)
{
  std::unique_ptr<OleObject> o = NewObject(client, doc, name);
  o->understood = from->understood;
  o->parts = from->parts;
  o->stream = from->stream;
  o->rebuild = from->rebuild;
  o->boundsSet = from->boundsSet;
  o->bounds = from->bounds;
  o->source = from->source;
  o->sourceDecoded = from->sourceDecoded;
  o->sourceSide = from->sourceSide;
  o->sourceReduced = from->sourceReduced;
  o->sourceStamp = from->sourceStamp;
  return Register(std::move(o));
}

// Does not return null: bytes that fail to parse still make an object, with understood false. As
// rebuild stays false, a loaded object is saved byte for byte as it came until something changes
// it.
OleObject* FromStream(const std::vector<uint8_t>& bytes, OleClient* client, OleClientDoc* doc, const char* name)
{
  std::unique_ptr<OleObject> o = NewObject(client, doc, name);
  o->stream = bytes;
  if (std::optional<OleStreamObject> parts = ParseOleStream(bytes.data(), bytes.size())) {
    o->parts = std::move(*parts);
    o->understood = true;
  }
  return Register(std::move(o));
}

// A static picture of what the object shows.
OleStatus StaticParts(OleObject* from, OleStreamObject& parts)
{
  parts = OleStreamObject{};
  parts.type = otStatic;
  const Bitmap& b = SourceBitmap(from);
  const OlePresentation& p = from->parts.presentation;
  // An image gives its own pixels, up to 2048 on a side, in place of the smaller bitmap kept as
  // its presentation. Other objects pass on a standard presentation as it is, so a metafile stays
  // a metafile. In both cases the displayed size is that of the presentation.
  if (!b.IsNull() && (from->parts.className == kImageClass || PresentationBitmap(p).IsNull())) {
    parts.presentation = BitmapPresentation(FitBitmap(b, kStaticPictureSide), std::abs(p.width), std::abs(p.height));
  } else if (from->understood && p.format == opfStandard) {
    parts.presentation = p;
  } else {
    return oleErrorFormat;
  }
  parts.className = parts.presentation.className;
  return oleOk;
}

// Shared by embedding, linking and static pictures. Steps that can fail come before the object is
// registered, and *object stays null on each error.
OleStatus CreateFromFile(const char* protocol, OleClient* client, const char* className, const std::string& path,
                         OleClientDoc* doc, const char* name, OleObject** object, bool link)
{
  if (!object)
    return oleErrorObject;
  *object = nullptr;
  const bool asStatic = SameProtocol(protocol, kStaticProtocol);
  if (!asStatic && !SameProtocol(protocol, kStdFileEditing))
    return oleErrorFormat;
  std::vector<uint8_t> bytes;
  if (OleStatus s = ReadDocument(path, bytes); s != oleOk)
    return s;
  OleStreamObject parts;
  Bitmap image;
  const std::string fileName = LastPathPart(path);
  if (OleStatus s = FileParts(className, fileName, bytes, parts, image); s != oleOk)
    return s;
  if (asStatic) {
    // A static picture keeps no file name, path or file bytes. An image is taken at up to 2048
    // pixels instead of the 512 that FileParts made; another file keeps its icon.
    OleStreamObject still;
    still.type = otStatic;
    still.presentation = image.IsNull() ? parts.presentation : PicturePresentation(image, kStaticPictureSide);
    still.className = still.presentation.className;
    parts = std::move(still);
    // The presentation now holds the pixels; SourceBitmap reads them back when they are needed.
    image = Bitmap();
  } else if (link) {
    // A link stores the path and a picture, not the file's bytes, so that picture is what shows
    // until an update.
    parts.type = otLink;
    parts.topic = path;
    parts.updateOption = oleUpdateAlways;
  } else {
    parts.type = otEmbedded;
    parts.native = PackageData(fileName, bytes);
  }
  std::unique_ptr<OleObject> o = NewObject(client, doc, name);
  o->understood = true;
  o->parts = std::move(parts);
  o->rebuild = true;
  SetSource(o.get(), image, kStaticPictureSide);
  // The stamp is what makes OlePollObjects watch the link. A link loaded from a stream has none
  // and is watched only after a successful OleUpdate.
  if (link)
    o->sourceStamp = StampOf(path);
  *object = Register(std::move(o));
  return oleOk;
}

// The first copied file that can be read.
std::optional<std::string> ClipboardFile()
{
  for (const std::string& f : CurrentClipboard().GetFiles()) {
    if (!f.empty() && f[0] == '/' && StampOf(f))
      return f;
  }
  return std::nullopt;
}

std::optional<OleStreamObject> ClipboardObject()
{
  const std::optional<std::vector<uint8_t>> bytes = CurrentClipboard().GetObjectStream();
  if (!bytes)
    return std::nullopt;
  return ParseOleStream(bytes->data(), bytes->size());
}

OleStatus StaticFromClipboard(OleClient* client, OleClientDoc* doc, const char* name, OleObject** object)
{
  // The kinds are tried in a fixed order: object, file, metafile, pixels. An object on the
  // clipboard settles the matter: if it cannot be converted, its error is returned and the others
  // are not tried.
  Clipboard& clip = CurrentClipboard();
  if (const std::optional<std::vector<uint8_t>> bytes = clip.GetObjectStream()) {
    // OleObjectConvert accepts only registered objects, so a temporary one is made without client
    // or document. The result has its own parts, so the temporary can be freed whether or not the
    // conversion worked.
    OleObject* from = FromStream(*bytes, nullptr, nullptr, "");
    const OleStatus s = OleObjectConvert(from, kStaticProtocol, client, doc, name, object);
    Free(from);
    return s;
  }
  if (std::optional<std::string> file = ClipboardFile())
    return CreateFromFile(kStaticProtocol, client, nullptr, *file, doc, name, object, false);
  OleStreamObject parts;
  parts.type = otStatic;
  Bitmap image;
  if (std::optional<ClipPicture> picture = clip.GetPicture()) {
    parts.presentation = MetafilePresentation(picture->metafile, picture->window, picture->extentX, picture->extentY);
  } else if (std::optional<Bitmap> pixels = clip.GetImage(); pixels && !pixels->IsNull()) {
    image = FitBitmap(*pixels, kStaticPictureSide);
    parts.presentation = PicturePresentation(*pixels, kStaticPictureSide);
  } else {
    return oleErrorClipboard;
  }
  parts.className = parts.presentation.className;
  std::unique_ptr<OleObject> o = NewObject(client, doc, name);
  o->understood = true;
  o->parts = std::move(parts);
  o->rebuild = true;
  SetSource(o.get(), image, kStaticPictureSide);
  *object = Register(std::move(o));
  return oleOk;
}

// The copy an embedded document is opened as, made when there is none.
OleStatus EnsureCopy(OleObject* o)
{
  // A copy that still exists is used again, not written over: another program may have it open
  // with edits that have not been taken back.
  if (!o->copyPath.empty() && StampOf(o->copyPath))
    return oleOk;
  RemoveCopy(o);
  std::string name;
  std::vector<uint8_t> bytes;
  if (!ReadPackage(o->parts.native, name, bytes))
    return oleErrorFormat;
  const std::optional<std::string> folder = NewPrivateSubfolder();
  if (!folder)
    return oleErrorLaunch;
  o->copyFolder = *folder;
  // The name comes from the object's data, which may have arrived with a document, so it passes
  // through SafeFileName before it joins a path.
  o->copyPath = *folder + "/" + SafeFileName(name);
  if (!WritePrivateFile(o->copyPath, bytes)) {
    RemoveCopy(o);
    return oleErrorLaunch;
  }
  // Taken after the write, this is the state TakeCopyBack compares with, so the program's own
  // write does not count as an edit.
  o->copyStamp = StampOf(o->copyPath);
  return oleOk;
}

// The copy changed: the object takes its bytes.
void TakeCopyBack(OleObject* o)
{
  const std::optional<FileStamp> now = StampOf(o->copyPath);
  if (!now || (o->copyStamp && *now == *o->copyStamp))
    return;
  // Recorded before the read: a write that comes later changes the stamp again and a later poll
  // sees it, while a copy that cannot be read is not tried again until then.
  o->copyStamp = now;
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(o->copyPath, kMaxOleDocumentBytes, bytes) != FileReadResult::ok)
    return;
  std::string name;
  std::vector<uint8_t> old;
  // A file saved again with the same contents has a new stamp but changes nothing.
  if (!ReadPackage(o->parts.native, name, old) || old == bytes)
    return;
  OleStreamObject parts;
  Bitmap image;
  if (FileParts(o->parts.className.c_str(), name, bytes, parts, image) != oleOk)
    return;  // an image saved as something else is left as it was
  // Only the picture and the data are taken over; type and class stay. The new presentation must
  // be in place before KeepWidthForNewShape reads its proportions, and Notify comes last because
  // the client may delete the object.
  o->parts.presentation = parts.presentation;
  o->parts.native = PackageData(name, bytes);
  SetSource(o, image, kStaticPictureSide);
  Changed(o);
  KeepWidthForNewShape(o);
  Notify(o, oleChanged);
}

} // namespace

// The caller holds the document until OleRevokeClientDoc deletes it.
OleStatus OleRegisterClientDoc(const char* className, const char* docName, OleClientDoc** doc)
{
  if (!doc)
    return oleErrorObject;
  *doc = new OleClientDoc{className ? className : "", docName ? docName : ""};
  return oleOk;
}

OleStatus OleRevokeClientDoc(OleClientDoc* doc)
{
  if (!doc)
    return oleErrorObject;
  // Objects may outlive their document. Clearing the pointer keeps them from referring to freed
  // memory; from then on they share the budget of the null document.
  for (OleObject* o : Live())
    if (o->doc == doc)
      o->doc = nullptr;
  delete doc;
  return oleOk;
}

OleStatus OleRenameClientDoc(OleClientDoc* doc, const char* newName)
{
  if (!doc)
    return oleErrorObject;
  doc->name = newName ? newName : "";
  return oleOk;
}

OleStatus OleSavedClientDoc(OleClientDoc* doc) { return doc ? oleOk : oleErrorObject; }

int32_t OleQueryClientVersion() { return kClientVersion; }

OleStatus OleCreateFromFile(const char* protocol, OleClient* client, const char* className, const std::string& path,
                            OleClientDoc* doc, const char* name, OleObject** object)
{
  const OleStatus s = CreateFromFile(protocol, client, className, path, doc, name, object, false);
  // The new document's data reaches the client as its server's first report.
  if (s == oleOk && SameProtocol(protocol, kStdFileEditing))
    (*object)->announce = true;
  return s;
}

OleStatus OleCreateLinkFromFile(const char* protocol, OleClient* client, const char* className,
                                const std::string& path, OleClientDoc* doc, const char* name, OleObject** object)
{
  if (!SameProtocol(protocol, kStdFileEditing))
    return oleErrorFormat;
  return CreateFromFile(protocol, client, className, path, doc, name, object, true);
}

OleStatus OleQueryCreateFromClip(const char* protocol)
{
  Clipboard& clip = CurrentClipboard();
  if (SameProtocol(protocol, kStdFileEditing)) {
    // A static object cannot be embedded, and when one is on the clipboard a copied file beside it
    // is not considered.
    if (std::optional<OleStreamObject> o = ClipboardObject())
      return o->type == otStatic ? oleErrorClipboard : oleOk;
    return ClipboardFile() ? oleOk : oleErrorClipboard;
  }
  // Tells only that something of a suitable kind is there. Its contents are not examined, so
  // creating the object can still fail.
  if (SameProtocol(protocol, kStaticProtocol))
    return clip.HasObjectStream() || clip.HasPicture() || clip.HasImage() || ClipboardFile() ? oleOk
                                                                                             : oleErrorClipboard;
  return oleErrorFormat;
}

OleStatus OleQueryLinkFromClip(const char* protocol)
{
  if (!SameProtocol(protocol, kStdFileEditing))
    return oleErrorFormat;
  if (std::optional<OleStreamObject> o = ClipboardObject())
    return o->type == otLink ? oleOk : oleErrorClipboard;
  return ClipboardFile() ? oleOk : oleErrorClipboard;
}

OleStatus OleCreateFromClip(const char* protocol, OleClient* client, OleClientDoc* doc, const char* name,
                            OleObject** object)
{
  if (!object)
    return oleErrorObject;
  *object = nullptr;
  if (SameProtocol(protocol, kStaticProtocol))
    return StaticFromClipboard(client, doc, name, object);
  if (!SameProtocol(protocol, kStdFileEditing))
    return oleErrorFormat;
  if (const std::optional<std::vector<uint8_t>> bytes = CurrentClipboard().GetObjectStream()) {
    OleObject* o = FromStream(*bytes, client, doc, name);
    // A link is accepted as well and stays a link; only static and unreadable objects are turned
    // away. The object is already registered at this point, so it has to be freed and not just
    // dropped.
    if (!o->understood || o->parts.type == otStatic) {
      Free(o);
      return oleErrorClipboard;
    }
    *object = o;
    return oleOk;
  }
  if (std::optional<std::string> file = ClipboardFile())
    return CreateFromFile(kStdFileEditing, client, nullptr, *file, doc, name, object, false);
  return oleErrorClipboard;
}

OleStatus OleCreateLinkFromClip(const char* protocol, OleClient* client, OleClientDoc* doc, const char* name,
                                OleObject** object)
{
  if (!object)
    return oleErrorObject;
  *object = nullptr;
  if (!SameProtocol(protocol, kStdFileEditing))
    return oleErrorFormat;
  if (const std::optional<std::vector<uint8_t>> bytes = CurrentClipboard().GetObjectStream()) {
    OleObject* o = FromStream(*bytes, client, doc, name);
    if (!o->understood || o->parts.type != otLink) {
      Free(o);
      return oleErrorClipboard;
    }
    *object = o;
    return oleOk;
  }
  if (std::optional<std::string> file = ClipboardFile())
    return CreateFromFile(kStdFileEditing, client, nullptr, *file, doc, name, object, true);
  return oleErrorClipboard;
}

OleStatus OleCopyToClipboard(OleObject* o)
{
  if (!IsLive(o))
    return oleErrorObject;
  Clipboard& clip = CurrentClipboard();
  // Failing to put the object fails the call. The picture that follows is an extra whose result is
  // not checked.
  if (!clip.PutObjectStream(StreamOf(o), true))
    return oleErrorClipboard;
  // Other programs take the picture.
  DevRect window;
  const Bitmap& b = SourceBitmap(o);
  if (!b.IsNull()) {
    clip.PutImage(FitBitmap(b, kStaticPictureSide), false);
  } else if (std::optional<ParsedMetafile> m = PresentationMetafile(o->parts.presentation, &window)) {
    ClipPicture picture;
    const std::vector<uint8_t>& data = o->parts.presentation.data;
    // The metafile without the picture fields before it.
    const size_t skip = ParseMetafile(data.data() + 8, data.size() > 8 ? data.size() - 8 : 0) ? 8 : 0;
    // skip is 8 when the bytes after the first eight parse as a metafile, and 0 when the data is
    // taken as a metafile from its start.
    picture.metafile.assign(data.begin() + static_cast<std::ptrdiff_t>(skip), data.end());
    picture.window = window;
    // The clipboard's extents are 16-bit, so a width of 40000 is put as 32767 and zero as 1.
    picture.extentX = static_cast<int16_t>(std::clamp(std::abs(o->parts.presentation.width), 1, 32767));
    picture.extentY = static_cast<int16_t>(std::clamp(std::abs(o->parts.presentation.height), 1, 32767));
    clip.PutPicture(picture, false);
  }
  return oleOk;
}

OleStatus OleLoadFromStream(OleStream* stream, const char* protocol, OleClient* client, OleClientDoc* doc,
                            const char* name, OleObject** object)
{
  if (!object || !stream || !stream->vtbl || !stream->vtbl->Get)
    return oleErrorStream;
  *object = nullptr;
  // Bytes that do not parse still give oleOk and an object, so a document can keep and save what
  // it does not understand.
  std::vector<uint8_t> bytes;
  uint8_t buffer[32768];
  for (;;) {
    const int32_t n = stream->vtbl->Get(stream, buffer, static_cast<int32_t>(sizeof buffer));
    // Zero and negative counts both end the read; an error reported by Get is not told apart from
    // the end.
    if (n <= 0)
      break;
    if (bytes.size() + static_cast<size_t>(n) > kMaxOleDataBytes)
      return oleErrorTooLarge;
    // The smaller of the two counts keeps a Get that reports more than it was asked for from
    // making this read past the buffer.
    bytes.insert(bytes.end(), buffer, buffer + std::min<int32_t>(n, static_cast<int32_t>(sizeof buffer)));
  }
  (void)protocol;
  *object = FromStream(bytes, client, doc, name);
  return oleOk;
}

OleStatus OleSaveToStream(OleObject* o, OleStream* stream)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (!stream || !stream->vtbl || !stream->vtbl->Put)
    return oleErrorStream;
  const std::vector<uint8_t>& bytes = StreamOf(o);
  // Written in pieces of at most 32768 bytes: 70000 go out as 32768, 32768 and 4464. A short write
  // is an error and is not resumed, so the stream may be left with part of the object.
  size_t done = 0;
  while (done < bytes.size()) {
    const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 32768));
    if (stream->vtbl->Put(stream, bytes.data() + done, chunk) != chunk)
      return oleErrorStream;
    done += static_cast<size_t>(chunk);
  }
  return oleOk;
}

OleStatus OleQuerySize(OleObject* o, int32_t* size)
{
  if (!IsLive(o) || !size)
    return oleErrorObject;
  // Uses the same bytes as OleSaveToStream, so the size holds for a following save as long as the
  // object is not changed in between.
  const std::vector<uint8_t>& bytes = StreamOf(o);
  if (bytes.size() > kMaxOleDataBytes)
    return oleErrorTooLarge;
  *size = static_cast<int32_t>(bytes.size());
  return oleOk;
}

OleStatus OleClone(OleObject* o, OleClient* client, OleClientDoc* doc, const char* name, OleObject** clone)
{
  if (!IsLive(o) || !clone)
    return oleErrorObject;
  *clone = Copy(o, client, doc, name);
  return oleOk;
}

OleStatus OleObjectConvert(OleObject* o, const char* protocol, OleClient* client, OleClientDoc* doc,
                           const char* name, OleObject** converted)
{
  if (!IsLive(o) || !converted)
    return oleErrorObject;
  *converted = nullptr;
  if (!SameProtocol(protocol, kStaticProtocol))
    return oleErrorFormat;
  OleStreamObject parts;
  if (OleStatus s = StaticParts(o, parts); s != oleOk)
    return s;
  // The original stays live and unchanged for its client, so the caller ends up with two objects
  // to delete. Bounds set by the user carry over to the new one.
  std::unique_ptr<OleObject> c = NewObject(client, doc, name);
  c->understood = true;
  c->parts = std::move(parts);
  c->rebuild = true;
  c->boundsSet = o->boundsSet;
  c->bounds = o->bounds;
  *converted = Register(std::move(c));
  return oleOk;
}

OleStatus OleDelete(OleObject* o)
{
  if (!IsLive(o))
    return oleErrorObject;
  Free(o);
  return oleOk;
}

// Really deletes: the pointer is no longer valid afterwards.
OleStatus OleRelease(OleObject* o) { return OleDelete(o); }

// Only checks the pointer. A copy that is out stays out, and its edits are still taken back.
OleStatus OleClose(OleObject* o) { return IsLive(o) ? oleOk : oleErrorObject; }

OleStatus OleQueryReleaseStatus(OleObject*) { return oleOk; }

OleStatus OleQueryType(OleObject* o, int32_t* type)
{
  if (!IsLive(o) || !type)
    return oleErrorObject;
  if (!o->understood)
    return oleErrorFormat;
  *type = o->parts.type;
  return oleOk;
}

OleStatus OleQueryBounds(OleObject* o, OleBounds* bounds)
{
  if (!IsLive(o) || !bounds)
    return oleErrorObject;
  if (o->boundsSet) {
    *bounds = o->bounds;
    return oleOk;
  }
  // The sizes may be signed, so their absolute values are used, with the bottom below the top as a
  // negative number: 2540 by 1270 gives 0, 0, 2540, -1270.
  const OlePresentation& p = o->parts.presentation;
  *bounds = OleBounds{0, 0, std::abs(p.width), -std::abs(p.height)};
  return oleOk;
}

OleStatus OleSetBounds(OleObject* o, const OleBounds* bounds)
{
  if (!IsLive(o) || !bounds)
    return oleErrorObject;
  // Neither the stream nor the kept drawing is touched, because OleDraw is given its own
  // rectangle.
  o->bounds = *bounds;
  o->boundsSet = true;
  return oleOk;
}

OleStatus OleDraw(OleObject* o, DeviceContext& dc, const DevRect& bounds)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (bounds.IsEmpty())
    return oleOk;
  // A recording context refuses BlitBitmap, so everything drawn into it goes through StretchBitmap
  // and nothing is kept from it.
  const bool recording = dynamic_cast<MetafileDeviceContext*>(&dc) != nullptr;
  const int64_t w = bounds.Width(), h = bounds.Height();
  const bool keep = !recording && w * h <= kLargestKeptDrawing;
  // The kept drawing serves only an exact match in size; any other size is made anew and may
  // replace it.
  if (keep && !o->drawn.IsNull() && o->drawn.Width() == w && o->drawn.Height() == h)
    return dc.BlitBitmap(bounds.left, bounds.top, int(w), int(h), o->drawn, 0, 0, kSrcCopy) ? oleOk
                                                                                              : oleErrorFormat;
  const Bitmap& b = SourceBitmap(o, static_cast<int>(std::min<int64_t>(std::max(w, h), kStaticPictureSide)));
  Bitmap picture;
  if (!b.IsNull()) {
    // Without room for a kept drawing the source is stretched straight into the context. The
    // picture still appears, but is scaled again at the next draw.
    if (!keep || !WithinBudget(o, w * h * 4 - BitmapBytes(o->drawn)))
      return dc.StretchBitmap(bounds, b) ? oleOk : oleErrorFormat;
    picture = ScaleBitmap(b, int(w), int(h));
  } else {
    DevRect window;
    const std::optional<ParsedMetafile> m = PresentationMetafile(o->parts.presentation, &window);
    if (!m)
      return oleErrorFormat;
    const int64_t side = std::max(w, h);
    // Metafiles are rendered to pixels with at most 2048 on a side: 4096 x 1024 gives a scale of
    // 0.5 and a picture of 2048 x 512, stretched into place below.
    const double scale = side > kStaticPictureSide ? double(kStaticPictureSide) / double(side) : 1.0;
    picture = RenderMetafile(*m, window, std::max(1, int(w * scale)), std::max(1, int(h * scale)));
    if (picture.IsNull())
      return oleErrorFormat;
    // Only a picture of exactly the drawn size may be kept, since the check at the top blits it
    // without scaling.
    if (!keep || picture.Width() != w || picture.Height() != h || !WithinBudget(o, w * h * 4 - BitmapBytes(o->drawn)))
      return dc.StretchBitmap(bounds, picture) ? oleOk : oleErrorFormat;
  }
  if (picture.IsNull())
    return oleErrorFormat;
  o->drawn = picture;
  return dc.BlitBitmap(bounds.left, bounds.top, int(w), int(h), picture, 0, 0, kSrcCopy) ? oleOk : oleErrorFormat;
}

// Opens a link's own file, or a private copy of an embedded document, in the default program. The
// call does not wait for edits; OlePollObjects brings them in later. The arguments after the
// object have no effect.
OleStatus OleActivate(OleObject* o, int32_t verb, bool show, bool takeFocus, WindowHandle window,
                      const DevRect* bounds)
{
  (void)verb, (void)show, (void)takeFocus, (void)window, (void)bounds;
  if (!IsLive(o))
    return oleErrorObject;
  if (!o->understood)
    return oleErrorRegistration;
  if (o->parts.type == otStatic)
    return oleErrorStatic;
  if (!Ours(o->parts.className))
    return oleErrorRegistration;
  std::string path;
  if (o->parts.type == otLink) {
    path = o->parts.topic;
    if (path.empty() || path[0] != '/' || !StampOf(path))
      return oleErrorOpen;
  } else {
    if (OleStatus s = EnsureCopy(o); s != oleOk)
      return s;
    path = o->copyPath;
  }
  if (!MayOpenInOtherProgram(path)) {
    // The copy is of no use when it may not be opened, and leaving its path set would keep it
    // polled. A link's file belongs to the user and is left alone.
    if (o->parts.type == otEmbedded)
      RemoveCopy(o);
    return oleErrorRefused;
  }
  return OpenInDefaultProgram(path) ? oleOk : oleErrorLaunch;
}

OleStatus OleUpdate(OleObject* o)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (!o->understood || o->parts.type != otLink)
    return oleErrorNotLink;
  const std::string path = o->parts.topic;
  if (!Ours(o->parts.className) || path.empty() || path[0] != '/')
    return oleErrorOpen;
  // Taken before the read: if the file is written in between, the older stamp is the one recorded,
  // and the next poll updates the link again.
  const std::optional<FileStamp> stamp = StampOf(path);
  std::vector<uint8_t> bytes;
  if (OleStatus s = ReadDocument(path, bytes); s != oleOk)
    return s;
  OleStreamObject parts;
  Bitmap image;
  if (OleStatus s = FileParts(o->parts.className.c_str(), LastPathPart(path), bytes, parts, image); s != oleOk)
    return s;
  // Stamp, pixels and picture change only after the file was read and decoded, so a failed update
  // leaves the object showing what it did before.
  o->sourceStamp = stamp;
  SetSource(o, image, kStaticPictureSide);
  o->drawn = Bitmap();
  // The presentation has at most 512 pixels on a side, so a fine change in a large image may show
  // only in the source, which is why that was replaced first. With an equal presentation the
  // stream is still right and is not rebuilt.
  if (parts.presentation == o->parts.presentation)
    return oleOk;
  o->parts.presentation = parts.presentation;
  Changed(o);
  KeepWidthForNewShape(o);
  Notify(o, oleChanged);
  return oleOk;
}

OleStatus OleQueryOpen(OleObject* o)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (!o->understood || o->parts.type != otLink)
    return oleErrorNotLink;
  const std::string& path = o->parts.topic;
  if (!Ours(o->parts.className) || path.empty() || path[0] != '/')
    return oleErrorOpen;
  return StampOf(path) ? oleOk : oleErrorOpen;
}

OleStatus OleGetLinkUpdateOptions(OleObject* o, int32_t* option)
{
  if (!IsLive(o) || !option)
    return oleErrorObject;
  if (!o->understood || o->parts.type != otLink)
    return oleErrorNotLink;
  *option = static_cast<int32_t>(o->parts.updateOption);
  return oleOk;
}

OleStatus OleSetLinkUpdateOptions(OleObject* o, int32_t option)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (!o->understood || o->parts.type != otLink)
    return oleErrorNotLink;
  // Relies on the options being consecutive numbers from oleUpdateAlways to oleUpdateOnCall.
  if (option < oleUpdateAlways || option > oleUpdateOnCall)
    return oleErrorFormat;
  if (o->parts.updateOption != static_cast<uint32_t>(option)) {
    o->parts.updateOption = static_cast<uint32_t>(option);
    // Only the stream is out of date. Calling Changed would also throw away a kept drawing that
    // the option does not affect.
    o->rebuild = true;
  }
  return oleOk;
}

OleStatus OleGetData(OleObject* o, OleDataFormat format, std::vector<char>& data)
{
  // Cleared before the checks, so data is empty after any error.
  data.clear();
  if (!IsLive(o))
    return oleErrorObject;
  if (!o->understood)
    return oleErrorFormat;
  if (format == OleDataFormat::native) {
    if (o->parts.type != otEmbedded)
      return oleErrorFormat;
    // This is the whole package, with the name and both lengths, not the file's bytes alone.
    data.assign(o->parts.native.begin(), o->parts.native.end());
    return oleOk;
  }
  if (o->parts.type == otStatic || (format == OleDataFormat::objectLink && o->parts.type != otLink))
    return oleErrorFormat;
  // Each string ends with a null and one more closes the list: class "A", topic "/b" and an empty
  // item give 7 bytes, three of them letters or signs and four nulls.
  for (const std::string* s : {&o->parts.className, &o->parts.topic, &o->parts.item}) {
    data.insert(data.end(), s->begin(), s->end());
    data.push_back(0);
  }
  data.push_back(0);
  return oleOk;
}

OleStatus OleSetData(OleObject* o, OleDataFormat format, const std::vector<char>& data)
{
  if (!IsLive(o))
    return oleErrorObject;
  if (format != OleDataFormat::objectLink)
    return oleErrorFormat;
  if (!o->understood || o->parts.type != otLink)
    return oleErrorNotLink;
  // The strings are read into locals, so the object is unchanged if one lacks its null or fails
  // the limits. Bytes after the third null are ignored, which lets the list made by OleGetData be
  // passed back.
  std::string parts[3];
  size_t at = 0;
  for (std::string& s : parts) {
    const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), '\0');
    if (end == data.end())
      return oleErrorFormat;
    s.assign(data.begin() + static_cast<std::ptrdiff_t>(at), end);
    at = static_cast<size_t>(end - data.begin()) + 1;
  }
  if (parts[0].empty() || parts[1].empty() || parts[0].size() > 32 || parts[1].size() > kMaxOleStringBytes - 1 ||
      parts[2].size() > kMaxOleStringBytes - 1)
    return oleErrorFormat;
  o->parts.className = parts[0];
  o->parts.topic = parts[1];
  o->parts.item = parts[2];
  // Without a stamp the link is not polled until OleUpdate has read the new file. Until then the
  // old presentation is drawn, as the pixels of the former source are dropped here.
  o->sourceStamp.reset();
  o->source = Bitmap();
  o->sourceDecoded = false;
  Changed(o);
  return oleOk;
}

void OlePollObjects()
{
  ReapDefaultProgramOpeners();
  // A client may delete objects, its own among them, while it hears of one.
  std::vector<std::pair<OleObject*, uint64_t>> objects;
  // Works from a snapshot, since a callback may add or remove objects and so invalidate iterators
  // into the list. Objects made during the poll wait for the next one.
  for (OleObject* o : Live())
    objects.emplace_back(o, o->serial);
  // IsLive has to come first: the serial may be read only when the address is known to belong to a
  // live object. Each step below asks again because the step before may have called the client.
  auto live = [](OleObject* o, uint64_t serial) { return IsLive(o) && o->serial == serial; };
  for (const auto& [o, serial] : objects) {
    if (live(o, serial) && o->announce) {
      o->announce = false;
      Notify(o, oleChanged);
    }
    if (live(o, serial) && !o->copyPath.empty())
      TakeCopyBack(o);
    if (live(o, serial) && o->understood && o->parts.type == otLink && o->parts.updateOption == oleUpdateAlways &&
        o->sourceStamp) {
      // A file that has gone leaves the last picture in place. If OleUpdate fails, the old stamp
      // stays and the next poll tries again.
      const std::optional<FileStamp> now = StampOf(o->parts.topic);
      if (now && !(*now == *o->sourceStamp))
        OleUpdate(o);
    }
  }
}

// Tells whether a poll has objects to look at. The conditions repeat those in OlePollObjects and
// must change with them, or a caller that relies on this answer would stop polling too early.
bool OleWatchingObjects()
{
  return std::any_of(Live().begin(), Live().end(), [](const OleObject* o) {
    return o->announce || !o->copyPath.empty() ||
           (o->understood && o->parts.type == otLink && o->parts.updateOption == oleUpdateAlways && o->sourceStamp);
  });
}

// Goes through all live objects at each call and counts decoded pixels only, not streams, file
// bytes or presentations. Null stands for the objects without a document.
int64_t OleDecodedBytes(const OleClientDoc* doc)
{
  int64_t bytes = 0;
  for (const OleObject* o : Live())
    if (o->doc == doc)
      bytes += HeldBytes(o);
  return bytes;
}

// The objects stay live, but edits in the copies that no poll has taken back are lost, so a last
// OlePollObjects has to come before this if they matter.
void OleRemoveCopies()
{
  for (OleObject* o : Live())
    RemoveCopy(o);
  RemovePrivateFolder();
}

} // namespace vistrel
