/*
 * Connects the lower layers to the shell by filling their hook tables, and runs the part of the
 * start-up that comes before the tables are used. InitApplicationGlobals calls the installers from
 * the lowest layer up, InstallShellServices near the end, and then loads the tables. The lambdas
 * stored as hooks capture nothing and read Prefs, TraceHeader or the font list when they are
 * called, so a later change is seen without installing again. Blinking is passed on to a service
 * that the drawing pane installs separately.
 */
#include "shell/shell_services.h"

#include "shell/clipboard_transfer.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/drag_display.h"
#include "shell/dravel_commands.h"
#include "shell/graph_commands.h"
#include "shell/info_balloon.h"
#include "shell/keyboard_constructions.h"
#include "shell/typed_commands.h"

#include "commands/action_buttons.h"
#include "commands/commands_services.h"
#include "commands/expression_engine.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "geometry/points_on_paths.h"
#include "render/auto_labels.h"
#include "render/draw_object.h"
#include "render/trace_buffer.h"
#include "render/markup/markup_chars.h"
#include "shell/blink.h"
#include "render/text_styles.h"
#include "model/drawing_file_hooks.h"
#include "model/edit_commands.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "platform/service.h"
#include "scripts/script_players.h"
#include "scripts/scripts_services.h"
#include "shell/app_globals.h"
#include "shell/idle.h"
#include "shell/menu_model.h"
#include "shell/ole_objects.h"
#include "shell/picture_export.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/table_commands.h"
#include "shell/tool_location.h"
#include "shell/transform_commands_shell.h"

namespace vistrel {

uint8_t ResumeEditingAfterDialog = 0;

namespace {

// Hands out a reference, so InstallBlinkService assigns to the very slot that BlinkObject tests
// and calls.
Service<void(int op, GeoObject* object)>& Blink()
{
    VISTREL_LONE_SERVICE(void(int op, GeoObject* object), blink, "blinkObject");
    return blink;
}

} // namespace

// The loaders are joined by &&, so the first that fails ends the chain and those after it do not
// run. The hooks are all installed by then and stay installed when the result is false.
bool InitApplicationGlobals()
{
    // Lowest layer first, so a higher one can replace what a lower one set.
    InstallPayloadDisposers();
    InstallGeometryHooks();
    InstallDragEngineHooks();
    InstallObjectDrawingHooks();
    InstallTraceBufferServices();
    InstallTextStyleHooks();
    InstallAutoLabelHooks();
    InstallCommandsServices();
    InstallScriptsServices();
    InstallShellServices();
    InstallDragDisplay();
    // The markup characters come before the label classes, which use them.
    return LoadTypeTable() && LoadExpressionActions() && LoadPropagationTables() && InitMarkupChars() &&
           InitLabelClasses() && InitTypedCommands();
}

void RemarkObjectStamps(Dravel& d)
{
    if (d.stamp < kStampUndecided)
        d.stamp = kStampUndecided;
    uint8_t anyHidden = 0;
    // The tests run in order of precedence. A non-null selPrev counts as selected and wins over
    // hidden, so a selected hidden object is stamped kStampAvailable, and so is an unselected
    // hidden one without parents. A hidden object that has parents becomes kStampUndecided, and a
    // visible unselected one kStampShown.
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->selPrev || (o->hidden && o->parentChain == 0))
            o->stamp = kStampAvailable;
        else if (o->hidden)
            o->stamp = kStampUndecided;
        else
            o->stamp = kStampShown;
        // Coordinate systems and undefined objects do not count, so a drawing in which nothing
        // else is hidden keeps anyHidden at 0.
        if (o->defined && o->hidden && o->kind != okCoordSystem)
            anyHidden = 1;
    }
    d.anyHidden = anyHidden;
    d.stamp = kStampUndecided;
}

void InstallBlinkService(BlinkService service) { Blink() = service; }

void BlinkObject(int op, GeoObject* object)
{
    // Without an installed service the request is dropped, so callers need no check of their own.
    if (auto& f = Blink())
        f(op, object);
}

// The text is looked up as titleId + 1, so the two strings must have neighbouring numbers. A null
// object shows the message without touching the blinking.
void ShowMessageBlinkingObject(int16_t titleId, GeoObject* object)
{
    if (object)
        BlinkObject(1, object);
    MessageDialog(nullptr, titleId, titleId + 1, static_cast<uint16_t>(0x0020 | MessageIcon(3)), 0, 32);
    // Op 2 with nullptr stops all blinking, including that of objects added by others before the
    // message.
    if (object)
        BlinkObject(2, nullptr);
}

void CheckMenuCommand(int32_t id, uint8_t check) { MenuCheckCommand(id, check != 0); }

// A null text leaves the item's wording as it is and changes only whether it is enabled.
void SetMenuCommandText(int32_t id, const char* text, uint8_t enabled)
{
    if (text)
        MenuSetCommandText(id, text, enabled != 0);
    else
        MenuEnableCommand(id, enabled != 0);
}

void DescribeToolLocation(Dravel* dravel) { DescribeToolLocation(dravel, tkNone); }


