#pragma once
// Pictures of other programs inside a drawing: embedded documents, links to
// documents and static pictures (kind okPicture, the OleObjectRecord), made
// by Insert Object, by Paste from a clipboard without the program's own
// block and by Paste Link. Each record's object lives in the object library
// (platform/ole_client.h) under the drawing's client document; its client
// block ties it back to the record and the drawing. A picture stands free,
// hangs from one point by its top-left corner or spans two points; it is
// drawn from its presentation, resized by its corner handles, opened by its
// verbs, copied to the clipboard, carried in the transfer block and the
// drawing file, and its links are brought up to date when a drawing opens.
//
// The library tells a client of changes (OleClientCallback); anything that
// would show a message or free an object is queued in OleWorkList and done
// by the idle step, one node at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/ole_client.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// Update kinds of a picture (OleObjectRecord.updateState).
enum LinkUpdateState : uint8_t { lusUnavailable = 0, lusAutomatic = 1, lusManual = 2, lusStatic = 3 };

// What the library knows as the object's client, and the way back to the
// record and the drawing.
struct OleClientBlock : OleClient {
    int32_t version = 0;
    OleObject* object = nullptr;
    int32_t dravelSerial = 0;
    OleObjectRecord* record = nullptr;   // nullptr until the record exists
    Dravel* dravel = nullptr;
};

// The head of a picture's payload in the transfer block; the object's stream follows.
constexpr int32_t kOleStreamHeaderSize = 50;

// One deferred job of OleWorkList: releasing an object, or a message.
struct OleWorkNode {
    uint8_t kind = 0;                 // 0 release, 1 message
    OleObjectRecord* record = nullptr;
    int32_t textId = 0;
    int32_t flags = 0;
    std::string params[4];            // "^0".."^3", 255 bytes at most
};
extern std::vector<OleWorkNode> OleWorkList;  // newest first
extern OleClientDoc* InsertClientDoc;

// Start-up and end of the program's objects.
void InitOle();
void DoneOle();
// A drawing's client document, registered with its window's title.
void RegisterDravelClientDoc(Dravel* dravel, const std::string& title);
void RevokeDravelClientDoc(Dravel* dravel);
void RenameDravelClientDoc(Dravel* dravel, const std::string& title);

// kind: 0 static, 1 link, 2 embedded on entry; the form made on return.
// From the clipboard, or (not fromClipboard) the file at path of the class.
bool CreateOleObject(bool fromClipboard, uint8_t& kind, const std::string& className, const std::string& path = {});
bool CreateOleObjectRecord(OleClientBlock* client, int16_t width, int16_t height, GeoObject* point1,
                           GeoObject* point2, int16_t typeId, OleObjectRecord*& record, bool addNow, bool select);
bool WaitForOleRelease(OleStatus status, OleObject* object, OleStatus& finalStatus);
void ReleaseOleObject(GeoObject* record, bool close);
void PlaceOleObject(OleObjectRecord* record);

void DrawOleObject(GeoObject* record);
void InvertOleObjectHandles(GeoObject* record);
// The drag of a corner handle; anchor is the box corner that stays.
void ResizeOleObject(GeoObject* record, POINT anchor);
// verb -1: the object's default verb.
void ActivateOleObject(GeoObject* record, int verb);
// The Edit menu's object item at its position: the object's verbs, or the
// greyed item of a static object or a class without a readable name.
bool BuildObjectVerbMenu(GeoObject* record);

// Menu flags of Paste and Paste Link: 0 enabled, 3 greyed.
uint16_t GetPasteEnable();
uint16_t GetPasteLinkEnable();

// The clipboard side.
bool CopyOleObjectToClipboard(GeoObject* record);
int32_t GetOleDataSize(const GeoObject* record);   // the stream, without its header
bool WriteOleObjectData(uint8_t* buffer, GeoObject* record);
OleObjectRecord* ReadOleObject(const uint8_t* data, size_t size, int16_t typeId);

// One node of the work list; false when it is empty.
bool ProcessOleWorkList();
// The library's watch of copies and sources, and its news to the clients.
void PollOleObjects();

// The object's class into className (and the label when asked).
void GetOleClassName(OleObjectRecord* record, bool toLabel);
// The source document's file name of a link; "????????.???" when unknown.
std::string GetLinkSourceName(OleObject* object);
// The linked pictures of CurrentDravel in document order, through scratchNext.
GeoObject* ListLinkedObjects();

void UpdateLinksOnOpen();
void LinksCommand();
void InsertObjectCommand();
void PasteLinkCommand();
// Paste from a clipboard without the program's block: a static picture
// with Shift, else an embedded object. False when nothing was made.
bool PasteOleObject(bool shift);

// The dialogs of the objects, from the window layer.
struct InsertObjectChoice {
    std::string className;   // the class chosen in the dialog
    std::string path;        // the document
    bool link = false;       // a link to it rather than a copy in the drawing
};
struct OleDialogServices {
    // Dialog 130 and the file chooser after it; nothing when cancelled.
    Service<std::optional<InsertObjectChoice>()> insertObjectDialog{"insertObjectDialog"};
    // Dialog 181 over the chain of linked pictures.
    Service<void(GeoObject* chain)> linksDialog{"linksDialog"};
};
OleDialogServices& GetOleDialogServices();

// Installs the objects as the services of the lower layers.
void InstallOleObjects();

} // namespace vistrel
