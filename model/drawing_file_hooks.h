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
    std::function<void(GeoObject*)> recomputeObject;
    std::function<void(GeoObject*)> updateObjectScreenGeometry;
    // Puts a locus's parents in the file's order (toFile false) or back (true).
    std::function<void(GeoObject*, bool)> flipLocusParents;
    std::function<GeoObject*(uint8_t construction, const CoordSystemFileData&)> newCoordinateSystem;
    std::function<bool(const GeoObject*, CoordSystemFileData&)> getCoordSystem;
    std::function<GeoObject*(const LocusFileData&)> newLocus;
    std::function<bool(const GeoObject*, LocusFileData&)> getLocus;
    // Sets an arc's startAngle and endAngle from its points.
    std::function<void(GeoObject*)> computeArcAngles;
    // Whether the parents an object was read with fit its construction (their
    // number and kinds); a file that breaks this is damaged. Default: true.
    std::function<bool(const GeoObject*)> constructionIsSound;
    // Polygon world vertices for the file (default: the interior's own).
    std::function<const RealPoint*(const GeoObject*)> getPolygonWorldVertices;

    // Text measuring ----------------------------------------------------------------
    std::function<void(GeoObject*)> measureLabel;
    std::function<void(GeoObject*, bool)> measureCaption;
    std::function<void(GeoObject*)> updateLineLabelAnchors;
    std::function<int16_t()> buttonIconWidth;
    // Installed fonts: FontCount, the face name of entry i, DefaultFontIndex.
    std::function<int16_t()> fontCount;
    std::function<std::string(int16_t)> fontName;
    std::function<int16_t()> defaultFontIndex;

    // Measurements, tables, custom transformations ----------------------------------
    std::function<bool(GeoObject*)> compileCalculation;      // default: true (nothing compiled)
    std::function<void(GeoObject*, uint8_t, uint8_t)> updateMeasurementValue;
    std::function<void(GeoObject*)> rebuildMeasurementName;
    std::function<void(GeoObject*)> layoutTable;
    std::function<void(GeoObject*)> insertTableDescriptorRow;
    std::function<int32_t(int16_t&)> getTransformationsRecordSize;  // default: 0
    std::function<bool(int16_t, FileStream&)> writeTransformationsRecord;
    std::function<bool(FileStream&, const PointerArrayView&, uint8_t macForm)> readTransformationsRecord;
    std::function<void(uint8_t tool)> selectTool;

    // The document window -----------------------------------------------------------
    // Outer size of the drawing's document window: stored on save, given back on open.
    std::function<void(int16_t& width, int16_t& height)> windowSize;
    std::function<void(int16_t width, int16_t height)> setWindowSize;
    // umSetToolVariant to the tools palette.
    std::function<void(int16_t wParam, int32_t lParam)> setToolVariant;
    std::function<void(int16_t& width, int16_t& height)> paneClientSize;
    std::function<void()> resetOffWorld;
    std::function<void()> updateLinksOnOpen;
    std::function<void()> updateDravelMenus;
    // The OLE client library: the object's data for the file, and loading a
    // read object (false: it could not be loaded). Default: the record keeps
    // the stored bytes and writes them back unchanged.
    std::function<bool(GeoObject*, int32_t& size, const uint8_t*& data)> oleObjectData;
    std::function<bool(GeoObject*)> oleLoadObject;
    // Undo of a drawing read with history: the x axis's creation record, and
    // hiding the hidden objects again with one record. Defaults: nothing, and
    // hiding them without a record.
    std::function<void(GeoObject* xAxis)> recordCoordSystemUndo;
    std::function<void(GeoObject* chain)> hideObjects;
    // Deletes a chain of objects with their dependants, redrawing nothing.
    std::function<void(GeoObject* chain)> deleteObjectsWithDependants;
    // OLE client document saved.
    std::function<void()> oleDocumentSaved;
    // Sets SelectionMarksHidden (selection marks are not drawn while the
    // selection record is read) and returns its former value.
    std::function<uint8_t(uint8_t hidden)> setSelectionMarksHidden;
    // A notice of an extension record for readers that do not know it.
    std::function<void(const std::string& text)> showNotice;
};

DrawingFileHooks& GetDrawingFileHooks();

} // namespace vistrel
