#pragma once
// The transfer block: objects of a drawing written as one self-contained
// byte block, the parents of each object named by record index. It is the
// program's private clipboard data (Cut, Copy, Paste) and the closure that
// Make Script turns into a script.
//
// Layout (little-endian): count int16, coordinateUse int16, the y and x axis
// descriptions (77 bytes each), largestRecord int32, an object table of
// 4 bytes per record, then the records back to back, each starting with its
// size: a 135-byte head (kind, style, type, construction, flags, label,
// bounds, parameters, record size, payload length, parent count, 14 bytes of
// kind fields), 2 bytes per parent index, and the payload of its kind.
//
// A block read back comes from outside the program (the clipboard): it is
// checked completely before any object is made, and a block that does not
// hold together is refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/geo_object.h"
#include "geometry/coordinate_block.h"
#include "platform/service.h"

namespace vistrel {

constexpr int32_t kTransferBlockHead = 162;
constexpr int32_t kTransferRecordHead = 135;
constexpr int16_t kMaxTransferRecords = 16250;
// A record's own size, far beyond any object's, above which a block is refused.
constexpr int32_t kMaxTransferRecordSize = 1 << 22;

// The written-object mark of the ordering passes.
constexpr int16_t kStampWritten = static_cast<int16_t>(0x8001);

// The block of the chain (linked through scratchNext, oldest first); objects
// stamped rootStamp travel as free objects. Empty when it cannot be written:
// too many objects (error 23 is shown) or no memory.
// sources, when given, receives the object of each record in block order.
std::vector<uint8_t> WriteTransferBlock(GeoObject* chain, int16_t lowStamp, int16_t rootStamp,
                                        std::vector<GeoObject*>* sources = nullptr);
int32_t GetTransferRecordSize(const GeoObject* obj, int16_t rootStamp);

// The selection closed over what rebuilds it (hidden ancestors, undefined
// dependants, the coordinate system), written as a block; Copy without Shift
// and Make Script. Empty when nothing could be written.
std::vector<uint8_t> CopyWithAncestors(std::vector<GeoObject*>* sources = nullptr);

// What a check of a block found.
struct TransferBlockInfo {
    int16_t count = 0;
    int16_t coordinateUse = cuNone;
    CoordinateBlock axes;              // how the source's axes looked (use word included)
    int32_t largestRecord = 0;
    std::vector<size_t> recordOffsets; // start of each record in the block
};
// Whether the bytes are a whole, consistent block; nullopt and the reason when not.
std::optional<TransferBlockInfo> CheckTransferBlock(const uint8_t* data, size_t size, std::string* why = nullptr);

struct TransferReadResult {
    std::vector<GeoObject*> built; // the objects made, in record order
    // The coordinate system the paste made, which its undo takes away with
    // it: for a block that carries its own, the system, then its x axis and
    // its y axis; for a block that uses the drawing's, when the drawing had
    // none, the new origin and unit point, the system, its y and its x axis.
    std::vector<GeoObject*> coordinateSystem;
    bool locusDropped = false;     // a locus was left out
};
// The head of record i of a checked block: its construction (free for the
// objects that travel free) and its parents by record index.
struct TransferRecordHead {
    uint8_t construction = 0;
    std::vector<int16_t> parents;
};
TransferRecordHead ReadTransferRecordHead(const std::vector<uint8_t>& block, const TransferBlockInfo& info, int16_t i);

// Rebuilds the objects of a checked block in CurrentDravel, moved by (dx, dy),
// and selects them. A block that uses the drawing's coordinate system makes
// one where the copied one stood when the drawing has none, and its system
// and axes stand for the drawing's; a block with a system of its own builds
// it with new axes. Loci without what defines them are left out. False when
// memory ran out part way: the objects made so far stay in the drawing.
bool ReadTransferBlock(const std::vector<uint8_t>& block, const TransferBlockInfo& info, int16_t dx, int16_t dy,
                       TransferReadResult& result);

// What the block needs of the owner of pictures: a picture's payload (its
// stream header and its object's stream, pictureDataSize bytes) written into
// the block, and a picture made again from one, not yet in the drawing.
struct TransferBlockServices {
    Service<int32_t(const GeoObject* picture)> pictureDataSize{"pictureDataSize"};
    Service<bool(uint8_t* buffer, GeoObject* picture)> writePictureData{"writePictureData"};
    Service<GeoObject*(const uint8_t* payload, size_t size, int16_t typeId)> readPicture{"readPicture"};
};
TransferBlockServices& GetTransferBlockServices();

// A picture's payload begins with its 50-byte stream header.
constexpr int32_t kPictureStreamHeader = 50;

// The selection as text: a caption's text, a measurement's line, several
// measurements one line each; nullopt when the selection has no text form.
std::optional<std::string> MakeSelectionText(GeoObject* chain);

} // namespace vistrel
