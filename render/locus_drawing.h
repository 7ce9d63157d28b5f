#pragma once
// Loci on the screen and on paper. On the screen a locus is drawn from its
// stored samples: a point locus as a polyline that breaks where the curve
// jumps (or as small crosses), a locus of a straight object as the family of
// its drawn parts, a locus of a circle as the family of its circles. For
// printing and metafiles a point locus is evaluated afresh, more densely, so
// that the printed curve is smooth at the printer's resolution.
#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// With the pen and brush selected in CurrentDC.
void DrawLocusSamples(GeoObject* locus);
// The inverted 6 x 6 handles of a selected locus; a second call removes them.
void InvertLocusHandles(GeoObject* locus);
// Scaled output through a mapping from drawing to device coordinates; output
// is the part of the drawing being output, in drawing coordinates.
void DrawLocus(GeoObject* locus, const PointMapping& mapping, const RECT& output);

} // namespace vistrel
