#pragma once
// The command line: switches, the preferences file named by "-P", and the
// file that a second instance hands to the running one.
#include <optional>
#include <string>
#include <string_view>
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

// The file a second start hands to the running copy: the first file argument
// made absolute against this process's folder, since the running copy has a
// folder of its own.
std::optional<std::string> HandOverFileName(const std::vector<std::string>& args);

// What a peer on the hand-over socket sent, when it may be opened: one
// absolute path of at most kMaxHandedOverName bytes without control
// characters, naming a regular file or nothing yet (the open then says the
// file cannot be found). Anything else is refused: a device or a pipe would
// hold the program in its first read.
constexpr size_t kMaxHandedOverName = 4096;
std::optional<std::string> AcceptHandedOverName(std::string_view received);

} // namespace vistrel
