// The message services that work on the current drawing.
#include "model/dravel.h"
#include "model/messages.h"
#include "model/shell_hooks.h"

namespace vistrel {

// Without a current drawing the value counts as degrees.
double UnitsToAngle(double value)
{
    if (!CurrentDravel)
        return AngleFromUnits(auDegrees, value);
    return AngleFromUnits(CurrentDravel->units.angleUnit, value);
}

// Without a current drawing the value counts as inches, converted at the screen resolution.
double UnitsToDistance(double value)
{
    if (!CurrentDravel)
        return DistanceFromUnits(duInches, value);
    return DistanceFromUnits(CurrentDravel->units.distanceUnit, value);
}

void ShowNumberedError(int16_t n, int32_t number)
{
    SimpleMessageRequest request;
    // Stored parameters play no part here: only "^1" is filled, with number.
    request.owner = CurrentDravel ? CurrentDravel->paneHandle : nullptr;
    request.text = NumberedErrorText(n, number);
    request.icon = smiExclamation;
    CurrentMessageBox().ShowSimpleMessage(request);
}

void MarkDravelModified(Dravel* dravel)
{
    if (!dravel)
        return;
    // The flags belong to the document window, not the pane, hence the lookup.
    MarkWindowObjectModified(shell::DocumentWindowOfPane(dravel->paneHandle));
}

void MarkDocumentModified()
{
    if (!CurrentDravel)
        return;
    const WindowHandle window = shell::DocumentWindowOfPane(CurrentDravel->paneHandle);
    uint8_t* flags = shell::DocFlags(window);
    if (!flags)
        return;
    if (!(*flags & dfLastingChange))
        *flags |= dfLastingChange;
    // Runs even when the flag was already set, unlike MarkWindowObjectModified, which stops early.
    if (window == TopDocumentWindow()) {
        shell::EnableMenuCommand(cmSave, true);
        shell::EnableMenuCommand(cmSaveAs, true);
    }
}

} // namespace vistrel
