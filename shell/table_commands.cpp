/*
 * Connects the table commands to the hooks of the drawing window, the script steps and the table
 * services; the tables themselves are made elsewhere.
 */
#include "shell/table_commands.h"

#include "commands/tables.h"
#include "model/link_cells.h"
#include "scripts/step_routines.h"
#include "shell/dravel_commands.h"
#include "shell/preferences.h"

namespace vistrel {

void InstallTableCommands()
{
    DravelCommandHooks& h = GetDravelCommandHooks();
    h.flipTable = FlipTable;
    h.tabulateSelection = [](PointerArray* measurements) {
        // The hook's signature has no second argument, so a local fills the place and is dropped
        // afterwards.
        GeoObject* table = nullptr;
        TabulateSelection(measurements, table);
    };
    GetStepRoutines().tabulateSelection = TabulateSelection;
    GetTableServices().setPreferenceTableStyle = [](const TextStyle& style) {
        Prefs.tableStyle = style;
        Prefs.dirty = 1;
    };
}

} // namespace vistrel
