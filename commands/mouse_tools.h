#pragma once
// What a left-button press and a double-click in a drawing pane do, by the
// drawing's tool and the Shift, Ctrl and Tab keys. The straightedge, compass
// and marquee run their own rubber-band loops on the motion loop inside the
// press; the arrows select and arm a drag that the idle step hands to the
// drag engine. Everything works on CurrentDravel and draws into CurrentDC.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// Key state of a press (the MK_ bits of the message and the Tab key).
struct PressKeys {
    bool shift = false;
    bool control = false;
    bool tab = false;
};

extern POINT ToolDragAnchor;      // fixed end of the rubber band
extern POINT ToolDragPoint;       // moving end, after snapping
extern GeoObject* ToolFirstPoint; // the point taken at the press of a straightedge or compass gesture
extern uint8_t FirstPointOrigin;  // ConstructOutcome
extern uint8_t SecondPointOrigin;
extern uint8_t PressedOnObject;   // the last press went through the arrow's picking

// The parts of other layers the tools route to. Empty members do the least:
// nothing happens.
struct MouseToolHooks {
    Service<void(POINT)> textToolClick{"textToolClick"};
    Service<void(POINT)> editObjectTextAt{"editObjectTextAt"};
    Service<void(GeoObject*)> showObjectInfo{"showObjectInfo"};
    Service<void(POINT, GeoObject*)> showObjectBalloon{"showObjectBalloon"};
    Service<void(POINT)> runScriptTool{"runScriptTool"};              // a press while the script tool is active
    Service<int()> scriptPlayerCount{"scriptPlayerCount"};
    Service<void(GeoObject*, POINT fixedCorner)> resizeOleObject{"resizeOleObject"};
    Service<void(GeoObject*)> markMirror{"markMirror"};
    Service<void(GeoObject*)> addTableEntry{"addTableEntry"};
    Service<void(GeoObject*)> performActionButton{"performActionButton"};
    Service<void(GeoObject* obj, int verb)> activateOleObject{"activateOleObject"};
    Service<void(bool shift, bool ctrl)> runCalculatorDialog{"runCalculatorDialog"};
    // The format dialog of a measurement or calculation; true on OK.
    Service<bool(GeoObject* measurement)> runMeasureFormatDialog{"runMeasureFormatDialog"};
    // Moves the pane's pixels for a view that moved by (dx, dy); afterwards
    // the pane takes no repaint for it and updates its scroll bars.
    Service<void(int dx, int dy)> scrollPane{"scrollPane"};
    Service<void(bool vertical)> paneScrolled{"paneScrolled"};
    // The recording script's counters: saved at a gesture's press, put back when it made nothing.
    Service<void()> saveScriptCounters{"saveScriptCounters"};
    Service<void()> restoreScriptCounters{"restoreScriptCounters"};
    // The pane's cursor := ToolCursors entry (10: the text tool over a label).
    // Status prompt n (block 4100).
    Service<void(int n)> setStatusPrompt{"setStatusPrompt"};
    // The caption editor: the pane's press is ended at p (logical), then the
    // editor opens over the caption with the caret at offset from its top-left.
    Service<void(POINT p)> endPanePress{"endPanePress"};
    Service<void(GeoObject* caption, POINT offset)> editCaptionAt{"editCaptionAt"};
    // A new caption's editor over a box in device coordinates.
    Service<void(const RECT& deviceBox)> openNewCaptionEditor{"openNewCaptionEditor"};
};
MouseToolHooks& GetMouseToolHooks();

void InitPaneMouseUnit();

// The pane's left-button press and double-click, point in logical coordinates.
void PaneMouseDown(POINT p, PressKeys keys);
void PaneDoubleClick(POINT p, PressKeys keys);

// The corner zones of a selected caption or picture: 9 x 9 squares reaching
// 3 px outside the bounds. fixedCorner receives the opposite corner.
bool HitCornerHandle(POINT p, const GeoObject& obj, POINT& fixedCorner);

// Drags the corner opposite fixedCorner of a selected plain caption, the text
// re-flowing into the box, over a snapshot of the drawing without it. The new
// box is a lasting change that undo does not take back.
void ResizeCaptionBox(GeoObject* caption, POINT fixedCorner);

// The text tool's press at p: on a caption its editor opens with the caret
// where the user clicked; elsewhere a box dragged from p opens the editor of
// a new caption (a click opens nothing).
void TrackCaptionBoxDrag(POINT p, GeoObject* caption);

// The scroll step that brings p into view: one axis only, the larger offset,
// horizontal when equal; (0, 0) when the content extent is empty.
POINT AutoScrollOffset(POINT p, const RECT& visible, const RECT& extent);
void AutoScrollPane(POINT p);

// Takes a point that a gesture created out of the drawing again, and gives
// its automatic label back.
void RemoveToolPoint(GeoObject* point);

void EndTextEditIfActive();

} // namespace vistrel