// Has to run after the lower layers' installers, since an assignment here replaces whatever the
// hook held before.
void InstallShellServices()
{
    ServiceHooks& s = GetServiceHooks();
    s.resetStatusPrompt = [] { ResetStatusPrompt(); };
    // Builds a fresh copy of the preferences at each call, so changing the result does not change
    // Prefs. A field added to NewObjectPreferences must be copied here too, or the user's setting
    // does not reach the callers of this hook.
    s.newObjectPreferences = [] {
        NewObjectPreferences p;
        p.labelStyle = Prefs.labelStyle;
        p.autoShowPointLabels = Prefs.autoLabelPoints;
        p.autoShowStraightLabels = Prefs.autoLabelStraights;
        p.autoShowCircleLabels = Prefs.autoLabelCircles;
        p.thickLines = Prefs.thickLines;
        p.units = Prefs.units;
        p.measureStyle = Prefs.measureStyle;
        p.mathematicalFormat = Prefs.mathematicalFormat;
        p.locusSamples = Prefs.locusSamples;
        p.constantAnimationSpeed = Prefs.constantAnimationSpeed;
        p.pointLocusPrintQuality = Prefs.pointLocusPrintQuality;
        p.includeSolidArrowheads = Prefs.includeSolidArrowheads;
        p.includeTracedArrowheads = Prefs.includeTracedArrowheads;
        p.tableStyle = Prefs.tableStyle;
        return p;
    };


    GetDragEngineHooks().showMessageBlinkingObject = ShowMessageBlinkingObject;
    GetLabelServiceHooks().setPreferenceLabelStyle = [](const TextStyle& style) { Prefs.labelStyle = style; };
    // The answer comes from polling the idle walk's budget with the current tick count; the
    // argument has no effect.
    GetIdleHooks().peekInput = [](bool) { return IdleWalkBudget().Poll(shell::TickCount()); };
    GetIdleHooks().runScriptPlayers = [] {
        // False tells the caller that there was no player to run, true that RunScriptPlayers was
        // called.
        if (ScriptPlayerCount <= 0)
            return false;
        RunScriptPlayers();
        return true;
    };
    InstallToolLocationServices();

    ShellHooks& h = GetShellHooks();
    // The mask of modes to keep arrives as a signed number and the cast gives back the same bits:
    // 0x8000, passed as -32768, becomes 0x8000 again.
    h.endInteractionModes = [](int16_t keep) { EndInteractionModes(static_cast<uint16_t>(keep)); };
    // The mask is chosen at the time of the call, because a dialog opened during text editing
    // keeps a different set of modes.
    h.prepareModalDialog = [] {
        EndInteractionModes((InteractionModes & imTextEditing) ? kKeepForDialogWhileEditing : kKeepForDialog);
    };
    h.screenResolution = [] { return Prefs.screenResolution; };
    InstallMenuHooks();
    InstallDravelCommands();
    InstallTransformCommands();
    // Construct > Locus and its enabling.
    GetMenuRuleHooks().analyseLocusSelection = [](bool shift) {
        return AnalyseLocusSelection(shift, nullptr, nullptr, nullptr);
    };
    GetDravelCommandHooks().constructLocus = [](bool) { DoConstructLocus(); };
    // Action buttons: the submenu's commands and the series of idle time.
    GetFrameCommandHooks().actionButtonCommand = ActionButtonCommand;
    GetIdleHooks().isSeriesButton = [](GeoObject* b) { return IsSeriesButton(b); };
    GetIdleHooks().runSeriesStep = [](GeoObject*) { RunSeriesStep(); };
    InstallGraphCommands();
    InstallTableCommands();
    InstallTypedCommandServices();
    InstallBalloonServices();
    InstallDrawingFileServices();
    InstallClipboardTransfer();
    InstallOleObjects();
    GetScaledDrawServices().solidArrowheads = [] { return Prefs.includeSolidArrowheads != 0; };
    // While traces are shown the drawing's extent takes them in.
    GetPictureServices().traceBufferBounds = []() -> std::optional<RECT> {
        // Counted objects with an empty extent give nullopt as well, so a caller that gets a
        // rectangle can rely on its having an area.
        if (TraceHeader.objectCount == 0 || RectIsEmpty(TraceHeader.extentBounds))
            return std::nullopt;
        return TraceHeader.extentBounds;
    };
}

void InstallDrawingFileServices()
{
    // What the file reader and writer ask of the layers above the model once
    // a drawing is read: values, names and programs of measurements and
    // calculations, table layouts, the installed fonts, hiding.
    DrawingFileHooks& f = GetDrawingFileHooks();
    f.rebuildMeasurementName = RebuildMeasurementName;
    f.compileCalculation = CompileCalculation;
    f.fontCount = [] { return FontCount; };
    f.defaultFontIndex = [] { return DefaultFontIndex; };
    // The bound is the size of FontList itself, not FontCount. An index that is negative or past
    // the end gives an empty name instead of a read outside the list.
    f.fontName = [](int16_t index) {
        return index >= 0 && static_cast<size_t>(index) < FontList.size() ? FontList[index].logFont.lfFaceName
                                                                          : std::string();
    };
    f.hideObjects = [](GeoObject* chain) { HideObjects(chain, false, nullptr); };
}

} // namespace vistrel
