#pragma once
// Opaque handles of window-system objects. The window layer hands them out and
// is the only one that looks inside; lower layers only pass them along.

namespace vistrel {

struct WindowObject;
struct CursorObject;

using WindowHandle = WindowObject*;   // nullptr: no window
using CursorHandle = CursorObject*;   // nullptr: no cursor

} // namespace vistrel
