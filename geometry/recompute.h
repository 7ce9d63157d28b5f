#pragma once
// RecomputeObject brings one object up to date with its direct parents. It
// decides whether the object exists in the current configuration (its
// `defined` flag) and, when it does, recomputes its drawing coordinates and
// the screen data that follow directly from them, by its construction kind.
// It never visits children: callers recompute parents before dependants.
//
// Two phases, both chosen by the construction kind through one table:
//   1. definedness: a rule over the parents (RecomputeDefinedRule);
//   2. geometry: a small function of the kind's family. It may still clear
//      `defined`, and then stops; fields not yet written keep their values.
// An undefined object keeps its last coordinates and screen data.
//
// The family functions live in recompute_points.cpp, recompute_straight.cpp,
// recompute_circles.cpp, recompute_transforms.cpp, recompute_measures.cpp,
// recompute_coordinates.cpp and recompute_loci.cpp. Adding a kind is one row
// in recompute.cpp and one function in its family's file.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

void RecomputeObject(GeoObject& object);

enum class RecomputeDefinedRule : uint8_t {
    parent1,     // parent 1 defined
    parents12,   // parents 1 and 2 defined
    parents123,  // parents 1, 2 and 3 defined
    all,         // every parent in the chain defined; none at all counts as defined
    always,      // defined := 1
    kept,        // flag unchanged and nothing computed
    table,       // see RecomputeTable
};

using RecomputeGeometry = void (*)(GeoObject& object);

// Bit set of the ObjectKinds a construction makes (bit k for kind k).
using ObjectKindSet = uint32_t;
constexpr ObjectKindSet KindBit(ObjectKind kind) { return ObjectKindSet{1} << kind; }
constexpr ObjectKindSet kAnyKind = ~ObjectKindSet{0};

struct RecomputeRow {
    RecomputeDefinedRule defined;
    RecomputeGeometry geometry;   // nullptr: nothing to compute
    // The kinds an object of this construction has. A damaged file may pair
    // a construction with another kind: such an object is undefined rather
    // than given geometry its record has no room for.
    ObjectKindSet kinds = kAnyKind;
};

// The row of a construction code; codes outside 0..67 (a damaged file) get
// the row of the reserved codes, which changes nothing.
const RecomputeRow& RecomputeRowOf(int construction);

// True while the locus sampler recomputes a locus chain: measurements are
// then neither moved nor laid out again.
extern uint8_t LocusSamplingActive;

} // namespace vistrel
