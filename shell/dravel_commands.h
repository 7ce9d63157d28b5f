#pragma once
// The commands of a drawing window that the frame does not handle itself:
// Edit, Display, Construct, Transform, Graph and Work items, and the keys
// with no menu item. Each id maps to one small handler in a table; nearly
// every handler hands the work to the routine that owns it and works on the
// window's drawing, which it makes current first.
//
// Work that belongs to parts of the program not present yet (printing, the
// clipboard, OLE, transformations, marks, tables, coordinate systems, plots,
// scripts, the dialogs of labels and text) goes through DravelCommandHooks;
// an empty hook does nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/text_style.h"
#include "platform/service.h"

namespace vistrel {

// Shift held now (not the state taken when the menu opened) is the input
// state of the tool location hooks (shell/idle.h).
struct DravelCommandHooks {
    // Printing.
    Service<void(Dravel* dravel)> printPreview{"printPreview"};
    Service<void(Dravel* dravel)> printDrawing{"printDrawing"};

    // Clipboard and embedded objects. shift: the Shift key held now.
    Service<void(bool cut, bool shift)> cutOrCopy{"cutOrCopy"};
    Service<void()> copyTraces{"copyTraces"};          // the copy-traces dialog and a picture copy
    Service<void()> pasteObjects{"pasteObjects"};
    Service<void()> pasteLink{"pasteLink"};
    Service<void()> linksDialog{"linksDialog"};
    Service<void()> insertObject{"insertObject"};

    // The caption editor while a caption is edited in place.
    Service<void()> selectAllCaptionText{"selectAllCaptionText"};
    Service<void()> refitCaptionEditor{"refitCaptionEditor"};

    // Dialogs. The text size dialog answers the size chosen, 0 when cancelled.
    Service<int16_t(int16_t startSize)> runTextSizeDialog{"runTextSizeDialog"};
    // True on OK, with style changed to the chosen one.
    Service<bool(TextStyle& style, GeoObject* selectionChain)> runTextStyleDialog{"runTextStyleDialog"};
    Service<void()> runRelabelGroupDialog{"runRelabelGroupDialog"};
    Service<void(GeoObject* obj)> runRelabelDialog{"runRelabelDialog"};
    Service<void()> preferencesDialog{"preferencesDialog"};
    Service<void(int32_t context)> showHelpTopic{"showHelpTopic"};

    // Constructions of other families.
    Service<void(bool shift)> constructLocus{"constructLocus"};
    // kind 0 translate, 1 rotate, 2 dilate, 3 reflect; shift: onto themselves.
    Service<void(int kind, bool shift)> transformSelection{"transformSelection"};
    Service<void()> markVector{"markVector"};
    Service<void()> markDistance{"markDistance"};
    Service<void()> markAngle{"markAngle"};
    Service<void()> markRatio{"markRatio"};
    Service<void(GeoObject* newest, GeoObject* earlier)> defineTransformation{"defineTransformation"};
    Service<void()> deleteTransformation{"deleteTransformation"};

    // Tables.
    Service<void(GeoObject* table)> flipTable{"flipTable"};
    // The selected objects in the order they were selected.
    Service<void(PointerArray* objects)> tabulateSelection{"tabulateSelection"};

    // Coordinate systems, grids and plots.
    Service<void()> defineCoordinateSystem{"defineCoordinateSystem"};
    Service<void()> toggleGrid{"toggleGrid"};
    // The default system when the drawing has none, its grid shown or hidden.
    Service<void(bool showGrid)> ensureCoordinateSystem{"ensureCoordinateSystem"};
    Service<void(int kind)> setGridKind{"setGridKind"};   // 1 polar, 2 rectangular
    Service<void(GeoObject* chain)> plotMeasurements{"plotMeasurements"};
    Service<void()> runPlotPointsDialog{"runPlotPointsDialog"};

