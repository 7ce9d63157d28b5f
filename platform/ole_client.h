#pragma once
// The program's own object library: documents of other programs inside a
// drawing, in the calls and results of the classic client library the
// drawing code was written against. An object is embedded (its data kept in
// the drawing), linked (a path to its source document is kept) or static (a
// picture only). Each carries a presentation, a picture the program draws
// without the object's own program.
//
// Two classes are served here: images ("VistrelImage", drawn from the image
// itself) and any other file ("VistrelFile", drawn as an icon with the
// file's name); their data is the file's name and bytes. Objects of any
// other class are loaded and saved byte for byte and drawn from their
// presentation when it is a metafile or bitmap picture.
//
// Activating an object opens its document in the user's default program
// (file_opener.h): an embedded one as a private copy, which is read back
// when it changes; a linked one at its path. Automatic links follow their
// source when it changes. Both are noticed by OlePollObjects, which tells
// the object's client (OleChanged).
//
// Everything runs at once: no call answers oleWaitForRelease.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_context.h"
#include "platform/handles.h"
#include "platform/metafile_records.h"
#include "platform/ole_stream_format.h"
#include "platform/service.h"

namespace vistrel {

enum OleStatus : int32_t {
  oleOk = 0,
  oleWaitForRelease = 1,
  oleBusy = 2,
  oleErrorMemory = 4,
  oleErrorStream = 5,        // a stream could not be read or written whole
  oleErrorStatic = 6,        // a static object has no document to open
  oleErrorClipboard = 11,    // the clipboard holds nothing of the kind asked for
  oleErrorFormat = 12,       // the data is not of the class's kind
  oleErrorObject = 13,       // no object
  oleErrorNotLink = 24,
  oleErrorOpen = 33,         // the source document cannot be read
  oleErrorLaunch = 34,       // the default program could not be started
  oleErrorRefused = 35,      // a document that would start a program is not opened
  oleErrorTooLarge = 36,
  oleErrorRegistration = 48, // no program of this machine serves the class
  oleWarnDeleteData = 1000,
};

enum OleNotification : int32_t { oleChanged = 0, oleSaved = 1, oleClosed = 2 };
enum OleUpdateOption : int32_t { oleUpdateAlways = 0, oleUpdateOnSave = 1, oleUpdateOnCall = 2 };
// The data an object gives: its class, document and item, and its native data.
enum class OleDataFormat { ownerLink, objectLink, native };

inline constexpr const char* kStdFileEditing = "StdFileEditing";
inline constexpr const char* kStaticProtocol = "Static";
inline constexpr const char* kImageClass = "VistrelImage";
inline constexpr const char* kFileClass = "VistrelFile";

// The largest document embedded or read from a link.
constexpr size_t kMaxOleDocumentBytes = size_t(64) << 20;

struct OleObject;
struct OleClientDoc;

// The client of an object: what the library calls back.
struct OleClient;
struct OleClientVtbl {
  int32_t (*CallBack)(OleClient* client, OleNotification notification, OleObject* object) = nullptr;
};
struct OleClient {
  const OleClientVtbl* vtbl = nullptr;
};

// A stream the library reads objects from and writes them to: Get and Put
// move up to count bytes and answer how many they moved.
struct OleStream;
struct OleStreamVtbl {
  int32_t (*Get)(OleStream* stream, uint8_t* buffer, int32_t count) = nullptr;
  int32_t (*Put)(OleStream* stream, const uint8_t* buffer, int32_t count) = nullptr;
};
struct OleStream {
  const OleStreamVtbl* vtbl = nullptr;
};

// A rectangle in 0.01 mm with y growing upwards: (0, 0, width, -height).
struct OleBounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

OleStatus OleRegisterClientDoc(const char* className, const char* docName, OleClientDoc** doc);
OleStatus OleRevokeClientDoc(OleClientDoc* doc);
OleStatus OleRenameClientDoc(OleClientDoc* doc, const char* newName);
OleStatus OleSavedClientDoc(OleClientDoc* doc);
int32_t OleQueryClientVersion();

// A new object of the file: embedded (protocol StdFileEditing), or its
// static picture. className chooses the class; an image class refuses a
// file that is not an image (oleErrorFormat).
OleStatus OleCreateFromFile(const char* protocol, OleClient* client, const char* className, const std::string& path,
                            OleClientDoc* doc, const char* name, OleObject** object);
OleStatus OleCreateLinkFromFile(const char* protocol, OleClient* client, const char* className,
                                const std::string& path, OleClientDoc* doc, const char* name, OleObject** object);
// From the clipboard: an object this program copied, a file another program
// copied, or (Static) a picture.
OleStatus OleQueryCreateFromClip(const char* protocol);
OleStatus OleQueryLinkFromClip(const char* protocol);
OleStatus OleCreateFromClip(const char* protocol, OleClient* client, OleClientDoc* doc, const char* name,
                            OleObject** object);
OleStatus OleCreateLinkFromClip(const char* protocol, OleClient* client, OleClientDoc* doc, const char* name,
                                OleObject** object);
// Puts the object and its picture on the clipboard (emptied first).
OleStatus OleCopyToClipboard(OleObject* object);

// Reads the whole stream as one object; bytes it cannot read as an object
// make an object of no known class that keeps them.
OleStatus OleLoadFromStream(OleStream* stream, const char* protocol, OleClient* client, OleClientDoc* doc,
                            const char* name, OleObject** object);
// The bytes loaded, unchanged, until the object changes.
OleStatus OleSaveToStream(OleObject* object, OleStream* stream);
OleStatus OleQuerySize(OleObject* object, int32_t* size);

OleStatus OleClone(OleObject* object, OleClient* client, OleClientDoc* doc, const char* name, OleObject** clone);
OleStatus OleObjectConvert(OleObject* object, const char* protocol, OleClient* client, OleClientDoc* doc,
                           const char* name, OleObject** converted);
OleStatus OleDelete(OleObject* object);
OleStatus OleRelease(OleObject* object);
OleStatus OleClose(OleObject* object);
OleStatus OleQueryReleaseStatus(OleObject* object);
OleStatus OleQueryType(OleObject* object, int32_t* type);

// The object's size: as last set, else its presentation's.
OleStatus OleQueryBounds(OleObject* object, OleBounds* bounds);
OleStatus OleSetBounds(OleObject* object, const OleBounds* bounds);
// Draws the presentation into bounds (logical units of dc); oleErrorFormat
// when the object has none the program can draw.
OleStatus OleDraw(OleObject* object, DeviceContext& dc, const DevRect& bounds);
OleStatus OleActivate(OleObject* object, int32_t verb, bool show, bool takeFocus, WindowHandle window,
                      const DevRect* bounds);

// Links: reading the source again, whether it can be read, how it follows.
OleStatus OleUpdate(OleObject* object);
OleStatus OleQueryOpen(OleObject* object);
OleStatus OleGetLinkUpdateOptions(OleObject* object, int32_t* option);
OleStatus OleSetLinkUpdateOptions(OleObject* object, int32_t option);

// Owner and object links are the class, the document and the item, each
// ending with a zero, and a final zero.
OleStatus OleGetData(OleObject* object, OleDataFormat format, std::vector<char>& data);
OleStatus OleSetData(OleObject* object, OleDataFormat format, const std::vector<char>& data);

// Tells the clients of changed copies and sources; the window layer calls
// it about once a second.
void OlePollObjects();
// Whether any object has a copy out or follows its source (a poll is worth it).
bool OleWatchingObjects();
// Every object's private copy is removed; at the end of the program.
void OleRemoveCopies();

// The pixels a client document's objects hold decoded (what they are drawn
// from and their last drawings), in bytes. An object is drawn from no more
// pixels than it is shown at, and a document holds at most
// kOlePictureBudgetBytes: a picture beyond that is not decoded and draws
// as a placeholder until room is made.
int64_t OleDecodedBytes(const OleClientDoc* doc);
constexpr int64_t kOlePictureBudgetBytes = int64_t(64) << 20;

// The part of the library that decodes images and plays metafiles, which
// the window system's libraries do. Without it, images and bitmaps in the
// ".bmp" and packed forms are read here and metafiles are not drawn.
struct OlePictureServices {
  // The pixels of an image file (alpha laid over white), made smaller so that
  // neither side exceeds longestSide; null when it is not one.
  Service<Bitmap(const uint8_t* bytes, size_t size, int longestSide)> decodeImage{"decodeImage"};
  // A metafile drawn over white into width x height pixels, its window filling them.
  Service<Bitmap(const ParsedMetafile& metafile, const DevRect& window, int width, int height)> renderMetafile{
      "renderMetafile"};
};
OlePictureServices& GetOlePictureServices();

} // namespace vistrel
