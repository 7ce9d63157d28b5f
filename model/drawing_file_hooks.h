#pragma once
// What the drawing file reader and writer need of the layers above: the
// geometry engine (recomputation, coordinate systems, loci), text measuring,
// the measurement and table services, custom transformations, the tool
// palette and the document window. Each layer installs its part at start-up;
// an empty member does the least it can (nothing, or "cannot" where a record
// of that layer cannot exist without it).
#include <cstdint>
#include <functional>
#include <string>

#include "model/numeric_helpers.h"
#include "platform/service.h"

namespace vistrel {

struct GeoObject;
class FileStream;

// The stored fields of a coordinate system (geometry's record).
struct CoordSystemFileData {
    RealPoint origin;
    double unitLength = 0;   // pixels per unit
};

// The stored fields of a locus (geometry's record).
struct LocusFileData {
    GeoObject* traced = nullptr;
    int32_t sampleCount = 0;
    uint8_t closedPath = 0;
    uint8_t drawConnected = 0;
};

// Numbers of the objects read so far: entry i is the object read as number i.
struct PointerArrayView {
    GeoObject* const* entries = nullptr;
    int32_t count = 0;   // valid numbers are 1 .. count
    GeoObject* At(int32_t number) const { return number >= 1 && number <= count ? entries[number] : nullptr; }
};

struct DrawingFileHooks {
    // Geometry --------------------------------------------------------------------
    // Puts a locus's parents in the file's order (toFile false) or back (true).
    Service<void(GeoObject*, bool)> flipLocusParents{"flipLocusParents"};
    Service<GeoObject*(uint8_t construction, const CoordSystemFileData&)> newCoordinateSystem{"newCoordinateSystem"};
    Service<bool(const GeoObject*, CoordSystemFileData&)> getCoordSystem{"getCoordSystem"};
    Service<GeoObject*(const LocusFileData&)> newLocus{"newLocus"};
    Service<bool(const GeoObject*, LocusFileData&)> getLocus{"getLocus"};
    // Sets an arc's startAngle and endAngle from its points.
    Service<void(GeoObject*)> computeArcAngles{"computeArcAngles"};
    // Whether the parents an object was read with fit its construction (their
    // number and kinds); a file that breaks this is damaged. Default: true.
    Service<bool(const GeoObject*)> constructionIsSound{"constructionIsSound"};
    // Polygon world vertices for the file (default: the interior's own).
    Service<const RealPoint*(const GeoObject*)> getPolygonWorldVertices{"getPolygonWorldVertices"};

    // Text measuring ----------------------------------------------------------------
    Service<int16_t()> buttonIconWidth{"buttonIconWidth"};
    // Installed fonts: FontCount, the face name of entry i, DefaultFontIndex.
    Service<int16_t()> fontCount{"fontCount"};
    Service<std::string(int16_t)> fontName{"fontName"};
    Service<int16_t()> defaultFontIndex{"defaultFontIndex"};

    // Measurements, tables, custom transformations ----------------------------------
    Service<bool(GeoObject*)> compileCalculation{"compileCalculation"};      // default: true (nothing compiled)
    Service<void(GeoObject*)> rebuildMeasurementName{"rebuildMeasurementName"};
    Service<int32_t(int16_t&)> getTransformationsRecordSize{"getTransformationsRecordSize"};  // default: 0
    Service<bool(int16_t, FileStream&)> writeTransformationsRecord{"writeTransformationsRecord"};
    // The whole body of record 2005 (2006 with macForm: the big-endian
    // edition's layout); false stops the records with the drawing opened.
    Service<bool(const uint8_t* body, int32_t length, const PointerArrayView&, bool macForm)> readTransformationsRecord{
        "readTransformationsRecord"};
    Service<void(uint8_t tool)> selectTool{"selectTool"};

    // The document window -----------------------------------------------------------
    // Outer size of the drawing's document window, stored on save; on open the
    // window is made at the size the file's probe read.
    Service<void(int16_t& width, int16_t& height)> windowSize{"windowSize"};
    // Gives the window the stored outer size, keeping its place: a file
    // without the magic, whose probe cannot tell the size.
    Service<void(int16_t width, int16_t height)> setWindowSize{"setWindowSize"};
    // umSetToolVariant to the tools palette.
    Service<void(int16_t wParam, int32_t lParam)> setToolVariant{"setToolVariant"};
    Service<void(int16_t& width, int16_t& height)> paneClientSize{"paneClientSize"};
    Service<void()> resetOffWorld{"resetOffWorld"};
    Service<void()> updateLinksOnOpen{"updateLinksOnOpen"};
    Service<void()> updateDravelMenus{"updateDravelMenus"};
    // The OLE client library: the object's data for the file, and loading a
    // read object (false: it could not be loaded). Default: the record keeps
    // the stored bytes and writes them back unchanged.
    Service<bool(GeoObject*, int32_t& size, const uint8_t*& data)> oleObjectData{"oleObjectData"};
    Service<bool(GeoObject*)> oleLoadObject{"oleLoadObject"};
    // Undo of a drawing read with history: the x axis's creation record, and
    // hiding the hidden objects again with one record. Defaults: nothing, and
    // hiding them without a record.
    Service<void(GeoObject* xAxis)> recordCoordSystemUndo{"recordCoordSystemUndo"};
    Service<void(GeoObject* chain)> hideObjects{"hideObjects"};
    // OLE client document saved.
    Service<void()> oleDocumentSaved{"oleDocumentSaved"};
};

DrawingFileHooks& GetDrawingFileHooks();

} // namespace vistrel
