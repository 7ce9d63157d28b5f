#pragma once
// The information tool's speech balloon: a click on an object shows the
// object's explanation in a balloon beside the click, drawn straight into the
// pane, until the next press, command or repaint of the pane ends it.
#include <cstdint>
#include <string_view>

#include "platform/device_context.h"
#include "platform/screen_types.h"

namespace vistrel {

struct GeoObject;

// Where the balloon lies from the point it explains; the tail's tip is the
// opposite corner.
enum BalloonOrientation : uint8_t {
    boAboveRight = 0,
    boBelowRight = 1,
    boBelowLeft = 2,
    boAboveLeft = 3,
};

constexpr double kBalloonTextAspect = 1.801;   // width : height of the wrapped text
constexpr int kBalloonMargin = 20;             // balloon size beyond the text
constexpr int kBalloonTail = 10;               // strip of the tail on two sides

extern RECT BalloonRect;   // logical: the whole balloon, kept for erasing

struct BalloonPlacement {
    bool placed = false;
    DevRect balloon;    // logical
    DevRect text;       // logical
    uint8_t orientation = boBelowRight;
};

// The size of the wrapped text, about kBalloonTextAspect times as wide as high.
DevSize FitBalloonText(DeviceContext& dc, std::string_view text, double aspect);
// Below right, below left, above left, above right: the first that the view
// shows whole, else the one it shows most of; nothing when none shows at all.
BalloonPlacement PlaceBalloon(int width, int height, POINT anchor, const RECT& visible);
void DrawBalloonShape(DeviceContext& dc, const DevRect& balloon, uint8_t orientation);

void ShowObjectBalloon(POINT point, GeoObject* object);
void EraseHoverBalloon();

// The information tool's services of the layers below.
void InstallBalloonServices();

} // namespace vistrel
