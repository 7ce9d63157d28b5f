#pragma once
// The command line: switches, the preferences file named by "-P", and the
// file that a second instance hands to the running one.
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

struct CommandLine {
    bool exitWindowsOnQuit = false;   // "-X": accepted; the desktop session is never ended
    bool noPrefsSwitch = false;       // "-NP"
    bool noMorePrefsSwitch = false;   // "-NP" and "-NMP"
    std::optional<std::string> iniFileName;  // "-P name" with a name of 1 to 78 characters
    std::string programDir;           // folder of argument 0, without the last separator
};

constexpr size_t kMaxIniFileNameLength = 78;

// args[0] is the program's path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The first argument that is no switch, skipping the argument after a switch
// whose second letter is P or p; nothing when there is none.
std::optional<std::string> FirstFileArgument(const std::vector<std::string>& args);

} // namespace vistrel
