/*
 * Decides whether a file is a plain document, hands it to the desktop's default program, and keeps
 * a private temporary folder for files the program writes out. Opening goes through one check that
 * resolves the path and returns the resolved form, which is then given to an installed opener or
 * to a spawned xdg-open. Three function-local statics hold the shared state: the installed opener,
 * the children not yet reaped and the private folder's path. Subfolders are made inside that
 * folder, creating it on first need, and removing it clears the path so that a later request makes
 * a new one.
 */
#include "platform/file_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

extern char** environ;

namespace vistrel {

VISTREL_SERVICE_TABLE(FileTypeServices, GetFileTypeServices)

namespace {

// Empty until SetDefaultProgramOpener installs one; while it is empty, OpenInDefaultProgram falls
// back to StartOpener.
DefaultProgramOpener& Opener()
{
  static DefaultProgramOpener opener;
  return opener;
}

std::vector<pid_t>& Started()
{
  static std::vector<pid_t> pids;
  return pids;
}

std::string& FolderPath()
{
  static std::string folder;
  return folder;
}

// Bytes that begin as a program whatever the file is called: a script, an
// ELF or DOS executable, a desktop entry (after a byte-order mark and blanks).
bool BeginsAsProgram(const std::string& path)
{
  // A file that cannot be opened or read counts as a program, so doubt leads to refusal. An empty
  // file matches no signature and does not.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return true;
  uint8_t b[64];
  const ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n < 0)
    return true;
  const std::string s(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
  size_t i = s.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    ++i;
  const std::string t = s.substr(i);
  // The binary signatures count only at byte 0, so they are tested on s, the text markers on t.
  // The literal is split because "\x7FE" would take the E as another hex digit.
  return t.rfind("#!", 0) == 0 || s.rfind("\x7F" "ELF", 0) == 0 || s.rfind("MZ", 0) == 0 ||
         t.rfind("[Desktop Entry]", 0) == 0 || t.rfind("[KDE Desktop Entry]", 0) == 0;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The path with every link followed; nullopt when it cannot be resolved.
std::optional<std::string> Resolved(const std::string& path)
{
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real)
    return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

// The file as it will be opened, when it may be.
std::optional<std::string> DocumentToOpen(const std::string& path)
{
  // An absolute path begins with "/", so the started program cannot mistake it for an option.
  if (path.empty() || path[0] != '/')
    return std::nullopt;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F)
      return std::nullopt;
  const std::optional<std::string> real = Resolved(path);
  if (!real)
    return std::nullopt;
  // Links are already resolved, so this describes the target. An execute bit for owner, group or
  // others is enough to refuse it.
  struct stat st{};
  if (::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0)
    return std::nullopt;
  auto& types = GetFileTypeServices().fileTypes;
  if (!types)
    return std::nullopt;   // without the database nothing is known to be a document
  // Both lookups must agree: the first has to name a document type and the second must not name a
  // program type. The content is read last, only when the types pass.
  if (!IsDocumentType(types(*real, false)) || IsProgramType(types(*real, true)) || BeginsAsProgram(*real))
    return std::nullopt;
  return real;
}

bool StartOpener(const std::string& path)
{
  // Finished children are collected at each new start, so they do not pile up as zombies while
  // nobody waits for them.
  ReapDefaultProgramOpeners();
  // The path is one argument; nothing here reads it as a command.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number directly rather than through errno. Success means that a
  // child was started, not that the file was shown.
  if (rc != 0)
    return false;
  Started().push_back(pid);
  return true;
}

bool IsOwnPrivateDirectory(const std::string& path)
{
  // lstat does not follow a link, so a link to a directory fails. Mode 0700 passes; 0755 fails, as
  // group and others have bits set.
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 0077) == 0;
}

} // namespace

std::optional<FileStamp> StampOf(const std::string& path)
{
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  FileStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  // Whole nanoseconds, so two writes within one second can still differ: 1.5 s becomes 1500000000.
  s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

FileReadResult ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes)
{
  // Cleared first, and again on later failures, so the caller gets bytes only with an ok result.
  bytes.clear();
  // Non-blocking, so that a pipe or device under the name cannot hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? FileReadResult::missing : FileReadResult::failed;
  // Asking the descriptor rather than the path describes the very file that will be read. A
  // directory can be opened read-only and is turned away here.
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return FileReadResult::failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileReadResult::notRegular;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return FileReadResult::tooLarge;
  }
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ::close(fd);
      bytes.clear();
      return FileReadResult::failed;
    }
    if (n == 0)
      break;
    // The file may grow after fstat, so the limit is checked again before each append. Exactly
    // limit bytes are accepted.
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      bytes.clear();
      return FileReadResult::tooLarge;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return FileReadResult::ok;
}

bool IsProgramType(const std::vector<std::string>& types)
{
  static const char* const programs[] = {
      "application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
      "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
      "application/x-msdownload", "application/x-msi", "application/x-ms-shortcut", "application/x-java-archive",
      "application/x-java-jnlp-file", "application/vnd.debian.binary-package", "application/x-rpm",
      "application/vnd.flatpak", "application/vnd.flatpak.ref", "application/vnd.flatpak.repo",
      "application/vnd.snap", "application/x-appimage", "application/x-iso9660-appimage",
      "application/x-perl", "text/x-python", "text/x-python3", "application/x-python-bytecode",
      "application/x-ruby", "application/x-php", "text/javascript", "application/javascript",
      "text/vbscript", "text/vbscript.encode", "text/x-ms-regedit", "text/x-dbus-service", "text/x-systemd-unit",
      "application/x-sh", "application/x-csh", "text/x-tcl", "application/x-awk"};
  // One match anywhere in the list is enough; an empty list gives false, so unknown is not the
  // same as harmless.
  for (const std::string& t : types)
    for (const char* p : programs)
      if (t == p)
        return true;
  return false;
}

