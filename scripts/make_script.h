#pragma once
// Make Script: the selected part of a drawing, closed over what rebuilds it,
// becomes a new script as if its construction had been recorded. Each
// constructed object of the closure is fed to the recorder as its
// construction would have recorded it; free objects become givens when a
// step first needs them. With shift the new script goes on recording.
#include <cstdint>

namespace vistrel {

void MakeScript(bool shift);

constexpr int16_t kMakeScriptObjectLimit = 771;

} // namespace vistrel
