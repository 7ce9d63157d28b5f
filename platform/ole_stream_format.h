#pragma once
// The stream of an embedded, linked or static object, as drawings and the
// clipboard hold it (little-endian):
//   object header: version (4, ignored), format (4: 1 linked, 2 embedded,
//     3 static), class name;
//   embedded: topic, item, native size (4) and the native data, a presentation;
//   linked: topic (the source document), item, network name, a reserved
//     word (4), the update option (4), a presentation;
//   static: the class names the presentation's own kind, its body follows;
//   presentation: version (4), format (4: 0 none, 5 a standard picture,
//     6 a picture in another clipboard format), class name ("METAFILEPICT",
//     "DIB", "BITMAP", or the format's), then width and height in 0.01 mm
//     (4 each) and the data's size (4) and bytes; a format-6 picture has its
//     clipboard format number (4) before the size.
// Strings are a length (4, the terminating zero included; 0 for none) and
// the bytes. The bytes come from files and the clipboard, so every length
// is checked against what is left before it is used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/metafile_records.h"

namespace vistrel {

enum OleObjectType : int32_t { otLink = 1, otEmbedded = 2, otStatic = 3 };

enum OlePresentationFormat : int32_t { opfNone = 0, opfStandard = 5, opfGeneric = 6 };

struct OlePresentation {
  int32_t format = opfNone;
  std::string className;        // "METAFILEPICT", "DIB", "BITMAP" or another format's name
  int32_t width = 0;            // 0.01 mm; a metafile's height is stored negative
  int32_t height = 0;
  uint32_t clipboardFormat = 0; // generic pictures only
  std::vector<uint8_t> data;    // as stored (a metafile's begins with 8 bytes of picture fields)
  friend bool operator==(const OlePresentation&, const OlePresentation&) = default;
};

struct OleStreamObject {
  int32_t type = otEmbedded;
  std::string className;
  std::string topic;            // linked: the source document
  std::string item;             // the part of it
  std::vector<uint8_t> native;  // embedded: the server's data
  std::string networkName;      // linked
  uint32_t reserved = 0;        // linked
  uint32_t updateOption = 0;    // linked: 0 always, 1 when the source is saved, 2 on request
  OlePresentation presentation;
  friend bool operator==(const OleStreamObject&, const OleStreamObject&) = default;
};

// Strings and data longer than this are refused when reading.
constexpr size_t kMaxOleStringBytes = 4096;
constexpr size_t kMaxOleDataBytes = size_t(256) << 20;

// The object the bytes begin with; used tells how many bytes it took.
// Nullopt when they do not hold one.
std::optional<OleStreamObject> ParseOleStream(const uint8_t* data, size_t size, size_t* used = nullptr);
std::vector<uint8_t> BuildOleStream(const OleStreamObject& object);

// The picture of a presentation, when it is one the program draws: a
// metafile (with its window) or a bitmap.
std::optional<ParsedMetafile> PresentationMetafile(const OlePresentation& p, DevRect* window = nullptr);
Bitmap PresentationBitmap(const OlePresentation& p);
// A presentation of a metafile picture (size in 0.01 mm) or of a bitmap
// shown at size (0.01 mm).
OlePresentation MetafilePresentation(const std::vector<uint8_t>& metafile, DevRect window, int32_t width,
                                     int32_t height);
OlePresentation BitmapPresentation(const Bitmap& bitmap, int32_t width, int32_t height);

} // namespace vistrel
