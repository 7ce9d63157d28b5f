#include "shell/shell_services.h"

#include "commands/commands_services.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "scripts/scripts_services.h"

namespace vistrel {

uint16_t InteractionModes = 0;
uint8_t ShiftDown = 0;
uint8_t ColourDisplay = 1;
uint8_t ThickPenWidth = 2;
uint8_t PrintMode = 0;
RECT ScaledClipRect;
int16_t PointHitMargin = 0;
uint8_t ResumeEditingAfterDialog = 0;

bool InitApplicationGlobals()
{
    InstallCommandsServices();
    InstallScriptsServices();
    InstallShellServices();
    return LoadTypeTable();
}

void DoneApplicationGlobals() {}

void RemarkObjectStamps(Dravel& d)
{
    constexpr int16_t kPlain = static_cast<int16_t>(0x8001);
    constexpr int16_t kSelected = static_cast<int16_t>(0x8002);
    constexpr int16_t kHidden = static_cast<int16_t>(0x8003);
    if (d.stamp < kHidden)
        d.stamp = kHidden;
    uint8_t anyHidden = 0;
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->selPrev || (o->hidden && o->parentChain == 0))
            o->stamp = kSelected;
        else if (o->hidden)
            o->stamp = kHidden;
        else
            o->stamp = kPlain;
        if (o->defined && o->hidden && o->kind != okCoordSystem)
            anyHidden = 1;
    }
    d.anyHidden = anyHidden;
    d.stamp = kHidden;
}

void IdleStep()
{
    IdleMemoryCheck();
    if (CurrentDravel)
        RemarkObjectStamps(*CurrentDravel);
}

void InitOle() { DravelSerialCounter = 0; }
void ResetStatusPrompt() {}
void SetStatusPrompt(int32_t, uint8_t) {}
void ShowMessageBlinkingObject(int16_t, GeoObject*) {}
void CheckMenuCommand(int32_t, uint8_t) {}
void SetMenuCommandText(int32_t, const char*, uint8_t) {}
void ShowColourSubmenu(uint8_t, uint8_t) {}
void UpdateUndoRedoEnable() {}
void RefreshMenusForSelection() {}
void DescribeToolLocation(Dravel*) {}
void UpdateClipRect() {}
RECT GetVisibleBounds() { return CurrentDravel ? CurrentDravel->visibleRect : RECT{}; }

void ReleaseOleObject(GeoObject* obj, bool)
{
    // Without an OLE client library a picture holds only the data its file gave.
    FreePayloadData(obj);
}

void DrawOleObject(GeoObject*) {}
void InvertOleObjectHandles(GeoObject*) {}

void InstallShellServices()
{
    ServiceHooks& hooks = GetServiceHooks();
    hooks.releaseOleObject = ReleaseOleObject;
    hooks.resetStatusPrompt = ResetStatusPrompt;
}

} // namespace vistrel
