#pragma once
// Puts the geometry engine behind the hooks the model declares for it (the
// drawing file's recomputation, coordinate systems, arcs and polygons) and
// installs the engine's own path projections. Called once at start-up, and
// by tests that read or write drawings through the real engine.

namespace vistrel {

void InstallGeometryHooks();

} // namespace vistrel
