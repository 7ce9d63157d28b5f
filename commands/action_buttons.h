#pragma once
// Action buttons: objects of the drawing that perform a stored action when
// the user double-clicks them or chooses Perform Button. A Move button moves
// points to their destinations at a chosen speed, Show and Hide buttons show
// or hide their objects, an Animate button runs an animation of points along
// paths, and a Series button runs its member buttons one after another with
// the pauses each member asks for, one member per idle step. Their objects
// are their parents: deleting one makes the button free, and a free button
// does nothing.
//
// The Animate command and the Animate button command pair every selected
// point with a path (BuildAnimationList), let the user change the pairing in
// the animation dialog, check that every point can move and no path moves
// with them, and start the animation or store it in a new button.
#include <cstdint>
#include <string>

#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/service.h"

namespace vistrel {

// The dialogs of the window layer.
struct ActionButtonHooks {
    // The move speed dialog (174): speed 0 slow .. 3 instant; false when cancelled.
    Service<bool(uint8_t& speed)> runMoveSpeedDialog{"runMoveSpeedDialog"};
    // The animation dialog (158) over AnimationTable; true when closed with
    // its Animate button.
    Service<bool()> runAnimationDialog{"runAnimationDialog"};
    // Waits ms milliseconds of the program's clock, the window painting
    // meanwhile; true when a press of the mouse ended the wait early.
    Service<bool(uint32_t ms)> waitForClick{"waitForClick"};
};
ActionButtonHooks& GetActionButtonHooks();

// Commands of the Edit > action buttons submenu.
constexpr int32_t cmEditButtonMove = 2100;
constexpr int32_t cmEditButtonAnimate = 2101;
constexpr int32_t cmEditButtonHideShow = 2102;
constexpr int32_t cmEditButtonSeries = 2105;
constexpr int32_t cmEditButtonPerform = 2108;

constexpr int32_t kButtonNameBase = 2192;   // + ActionButtonType

// chain: the selection as a scratch chain (the last selected first); a Move
// button takes it as (destination, moving point) pairs. nullptr for an
// Animate button, which takes AnimationTable.
bool NewActionButton(GeoObject* chain, ActionButton*& button, uint8_t type);
bool AskMoveSpeed(uint8_t& speed);
void RunSeriesStep();
// Whether the object is a button of the current drawing that can be performed.
bool IsLiveButton(const GeoObject* obj);
bool IsSeriesButton(const GeoObject* obj);
void PrepareAnimationSteps();
void BuildAnimationList();
void ActionButtonCommand(int32_t id);

// The sentence of animation entry e (1-based) for the dialog's list, the
// text of its edit row (too wide: without the point's type) and the item of a path.
std::string AnimationSentence(int e);
std::string AnimationPointText(int e, bool withType);
std::string AnimationPathItem(const GeoObject* path);

// PerformActionButton, ShowObjects, StopAnimation and StartAnimation are
// declared with the other entry points in commands/commands_services.h.

void InstallActionButtonServices();

} // namespace vistrel