bool IsDocumentType(const std::vector<std::string>& types)
{
  // A program type anywhere in the list wins: text/x-python followed by text/plain is refused.
  if (types.empty() || IsProgramType(types))
    return false;
  // Only the first type can qualify, by prefix or by exact name. The prefixes end in "/" or ".",
  // so the bare application/vnd.ms-excel needs its own entry among the exact names.
  const std::string& t = types.front();
  static const char* const kinds[] = {"image/", "audio/", "video/", "application/vnd.oasis.opendocument.",
                                      "application/vnd.openxmlformats-officedocument.", "application/vnd.ms-word.",
                                      "application/vnd.ms-excel.", "application/vnd.ms-powerpoint."};
  static const char* const documents[] = {"application/pdf", "text/plain", "text/csv", "text/markdown",
                                          "application/rtf", "text/rtf", "application/msword",
                                          "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
                                          "application/postscript"};
  for (const char* k : kinds)
    if (StartsWith(t, k))
      return true;
  for (const char* d : documents)
    if (t == d)
      return true;
  return false;
}

// Runs the full check, disk reads included; OpenInDefaultProgram repeats it, since the file may
// change in between.
bool MayOpenInOtherProgram(const std::string& path) { return DocumentToOpen(path).has_value(); }

bool OpenInDefaultProgram(const std::string& path)
{
  // What was checked is what is opened: a link changed in between opens nothing else.
  const std::optional<std::string> real = DocumentToOpen(path);
  if (!real)
    return false;
  if (Opener())
    return Opener()(*real);
  return StartOpener(*real);
}

void SetDefaultProgramOpener(DefaultProgramOpener opener) { Opener() = std::move(opener); }

void ReapDefaultProgramOpeners()
{
  auto& pids = Started();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              // WNOHANG returns 0 for a child still running, which stays listed.
                              // ECHILD means there is no such child left to wait for, so its entry
                              // is dropped too.
                              const pid_t r = ::waitpid(pid, &status, WNOHANG);
                              return r == pid || (r < 0 && errno == ECHILD);
                            }),
             pids.end());
}

std::optional<std::string> PrivateFolder()
{
  std::string& folder = FolderPath();
  // The remembered folder is checked again on each call; if it was deleted or its mode opened up,
  // a new one is made.
  if (!folder.empty() && IsOwnPrivateDirectory(folder))
    return folder;
  folder.clear();
  std::string base = "/tmp";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' &&
                                                            IsOwnPrivateDirectory(runtime))
    base = runtime;
  else if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
    base = tmp;
  // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
  std::string pattern = base + "/vistrel-objects-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return std::nullopt;
  ::chmod(pattern.c_str(), 0700);
  folder = pattern;
  return folder;
}

std::optional<std::string> NewPrivateSubfolder()
{
  const std::optional<std::string> folder = PrivateFolder();
  if (!folder)
    return std::nullopt;
  // A fresh folder per call lets two objects carry the same file name, which WritePrivateFile
  // would otherwise refuse.
  std::string pattern = *folder + "/object-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return std::nullopt;
  return pattern;
}

bool WritePrivateFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  // O_EXCL fails if the name exists, even as a link, so nothing is overwritten. Mode 0600 keeps
  // other users out.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  size_t done = 0;
  // write may take only part of the data, so the loop goes on from done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

void RemovePrivateSubfolder(const std::string& folder)
{
  // Empty while there is no private folder; the prefix compared below would then be "/", which
  // matches every absolute path.
  const std::string& base = FolderPath();
  // Only what was made inside the private folder goes.
  if (base.empty() || folder.size() <= base.size() + 1 || folder.compare(0, base.size() + 1, base + "/") != 0)
    return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void RemovePrivateFolder()
{
  std::string& folder = FolderPath();
  if (folder.empty())
    return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  folder.clear();
}

std::string SafeFileName(const std::string& name)
{
  std::string s = LastPathPart(name);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':')
      c = '_';
  // Leading dots and dashes would make a hidden file or something read as an option. A name such
  // as ".." ends up empty and becomes "document".
  size_t i = 0;
  while (i < s.size() && (s[i] == '.' || s[i] == '-' || s[i] == ' '))
    ++i;
  s.erase(0, i);
  if (s.size() > 200) {
    const std::string ext = FileExtension(s).substr(0, 20);
    // Cut on a character boundary of UTF-8.
    size_t keep = 200 - ext.size();
    // s[keep] is the first byte dropped. If it is a continuation byte, its character began
    // earlier, so the cut moves back to that character's start.
    while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80)
      --keep;
    s = s.substr(0, keep) + ext;
  }
  return s.empty() ? std::string("document") : s;
}

std::string FileExtension(const std::string& name)
{
  const std::string last = LastPathPart(name);
  const size_t dot = last.rfind('.');
  // "a.tar.gz" gives ".gz"; ".profile" gives nothing, since its only dot is the first character.
  return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot);
}

std::string LastPathPart(const std::string& path)
{
  // Both separators count, so "C:\docs\a.txt" gives "a.txt"; a path ending in one gives an empty
  // string.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace vistrel
