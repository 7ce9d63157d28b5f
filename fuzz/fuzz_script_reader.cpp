// Feeds arbitrary bytes to the script reader as a file, as the script-tool
// folder scan and File > Open do. Any outcome but a crash, a hang, a leak or
// an out-of-bounds access is fine. A script that reads is listed line by
// line, saved again and read back (which must work), and played on givens
// of its records' types.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "commands/commands_services.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "render/markup/markup_chars.h"
#include "render/number_format.h"
#include "scripts/script_file.h"
#include "scripts/script_listing.h"
#include "scripts/script_record.h"
#include "scripts/step_player.h"
#include "scripts/step_texts.h"

namespace {

using namespace vistrel;

void InstallServices()
{
    InstallPathHooks();
    InstallCommandsServices();
    InstallScriptsServices();
    LoadTypeTable();
    InitMarkupChars();
    LoadLocaleTextSettings();
}

// A drawing object for each given, made after its record's type.
GeoObject* GivenFor(const ScriptObjectRecord& r, int i)
{
    const float x = 40.0f * static_cast<float>(i % 7);
    const float y = 30.0f * static_cast<float>(i % 5);
    PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
    if (!p)
        return nullptr;
    p->defined = 1;
    AddObject(p);
    if (IsTypeOrSubtype(r.typeId, tiStraight)) {
        PointObject* q = NewPoint(RealPoint{x + 50, y + 20}, tiPoint, ckFree);
        q->defined = 1;
        AddObject(q);
        StraightObject* s = NewStraight(p->position, q->position, StraightKindOfType(r.typeId), r.typeId, ckFree);
        if (!s)
            return p;
        s->defined = 1;
        AddObject(s);
        return s;
    }
    return p;
}

void Play(Script& script)
{
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    for (int16_t i = 1; i <= script.objectCount && i <= script.topFrame->capacity; ++i)
        if (script.objects[i].isGiven)
            script.topFrame->entries()[i - 1].object = GivenFor(script.objects[i], i);
    ConstructingIntersection = 1;
    script.mode = smFast;
    for (int16_t n = 1; n <= script.stepCount && n <= 60; ++n) {
        script.topFrame->position = n;
        if (script.steps[n]->kind != skLoop && !PlayScriptStep(script.steps[n], &d, &script))
            break;
    }
    ConstructingIntersection = 0;
    DeselectAll();
    ClearUndoList();
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
}

void Read(const std::string& path)
{
    ScriptReadOutput named;
    OpenScriptFile(path, false, srmName, named);
    ScriptReadOutput out;
    if (OpenScriptFile(path, false, srmMemory, out) != rcOk || !out.script)
        return;
    Script* s = out.script;
    std::string line;
    bool bold = false;
    const ScriptListingSource source{"fuzz", SplitCommentLines(s->comment)};
    for (int32_t n = 1; n < 2000 && GetScriptTextLine(*s, source, n, 0x0F, line, 500, bold); ++n) {
    }
    const std::string again = path + ".again";
    ScriptWindowLayout layout;
    if (s->comment)
        layout.comment = s->comment;
    if (SaveScriptBinary(*s, again, layout)) {
        ScriptReadOutput back;
        const int16_t r = OpenScriptFile(again, false, srmMemory, back);
        if (r != rcOk) {
            std::fprintf(stderr, "read, saved again and read back %d\n", r);
            __builtin_trap();  // what the writer wrote must read
        }
        FreeScript(back.script);
    }
    std::remove(again.c_str());
    Play(*s);
    FreeScript(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (InstallServices(), true);
    (void)ready;
    static const std::string path = "/tmp/fuzz_script_reader_" + std::to_string(getpid()) + ".qds";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    Read(path);
    std::remove(path.c_str());
    return 0;
}
