/*
 * Keeps the tail of the Transform menu in step with the custom transformations of a drawing, and
 * connects the transformation and mark commands to their routines through hook tables. A rebuild
 * first cuts the menu back to its built-in items and then appends one item per definition. Both
 * the command number and the Ctrl digit of an item are computed from its position, so the built-in
 * count, the two extra items and the order of adding must stay in agreement.
 */
#include "shell/transform_commands_shell.h"

#include <string>

#include "commands/custom_transformations.h"
#include "commands/marks.h"
#include "commands/transform_commands.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "scripts/step_routines.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/dravel_commands.h"

namespace vistrel {

namespace {

constexpr int32_t cmTransformDelete = 514;
constexpr int32_t kDeleteItemText = 2138;
constexpr int32_t kCtrlText = 2139;

// An ampersand of a name shows as itself, not as a mnemonic.
std::string DoubledAmpersands(const char* name)
{
    // "A&B" becomes "A&&B".
    std::string out;
    for (const char* p = name; *p; ++p) {
        out += *p;
        if (*p == '&')
            out += '&';
    }
    return out;
}

void AddTransformMenuItem(Menu& root, Menu& menu, const CustomTransformation& t)
{
    // Only the first definition finds the menu at its built-in length, so the delete item and the
    // separator are added once, ahead of all definitions.
    if (menu.items.size() == kBuiltInTransformItems) {
        InsertMenuItem(root, menu, menu.items.size(), MenuItem{cmTransformDelete, ResString(kDeleteItemText), 0, nullptr});
        InsertMenuItem(root, menu, menu.items.size(), MenuItem{0, std::string(), mfSeparator, nullptr});
    }
    const size_t count = menu.items.size();
    std::string text = DoubledAmpersands(t.name);
    // The first definition finds 16 items (14 built in, the delete item and the separator) and
    // gets digit 1; the ninth finds 24 and gets 9. From 25 on there is no key text.
    if (count < 25)
        text += ResString(kCtrlText) + std::to_string(count - 15);
    // The position gives the command: 16 + 499 = 515 for the first definition, 66 + 499 = 565 for
    // the last one allowed.
    InsertMenuItem(root, menu, count, MenuItem{static_cast<int32_t>(count + 499), text, 0, nullptr});
}

} // namespace

void RebuildTransformMenuFor(const Dravel* dravel)
{
    if (!MainMenu || !TransformPopup)
        return;
    Menu& menu = *TransformPopup;
    while (menu.items.size() > kBuiltInTransformItems)
        DeleteMenuItem(*MainMenu, menu, menu.items.size() - 1);
    if (!dravel)
        return;
    // The list runs newest first; the menu shows the oldest first.
    std::vector<const CustomTransformation*> oldestFirst;
    for (const CustomTransformation* t = dravel->customTransforms; t; t = t->next)
        oldestFirst.insert(oldestFirst.begin(), t);
    for (const CustomTransformation* t : oldestFirst) {
        // The limit is 14 + 2 + 51 = 67 items.
        if (menu.items.size() >= kBuiltInTransformItems + 2 + kMaxCustomTransformItems)
            break;   // the commands 515..565 are all given
        AddTransformMenuItem(*MainMenu, menu, *t);
    }
}

void InstallTransformCommands()
{
    DravelCommandHooks& h = GetDravelCommandHooks();
    h.transformSelection = [](int type, bool shift) { TransformSelection(static_cast<uint8_t>(type), shift); };
    // The selection is turned into a chain when the command runs, not at installation; the same
    // holds for the three marks below.
    h.markVector = [] { MarkVector(SelectionAsChain(false)); };
    h.markDistance = [] { MarkDistance(SelectionAsChain(false)); };
    h.markAngle = [] { MarkAngle(SelectionAsChain(false)); };
    h.markRatio = [] { MarkRatio(SelectionAsChain(false)); };
    h.defineTransformation = DefineTransformationCommand;
    h.deleteTransformation = DeleteTransformationCommand;
    GetFrameCommandHooks().applyCustomTransformation = ApplyCustomTransformation;
    // The script players make their images as the commands do.
    GetStepRoutines().buildTransformedImages = [](GeoObject* chain, int type, uint8_t kind, GeoObject*& image) {
        return BuildTransformedImages(chain, static_cast<uint8_t>(type), kind, image);
    };
    // CurrentDravel is read at each call and may be null, which leaves just the built-in items.
    GetCustomTransformHooks().rebuildTransformMenu = [] { RebuildTransformMenuFor(CurrentDravel); };
}

} // namespace vistrel
