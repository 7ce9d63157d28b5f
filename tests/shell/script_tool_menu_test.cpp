// Which saved scripts belong to the script-tool folder: the folder's tree,
// compared part by part as the file system spells it.
#include <gtest/gtest.h>

#include <string>

#include "shell/preferences.h"
#include "shell/script_tool_menu.h"

namespace vistrel {
namespace {

TEST(ScriptToolFolder, a_saved_script_belongs_to_the_folder_only_inside_its_tree)
{
    const Preferences saved = Prefs;
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/home/ann/tools", "/home/ann/tools/a.qds", true},
        {"/home/ann/tools", "/home/ann/tools/geometry/b.qds", true},
        {"/home/ann/tools/", "/home/ann/tools/a.qds", true},
        {"/home/ann/tools", "/home/ann/tools2/a.qds", false},      // a longer name is another folder
        {"/home/ann/tools", "/home/ann/old/home/ann/tools/a.qds", false},
        {"/home/ann/Tools", "/home/ann/tools/a.qds", false},       // the file system tells the case apart
        {"/home/ann/tools", "/home/ann/a.qds", false},
    };
    for (const Case& c : cases) {
        Prefs.hasScriptToolFolder = 1;
        Prefs.scriptToolFolder = c.folder;
        EXPECT_EQ(IsInScriptToolFolder(c.path), c.inside) << c.folder << " " << c.path;
    }
    Prefs.hasScriptToolFolder = 0;
    EXPECT_FALSE(IsInScriptToolFolder("/home/ann/tools/a.qds"));
    Prefs = saved;
}

} // namespace
} // namespace vistrel
