#pragma once
// The Transform commands: images of the selected objects under a
// translation, rotation, dilation or reflection whose parameters come from
// the marks and the transformation dialogs. Every image is a constructed
// object tied to its source and to the marked objects, so it follows either
// in a drag. With Shift the selection itself moves instead, as one drag step;
// Shift+arrows nudge it pixel by pixel.
//
// BuildTransformedImages is shared by the commands, the replay of custom
// transformations and the script players.
#include <cstdint>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

// Transform types; they equal the drag modes that move the selection.
enum TransformType : uint8_t {
    ttTranslate = 0,
    ttRotate = 1,
    ttDilate = 2,
    ttReflect = 3,
};

// What the transformation dialogs keep between openings: the Translate
// dialog's two values (shown in the drawing's units), the last fixed angle of
// rotation (radians) and the last fixed ratio of dilation.
extern float TranslateFirstValue;
extern float TranslateSecondValue;
extern float LastRotationAngle;
extern float DilateNumerator;
extern float DilateDenominator;

// A translation request whose measured direction and distance lie in the
// vector slots; its images are stored as ckTranslateMeasuredPolar.
constexpr uint8_t kTranslateMeasuredVectorPolar = 49;

// The command handler of 501..504 (type = command - 501); shift: move the
// selection instead of making images.
void TransformSelection(uint8_t type, bool shift);

// Images of the sources (a scratch chain) under the transformation of that
// type, with the given image ConstructionKind (or 49). False only when the
// user declines a confirmation; lastImage is then nullptr. On return the
// images are linked through scratchNext from the last to the first, headed
// by lastImage.
bool BuildTransformedImages(GeoObject* sources, uint8_t type, uint8_t kind, GeoObject*& lastImage);

// Moves the selected objects by the current parameters as one undoable drag step.
void MoveSelectionByTransform(uint8_t type);

// Command 8200: the selection follows Shift+arrows, one pixel at once, again
// after 500 ms and then every 100 ms while the keys stay down.
void NudgeSelectionByKeys();

// The image kind a transform type gives without a dialog (reflection), or
// the dialogs' choice; whether the image kind belongs to the type.
bool IsImageKindOfType(uint8_t kind, uint8_t type);

// What the commands need of the window layer: the three dialogs (true on OK,
// with the chosen image kind), the arrow keys held now, and a pause in which
// the window keeps painting while typed keys and repeated nudges are dropped.
struct TransformCommandHooks {
    Service<bool(uint8_t& kind)> runTranslateDialog{"runTranslateDialog"};
    Service<bool(uint8_t& kind)> runRotateDialog{"runRotateDialog"};
    Service<bool(uint8_t& kind)> runDilateDialog{"runDilateDialog"};
    // The arrow keys held now as one step (Up and Left win).
    Service<void(int16_t& dx, int16_t& dy)> arrowKeys{"arrowKeys"};
    Service<void(int ms)> pauseDiscardingKeys{"pauseDiscardingKeys"};
};
TransformCommandHooks& GetTransformCommandHooks();

} // namespace vistrel
