#pragma once
// A drawing built from the keyboard: every character typed into a drawing
// window goes to ProcessTypedKey, which feeds the typed-command parser and,
// on Enter, carries the command out: it deletes the selection, runs a menu
// command, selects a named object or constructs, first making the points the
// words name but that do not exist yet at free places of the view. The Tab
// key's short tap selects the next object of the same kind.
#include <cstdint>

#include "platform/service.h"

namespace vistrel {

struct Dravel;

void ProcessTypedKey(int character, bool ctrl, bool shift);
void SelectNextOfKind();

// A new free point at a random free place of the view, labelled with word k
// (1-based) when it is not empty; it is left selected.
void NewTypedPoint(int k);

// The window layer runs a typed menu command as if it were chosen from the
// menu.
struct TypedCommandServices {
    Service<void(int32_t id)> runMenuCommand{"runMenuCommand"};
};
TypedCommandServices& GetTypedCommandServices();

// The typed-command services of the layers below (the pane's characters, the
// end of the typed-command mode).
void InstallTypedCommandServices();

} // namespace vistrel
