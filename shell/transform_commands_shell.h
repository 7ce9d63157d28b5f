#pragma once
// The Transform menu's side of the transformations: the commands of the
// marks, the transformations and the custom transformations reach their
// routines, and the menu lists the custom transformations of the drawing
// now current, oldest first, the first nine with Ctrl+1 to Ctrl+9.
#include <cstddef>

namespace vistrel {

struct Dravel;

// Items 501..513 with their separators.
constexpr size_t kBuiltInTransformItems = 14;
// Commands 515..565.
constexpr size_t kMaxCustomTransformItems = 51;

// Items after the built-in ones: "Delete Transformation...", a separator and
// one item per definition of the drawing (none: nothing after them).
void RebuildTransformMenuFor(const Dravel* dravel);

void InstallTransformCommands();

} // namespace vistrel