    // Scripts.
    Service<void(bool shift)> makeScript{"makeScript"};
    Service<void()> showScriptToolComment{"showScriptToolComment"};
    Service<bool()> scriptToolLoaded{"scriptToolLoaded"};
    // The folder dialog on a copy of the folder preference; true when it changed.
    Service<bool(uint8_t& hasFolder, std::string& folder)> chooseScriptToolFolder{"chooseScriptToolFolder"};
    // Discards the script-tool menu (force, or when its scan was complete)
    // and scans the folder again.
    Service<void(bool force)> resetScriptToolMenu{"resetScriptToolMenu"};
};
DravelCommandHooks& GetDravelCommandHooks();
// The style bits the text style dialog left unmixed when it closed; the Font
// command changes only those.
extern int16_t TextStyleDialogMask;

// Carries out command id in dravel's window; false when the id is not one
// of the window's commands. fromAccelerator: the command came from a key.
bool DravelCommand(Dravel* dravel, int32_t id, bool fromAccelerator);
bool IsDravelCommand(int32_t id);

// Construct and mark commands given by their keys beep and do nothing while
// a preference keeps their menu out of the menu bar.
enum class BeepRule : uint8_t { None, ConstructMenu, TransformMenu };
BeepRule BeepRuleOf(int32_t id);
// True when the command must beep instead of running.
bool ConstructBeepRule(int32_t id, bool fromAccelerator);

// The text style the selection has in common: font -1 and size 0 where they
// differ, the style bits they all have; the title style when no text-like
// object is selected.
TextStyle CommonSelectionTextStyle(GeoObject* selection);

// The Construct popup's interior item (position 14) and its command id, 0 when greyed.
int32_t CurrentInteriorCommand();

// Puts the commands into the window's hook and the frame's command hooks
// whose work exists.
void InstallDravelCommands();

// Command ids handled here.
constexpr int32_t cmPrintPreview = 109;
constexpr int32_t cmPrint = 110;
constexpr int32_t cmRedo = 201;
constexpr int32_t cmPasteLink = 208;
constexpr int32_t cmSelectAll = 211;
constexpr int32_t cmSelectParents = 212;
constexpr int32_t cmSelectChildren = 213;
constexpr int32_t cmToolbox = 215;
constexpr int32_t cmLinks = 218;
constexpr int32_t cmInsertObject = 219;
constexpr int32_t cmUndoAll = 250;
constexpr int32_t cmRedoAll = 251;
constexpr int32_t cmHide = 306;
constexpr int32_t cmShowAllHidden = 307;
constexpr int32_t cmLabels = 308;
constexpr int32_t cmRelabel = 309;
constexpr int32_t cmTrace = 310;
constexpr int32_t cmAnimate = 312;
constexpr int32_t cmPreferences = 314;
constexpr int32_t cmObjectInfo = 320;
constexpr int32_t cmPointOnObject = 400;
constexpr int32_t cmIntersection = 401;
constexpr int32_t cmMidpoint = 402;
constexpr int32_t cmStraightThroughPoints = 404;
constexpr int32_t cmPerpendicular = 405;
constexpr int32_t cmParallel = 406;
constexpr int32_t cmAngleBisector = 407;
constexpr int32_t cmCircleCentrePoint = 409;
constexpr int32_t cmCircleCentreRadius = 410;
constexpr int32_t cmArcThroughPoints = 411;
constexpr int32_t cmArcOnCircle = 412;
constexpr int32_t cmInterior = 413;
constexpr int32_t cmPolygonInterior = 414;
constexpr int32_t cmCircleInterior = 415;
constexpr int32_t cmSectorInterior = 416;
constexpr int32_t cmArcSegmentInterior = 417;
constexpr int32_t cmLocus = 419;
constexpr int32_t cmConstructHelp = 420;
constexpr int32_t cmMarkCentre = 506;
constexpr int32_t cmMarkMirror = 507;
constexpr int32_t cmTabulate = 617;
constexpr int32_t cmAddEntry = 618;
constexpr int32_t cmSnapToGrid = 702;
constexpr int32_t cmTextSizeOther = 3307;
constexpr int32_t cmChooseFont = 3399;
constexpr int32_t cmCut = 24320;
constexpr int32_t cmCopy = 24321;
constexpr int32_t cmPaste = 24322;
constexpr int32_t cmClear = 24324;
constexpr int32_t cmUndo = 24325;

} // namespace vistrel
