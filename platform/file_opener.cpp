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

extern char** environ;

namespace vistrel {

namespace {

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

std::string Lower(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Names whose default program is a program loader rather than a viewer.
bool NamedAsProgram(const std::string& path)
{
  static const char* const kinds[] = {".desktop", ".exe", ".com", ".bat", ".cmd", ".msi", ".scr", ".pif",
                                      ".jar", ".appimage", ".run", ".sh", ".bash", ".zsh", ".csh", ".ksh",
                                      ".command", ".lnk", ".url"};
  const std::string ext = Lower(FileExtension(LastPathPart(path)));
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return ext == k; });
}

// Files that begin as a program: a script, an ELF or DOS executable, a desktop entry.
bool BeginsAsProgram(const std::string& path)
{
  std::vector<uint8_t> head;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return true;
  uint8_t b[64];
  const ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n < 0)
    return true;
  const std::string s(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    ++i;
  const std::string t = s.substr(i);
  return s.rfind("#!", 0) == 0 || s.rfind("\x7F" "ELF", 0) == 0 || s.rfind("MZ", 0) == 0 ||
         t.rfind("[Desktop Entry]", 0) == 0;
}

bool StartOpener(const std::string& path)
{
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
  if (rc != 0)
    return false;
  Started().push_back(pid);
  return true;
}

bool IsOwnPrivateDirectory(const std::string& path)
{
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
  s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

FileReadResult ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes)
{
  bytes.clear();
  // Non-blocking, so that a pipe or device under the name cannot hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? FileReadResult::missing : FileReadResult::failed;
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

bool MayOpenInOtherProgram(const std::string& path)
{
  if (path.empty() || path[0] != '/')
    return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F)
      return false;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0)
    return false;
  return !NamedAsProgram(path) && !BeginsAsProgram(path);
}

bool OpenInDefaultProgram(const std::string& path)
{
  if (!MayOpenInOtherProgram(path))
    return false;
  if (Opener())
    return Opener()(path);
  return StartOpener(path);
}

void SetDefaultProgramOpener(DefaultProgramOpener opener) { Opener() = std::move(opener); }

void ReapDefaultProgramOpeners()
{
  auto& pids = Started();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              const pid_t r = ::waitpid(pid, &status, WNOHANG);
                              return r == pid || (r < 0 && errno == ECHILD);
                            }),
             pids.end());
}

std::optional<std::string> PrivateFolder()
{
  std::string& folder = FolderPath();
  if (!folder.empty() && IsOwnPrivateDirectory(folder))
    return folder;
  folder.clear();
  std::string base = "/tmp";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' &&
                                                            IsOwnPrivateDirectory(runtime))
    base = runtime;
  else if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
    base = tmp;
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
  std::string pattern = *folder + "/object-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return std::nullopt;
  return pattern;
}

bool WritePrivateFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  size_t done = 0;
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
  size_t i = 0;
  while (i < s.size() && (s[i] == '.' || s[i] == '-' || s[i] == ' '))
    ++i;
  s.erase(0, i);
  if (s.size() > 200) {
    const std::string ext = FileExtension(s).substr(0, 20);
    // Cut on a character boundary of UTF-8.
    size_t keep = 200 - ext.size();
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
  return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot);
}

std::string LastPathPart(const std::string& path)
{
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace vistrel
