/*
 * Reads the start-up arguments into settings and passes a file name from a second start to the
 * running copy. The sending side goes through HandOverFileName, which builds on FirstFileArgument;
 * the receiving side checks the bytes with AcceptHandedOverName. The settings and the file name
 * come from separate walks over the same arguments, which share only the switch test.
 */
#include "shell/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace vistrel {

namespace {

// "/" also starts a switch, except in a path of this system ("/home/a.qdv"):
// a second "/" makes the argument a file name.
bool IsSwitch(const std::string& a)
{
    return a.size() > 1 && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos));
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    if (!args.empty()) {
        const std::string& self = args[0];
        size_t cut = self.find_last_of('/');
        line.programDir = cut == std::string::npos ? std::string() : self.substr(0, cut);
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (!IsSwitch(args[i]))
            continue;
        std::string s = UpperAscii(args[i]);
        // One spelling serves both prefixes: "/np" becomes "-NP". Only the copy changes, so args
        // keeps its case.
        s[0] = '-';
        if (s == "-X") {
            line.exitWindowsOnQuit = true;
        } else if (s == "-P") {
            if (++i >= args.size())
                break;
            // The name is consumed even when it looks like a switch or its length is refused, so
            // the loop does not parse it as one.
            const std::string& name = args[i];
            if (!name.empty() && name.size() <= kMaxIniFileNameLength)
                line.iniFileName = name;
        } else if (s == "-NP") {
            line.noPrefsSwitch = line.noMorePrefsSwitch = true;
        } else if (s == "-NMP") {
            line.noMorePrefsSwitch = true;
        }
    }
    return line;
}

std::optional<std::string> FirstFileArgument(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty())
            continue;
        if (a == "-" || a == "/" || IsSwitch(a)) {
            if (a.size() > 1 && (a[1] == 'P' || a[1] == 'p'))
                ++i;
            continue;
        }
        return a;
    }
    return std::nullopt;
}

std::optional<std::string> HandOverFileName(const std::vector<std::string>& args)
{
    std::optional<std::string> file = FirstFileArgument(args);
    if (!file || (*file)[0] == '/')
        return file;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*file, error);
    if (error)
        return std::nullopt;   // no folder to name it from: the running copy could not find it either
    return absolute.string();
}

std::optional<std::string> AcceptHandedOverName(std::string_view received)
{
    if (received.empty() || received.size() > kMaxHandedOverName || received[0] != '/')
        return std::nullopt;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fail the control
    // character test.
    for (unsigned char c : received)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    std::string name(received);
    struct stat st{};
    // stat follows links, so a link is judged by its target. Of the failures only ENOENT passes; a
    // folder that may not be searched refuses the name.
    if (::stat(name.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT)
        return std::nullopt;
    return name;
}

} // namespace vistrel
