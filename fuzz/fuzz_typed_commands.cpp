// Keys typed into a drawing window, any bytes: the command line, its words
// stay within their sizes, and every named object is one of the drawing's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "shell/app_globals.h"
#include "shell/menu_model.h"
#include "shell/shell_services.h"
#include "shell/typed_commands.h"

namespace {

using namespace vistrel;

// The drawing, menus and globals are built on the first call and kept for every later input, so a
// run costs only its keys. The drawing stays the current one throughout.
Dravel& Drawing()
{
    static Dravel* d = [] {
        InitApplicationGlobals();
        MainMenu = LoadMenuResource(100);
        HiddenMenu = LoadMenuResource(101);
        if (MainMenu)
            TakeMenuPopups();
        auto* dravel = new Dravel;
        InitDravel(*dravel, 1);
        SelectCurrentDravel(dravel);
        // "A" and "a" differ only in case, and the third point, "a", is also hidden. The others
        // add bytes above 0x7F and a name with parentheses.
        const char* labels[] = {"A", "B", "a", "\xBD\xC7", "C(1)"};
        int i = 0;
        for (const char* l : labels) {
            PointObject* p = NewPoint(RealPoint{10.0f * i, 5.0f * i}, tiPoint, ckFree);
            p->defined = 1;
            p->hidden = i == 2;
            std::strncpy(p->label.text, l, kLabelTextMax);
            AddObject(p);
            ++i;
        }
        return dravel;
    }();
    return *d;
}

// Compares addresses without reading through the pointer in question, so even a dangling one can
// be tested.
bool IsDrawingObject(const GeoObject* o)
{
    for (GeoObject* p = Drawing().objects; p; p = p->next)
        if (p == o)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Drawing();
    // The command line outlives an input. Without the reset, keys of one run would carry over into
    // the next, and a trap could not be repeated from its own bytes.
    ResetTypedCommand();
    for (size_t i = 0; i < size; ++i) {
        const TypedCommandResult r = TypeCommandKey(data[i]);
        const TypedCommandRecord& line = *TypedCommandCurrent;
        if (line.text.size() > kTypedTextMax || r.wordCount > kTypedWordsMax || r.wordCount < 0)
            __builtin_trap();
        for (const std::string& w : r.words)
            if (w.size() > kTypedWordLength)
                __builtin_trap();
        if (r.namedObject && !IsDrawingObject(r.namedObject))
            __builtin_trap();
        // A null entry is accepted here; only a pointer outside the drawing's list traps.
        for (const GeoObject* o : r.wordObjects)
            if (o && !IsDrawingObject(o))
                __builtin_trap();
    }
    return 0;
}
