/*
 * Builds the popup of a measurement's components: a greyed title for the form, a separator, then
 * up to three commands.
 */
#include "shell/component_menu.h"

#include "commands/equation_components.h"
#include "model/dravel.h"
#include "model/messages.h"

namespace vistrel {

namespace {

// The form whose components begin with c (each form's first component is its own).
int FormOfFirstComponent(int16_t c)
{
    switch (c) {
    case ecR: return efPolar;
    case ecX: return efRectangular;
    case ecM: return efSlopeIntercept;
    case ecA: return efStandardLine;
    case ecX1: return efCircleCentreRadius;
    case ecD: return efCircleGeneral;
    default: return 0;
    }
}

} // namespace

MenuHandle BuildComponentMenu(const GeoObject* measurement, int32_t baseId)
{
    auto menu = std::make_shared<Menu>();
    const int16_t first = GetFormComponent(measurement, 1);
    MenuItem title;
    title.flags = mfGrayed;
    // The first component alone decides the form; an unknown one gives 0 and so title string 3240.
    const int form = FormOfFirstComponent(first);
    title.text = form == efRectangular ? GetAxisNamesText() : ResString(3240 + form);
    menu->items.push_back(title);
    MenuItem separator;
    separator.flags = mfSeparator;
    menu->items.push_back(separator);
    for (int position = 1; position <= 3; ++position) {
        const int16_t c = GetFormComponent(measurement, position);
        // The first ecNone ends the list, so a component after a gap would not be shown.
        if (c == ecNone)
            break;
        MenuItem item;
        // The id carries the component's code, not its position: subtracting baseId gives the code
        // back.
        item.id = baseId + c;
        GetComponentName(c, item.text, true);
        menu->items.push_back(item);
    }
    return menu;
}

} // namespace vistrel
