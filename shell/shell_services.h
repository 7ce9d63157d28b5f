#pragma once
// What the model, geometry and rendering use of the application shell:
// start-up and exit of the shared globals, the idle step's work on the
// current drawing, the interaction modes, the output globals, the picture
// payload and the entry points the lower layers call. Until the shell is
// built these do the least their callers rely on; the start-up loads the
// tables these records need and installs the services of every layer.
#include <cstdint>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/screen_types.h"

namespace vistrel {

// Bits of InteractionModes.
enum InteractionMode : uint16_t {
    imTracesShown = 0x0002,
    imTextEditing = 0x0004,
    imBalloonShown = 0x0008,
    imLogoShown = 0x0010,
    imBlinking = 0x0020,
    imToolChooserOpen = 0x0040,
    imCalculatorOpen = 0x0080,
    imTypedCommand = 0x0100,
    imToolPrompt = 0x0200,
    imPickDialog = 0x0400,
    imScriptTool = 0x0800,
    imScriptWindowActive = 0x1000,
};
extern uint16_t InteractionModes;

extern uint8_t ShiftDown;
extern uint8_t ColourDisplay;
extern uint8_t ThickPenWidth;     // 2 except while printing
extern uint8_t PrintMode;         // 1 printing a page, 2 copying to the clipboard, 0 otherwise
extern RECT ScaledClipRect;       // the part of the drawing being output
extern int16_t PointHitMargin;    // minus the screen width / 160
extern uint8_t ResumeEditingAfterDialog;

// The client side of a picture's OLE object (OleObjectRecord.client).
struct OleClientBlock {
    void* vtbl = nullptr;
    int32_t version = 0;
    void* object = nullptr;
    int32_t dravelSerial = 0;
    GeoObject* record = nullptr;
    Dravel* dravel = nullptr;
};

// Start-up and exit of the shared globals: the type table and the services
// of the commands, scripts and shell. False when a table is missing.
bool InitApplicationGlobals();
void DoneApplicationGlobals();

// The idle step's work on the current drawing: the memory rules, then the
// objects' stamps re-marked (0x8002 selected, or hidden without parents;
// 0x8003 hidden; 0x8001 otherwise) and the counter set to 0x8003, and
// Dravel.anyHidden kept.
void IdleStep();
void RemarkObjectStamps(Dravel& dravel);

void InitOle();  // DravelSerialCounter := 0
void ResetStatusPrompt();
void SetStatusPrompt(int32_t n, uint8_t flag);
void ShowMessageBlinkingObject(int16_t titleId, GeoObject* object);
void CheckMenuCommand(int32_t id, uint8_t check);
void SetMenuCommandText(int32_t id, const char* text, uint8_t enabled);
void ShowColourSubmenu(uint8_t style, uint8_t interior);
void UpdateUndoRedoEnable();
void RefreshMenusForSelection();
void DescribeToolLocation(Dravel* dravel);
void UpdateClipRect();
RECT GetVisibleBounds();
void ReleaseOleObject(GeoObject* obj, bool close);
void DrawOleObject(GeoObject* picture);
void InvertOleObjectHandles(GeoObject* picture);

void InstallShellServices();

} // namespace vistrel
