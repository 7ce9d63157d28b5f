#include "model/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/drawing_file_format.h"
#include "model/messages.h"
#include "model/old_file_layouts.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

constexpr unsigned kStrFileErrorText = 912;  // "文 件 ^0 不 能 被^1 (^2)."
constexpr unsigned kStrVerbAccess = 913;
constexpr unsigned kStrVerbInit = 914;
constexpr unsigned kStrVerbWrite = 916;
constexpr unsigned kStrFileErrorTitle = 917;
constexpr unsigned kStrReasonBase = 920;     // 920 + info, info 0..5
constexpr unsigned kStrReasonDiskFull = 926;

// The reason text of a platform error code.
unsigned ReasonString(int16_t info)
{
    if (info == feDiskFull)
        return kStrReasonDiskFull;
    return kStrReasonBase + static_cast<unsigned>(info < 0 || info > 5 ? 0 : info);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentFolder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The platform's error code for errno, in the numbering the reason texts use.
int16_t ErrorInfoFor(int err, const std::string& path)
{
    switch (err) {
    case ENOENT:
        return DirectoryExists(ParentFolder(path)) ? feFileNotFound : fePathNotFound;
    case ENOTDIR:
        return fePathNotFound;
    case EMFILE:
    case ENFILE:
        return feTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return feAccessDenied;
    case EINVAL:
        return feInvalidFunction;
    case ENOSPC:
    case EDQUOT:
        return feDiskFull;
    default:
        return feUnknown;
    }
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "<8 hex digits>-<decimal pid>" that a save's file names carry, read
// from name at i; i ends after the pid's digits.
bool ReadHostAndPid(const std::string& name, size_t& i, uint32_t& host, long& pid)
{
    if (name.size() < i + 10)
        return false;
    uint32_t h = 0;
    for (size_t end = i + 8; i < end; ++i) {
        const char c = name[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            return false;
        h = h << 4 | static_cast<uint32_t>(v);
    }
    if (name[i++] != '-')
        return false;
    long p = 0;
    const size_t digits = i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 10; ++i)
        p = p * 10 + (name[i] - '0');
    if (i == digits)
        return false;
    host = h;
    pid = p;
    return true;
}

bool ProcessHasEnded(long pid)
{
    if (pid <= 0)
        return false;
    if (pid == static_cast<long>(::getpid()))
        return true;   // a save of ours in the past: saves never overlap
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Temporary files of target that a save of this machine left behind when
// its process ended before it could finish.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = ParentFolder(target);
    const std::string base = BaseName(target);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const uint32_t here = SaveHostTag();
    while (dirent* e = ::readdir(dir.get())) {
        uint32_t host = 0;
        long pid = 0;
        if (IsSaveTemporaryOf(e->d_name, base, host, pid) && host == here && ProcessHasEnded(pid))
            ::unlinkat(::dirfd(dir.get()), e->d_name, 0);
    }
}

void SyncFolder(const std::string& folder)
{
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    ::fsync(dfd);   // some file systems cannot sync a folder; the rename stands either way
    ::close(dfd);
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size, int& err)
{
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            err = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// Puts what was written to fd on disk and closes it, whatever came before;
// false when that failed or ok was already false, err then holding the first
// failure.
bool SyncAndClose(int fd, bool ok, int& err)
{
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    return ok;
}

// Copies at most 79 bytes, never splitting a two-byte character.
void CopyFileName(char (&dest)[80], const std::string& gbk)
{
    size_t n = 0;
    while (n < gbk.size()) {
        size_t len = GbkCharLength(gbk, n);
        if (n + len > 79)
            break;
        n += len;
    }
    std::memcpy(dest, gbk.data(), n);
    dest[n] = 0;
}

// A file written in place keeps a copy of its old bytes until the new ones
// are on disk: a save killed half way leaves the copy, and the next open of
// the file puts the old bytes back. The copy lies beside the file
// (`d.qdv.~<host>-<pid>-old`), or in the user's data folder under the file's
// device and inode when its folder takes no new file. It begins with a head:
// the magic, the device, the inode and the length of the old bytes.
constexpr char kOldCopyMagic[8] = {'V', 'S', 'T', 'O', 'L', 'D', '0', '1'};
constexpr size_t kOldCopyHeadLength = 32;
int64_t KillInPlaceAt = -1;

std::string OldCopySuffix()
{
    char tag[48];
    std::snprintf(tag, sizeof tag, ".~%08x-%ld-old", SaveHostTag(), static_cast<long>(::getpid()));
    return tag;
}

// Whether name is prefix + ".~<8 hex>-<pid>-old", and whose; an empty
// prefix takes any name before the mark.
bool IsOldCopyName(const std::string& name, std::string prefix, uint32_t& host, long& pid)
{
    if (prefix.empty()) {
        const size_t mark = name.size() >= 14 ? name.rfind(".~", name.size() - 14) : std::string::npos;
        if (mark == std::string::npos || mark == 0)
            return false;
        prefix = name.substr(0, mark);
    }
    const std::string head = prefix + ".~";
    const std::string tail = "-old";
    if (name.size() < head.size() + 8 + 2 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    size_t i = head.size();
    return ReadHostAndPid(name, i, host, pid) && i == name.size() - tail.size();
}

// The user's data folder for such copies; empty when there is none.
std::string OldCopyFolder(bool make)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data && *data == '/' ? std::string(data) : home && *home ? std::string(home) + "/.local/share" : "";
    if (base.empty())
        return base;
    const std::string folder = base + "/vistrel/saved-copies";
    if (make) {
        for (const std::string& f : {base, base + "/vistrel", folder})
            if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST)
                return std::string();
    }
    return folder;
}

std::string OldCopyPrefix(const struct stat& st)
{
    char name[48];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return name;
}

void PutU64(uint8_t* at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t GetU64(const uint8_t* at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(at[i]) << (8 * i);
    return v;
}

bool ReadAllAt(int fd, uint8_t* data, size_t size, off_t from)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, data + done, size - done, from + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Writes the copy of the file open as `source` at path and puts it on disk.
bool WriteOldCopy(int source, const struct stat& st, const std::string& path, int& err)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return false;
    }
    std::vector<uint8_t> bytes(kOldCopyHeadLength + static_cast<size_t>(st.st_size));
    std::memcpy(bytes.data(), kOldCopyMagic, sizeof kOldCopyMagic);
    PutU64(bytes.data() + 8, static_cast<uint64_t>(st.st_dev));
    PutU64(bytes.data() + 16, static_cast<uint64_t>(st.st_ino));
    PutU64(bytes.data() + 24, static_cast<uint64_t>(st.st_size));
    bool ok = ReadAllAt(source, bytes.data() + kOldCopyHeadLength, static_cast<size_t>(st.st_size), 0);
    if (!ok)
        err = EIO;
    ok = ok && WriteAllAt(fd, bytes.data(), bytes.size(), err);
    if (!SyncAndClose(fd, ok, err)) {
        ::unlink(path.c_str());
        return false;
    }
    SyncFolder(ParentFolder(path));
    return true;
}

// Puts the old bytes a copy holds back into the file, when the copy is whole
// and of this file; a copy never finished was made before the file was
// touched and only goes (one cut before its head only when it bears the
// file's own name). False when the file could not be written.
bool RestoreFromOldCopy(const std::string& copy, const std::string& target, bool ownName = true)
{
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    int cfd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (cfd < 0)
        return false;
    struct stat cst{};
    uint8_t head[kOldCopyHeadLength];
    const bool framed = ::fstat(cfd, &cst) == 0 && ReadAllAt(cfd, head, sizeof head, 0) &&
                        std::memcmp(head, kOldCopyMagic, sizeof kOldCopyMagic) == 0;
    if (!framed || GetU64(head + 8) != static_cast<uint64_t>(st.st_dev) ||
        GetU64(head + 16) != static_cast<uint64_t>(st.st_ino)) {
        ::close(cfd);
        if (!framed && ownName)
            ::unlink(copy.c_str());   // cut before its head: nothing was touched
        return !framed;
    }
    const uint64_t length = GetU64(head + 24);
    if (static_cast<uint64_t>(cst.st_size) != kOldCopyHeadLength + length) {
        ::close(cfd);
        ::unlink(copy.c_str());
        return true;
    }
    std::vector<uint8_t> old(static_cast<size_t>(length));
    const bool read = ReadAllAt(cfd, old.data(), old.size(), kOldCopyHeadLength);
    ::close(cfd);
    if (!read)
        return false;
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int err = 0;
    bool ok = WriteAllAt(fd, old.data(), old.size(), err) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return false;
    ::unlink(copy.c_str());
    SyncFolder(ParentFolder(copy));
    return true;
}

// The old bytes of a file whose save in place a process of this machine
// left unfinished go back into it.
void RestoreInterruptedSaves(const std::string& target)
{
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const uint32_t here = SaveHostTag();
    // Beside the file a copy may bear another of its names; its head tells.
    auto scan = [&](const std::string& folder, const std::string& prefix, const std::string& own) {
        // Closed however the walk ends: a name made short of memory throws.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir)
            return;
        std::vector<std::pair<std::string, bool>> found;
        while (dirent* e = ::readdir(dir.get())) {
            uint32_t host = 0;
            long pid = 0;
            if (IsOldCopyName(e->d_name, prefix, host, pid) && host == here && ProcessHasEnded(pid))
                found.push_back({folder + "/" + e->d_name, IsOldCopyName(e->d_name, own, host, pid)});
        }
        dir.reset();
        for (const auto& [copy, ownName] : found)
            RestoreFromOldCopy(copy, target, ownName);
    };
    scan(ParentFolder(target), std::string(), BaseName(target));
    const std::string folder = OldCopyFolder(false);
    if (!folder.empty())
        scan(folder, OldCopyPrefix(st), OldCopyPrefix(st));
}

} // namespace

void KillInPlaceWriteAtForTest(int64_t offset) { KillInPlaceAt = offset; }

std::unique_ptr<FileStream> OpenFileStream(const char* name, uint16_t mode, uint16_t bufferSize,
                                           uint8_t report)
{
    std::unique_ptr<FileStream> s(new FileStream());
    std::string path = name ? name : "";
    s->probe = mode == smProbe;
    s->report = report;
    CopyFileName(s->fileName, Utf8ToGbk(path));
    s->targetPath = path;
    s->buffer.resize(std::max<size_t>(bufferSize, 16));

    RestoreInterruptedSaves(FollowSymbolicLinks(path));
    if (mode == smCreate) {
        s->writing = true;
        const std::string target = FollowSymbolicLinks(path);
        s->targetPath = target;
        struct stat old{};
        const bool exists = ::stat(target.c_str(), &old) == 0;
        mode_t perms;
        if (exists) {
            if (!S_ISREG(old.st_mode)) {
                s->FileStreamError(stInitError, feAccessDenied);
                return s;
            }
            // Truncating a file the user may not write would fail: so does the save.
            if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
                s->FileStreamError(stInitError, ErrorInfoFor(errno, target));
                return s;
            }
            perms = old.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            perms = 0666 & ~mask;
        }
        // A new file in place of one with other names or another owner would
        // part it from them: such a file is written through.
        bool through = exists && (old.st_nlink > 1 || old.st_uid != ::geteuid());
        if (!through) {
            RemoveStaleTemporaries(target);
            // Beside the target, so the final rename never crosses file systems.
            char tag[48];
            std::snprintf(tag, sizeof tag, ".~%08x-%ld-XXXXXX", SaveHostTag(), static_cast<long>(::getpid()));
            // Made whole before the file exists, so that nothing can fail
            // between its making and the stream knowing its name.
            s->tempPath = target + tag;
            s->folder = ParentFolder(target);
            int fd = ::mkstemp(s->tempPath.data());
            if (fd < 0) {
                const int err = errno;
                s->tempPath.clear();
                // A folder where nothing can be created: the file itself is written.
                if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
                    through = true;
                } else {
                    s->FileStreamError(stInitError, ErrorInfoFor(err, target));
                    return s;
                }
            } else {
                s->fd = fd;
                ::fchmod(fd, perms);
                // The group must be the file's too, or the mode would open it to another one.
                if (exists && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                    struct stat made{};
                    if (::fstat(fd, &made) != 0 || made.st_gid != old.st_gid) {
                        ::close(fd);
                        ::unlink(s->tempPath.c_str());
                        s->fd = -1;
                        s->tempPath.clear();
                        through = true;
                    }
                }
            }
        }
        if (through) {
            // Opened now, so a refusal comes before anything is written; the
            // file is not touched until Commit.
            int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                s->FileStreamError(stInitError, ErrorInfoFor(errno, target));
                return s;
            }
            // The old bytes are kept on disk before the file is touched; a
            // save that cannot keep them is refused here.
            int err = EACCES;
            int source = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat now{};
            bool kept = false;
            if (source >= 0 && ::fstat(source, &now) == 0) {
                s->oldCopyPath = target + OldCopySuffix();
                kept = WriteOldCopy(source, now, s->oldCopyPath, err);
                if (!kept) {
                    const std::string folder = OldCopyFolder(true);
                    s->oldCopyPath = folder.empty() ? std::string() : folder + "/" + OldCopyPrefix(now) + OldCopySuffix();
                    kept = !folder.empty() && WriteOldCopy(source, now, s->oldCopyPath, err);
                }
            } else if (source < 0) {
                err = errno;
            }
            if (source >= 0)
                ::close(source);
            if (!kept) {
                s->oldCopyPath.clear();
                ::close(fd);
                s->FileStreamError(stInitError, ErrorInfoFor(err, target));
                return s;
            }
            s->fd = fd;
            s->through = true;
        }
        return s;
    }

    // Non-blocking, so that a named pipe is refused below instead of waiting
    // for a writer; it changes nothing for a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        s->FileStreamError(stInitError, ErrorInfoFor(errno, path));
        return s;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        s->FileStreamError(stInitError, feAccessDenied);
        return s;
    }
    s->fd = fd;
    s->fileSize = st.st_size;
    return s;
}

FileStream::~FileStream()
{
    if (fd >= 0)
        ::close(fd);
    if (writing && !committed && !tempPath.empty())
        ::unlink(tempPath.c_str());
    // The file was not touched, or got its old bytes back: the copy goes.
    if (!oldCopyPath.empty() && !oldBytesAtRisk)
        ::unlink(oldCopyPath.c_str());
}

std::string FollowSymbolicLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<size_t>(n) >= buf.size())
            return path;
        std::string next(buf.data(), static_cast<size_t>(n));
        if (next.empty())
            return path;
        if (next[0] != '/') {
            const size_t slash = current.find_last_of('/');
            next = slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    return path;   // the links go round: opening the name fails as it would
}

uint32_t SaveHostTag()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    uint32_t h = 2166136261u;   // FNV-1a
    for (const char* c = host; *c; ++c)
        h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    return h;
}

bool IsSaveTemporaryOf(const std::string& name, const std::string& target, uint32_t& host, long& pid)
{
    // target + ".~" + 8 hex digits + "-" + decimal pid + "-" + 6 characters of mkstemp
    const std::string head = target + ".~";
    if (name.size() < head.size() + 8 + 1 + 1 + 1 + 6 || name.compare(0, head.size(), head) != 0)
        return false;
    size_t i = head.size();
    uint32_t h = 0;
    long p = 0;
    if (!ReadHostAndPid(name, i, h, p) || i >= name.size() || name[i++] != '-' || name.size() - i != 6)
        return false;
    for (; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    host = h;
    pid = p;
    return true;
}

void FileStream::Read(void* dest, size_t count)
{
    auto* out = static_cast<uint8_t*>(dest);
    if (status != stOk || writing || fd < 0) {
        std::memset(out, 0, count);
        if (status == stOk)
            FileStreamError(stError, feInvalidFunction);
        return;
    }
    size_t done = 0;
    while (done < count) {
        if (bufPos < bufLen) {
            size_t n = std::min(count - done, bufLen - bufPos);
            std::memcpy(out + done, buffer.data() + bufPos, n);
            bufPos += n;
            done += n;
            continue;
        }
        bufStart += static_cast<int64_t>(bufPos);
        bufPos = bufLen = 0;
        size_t want = count - done;
        ssize_t got;
        if (want >= buffer.size()) {
            // A large read goes straight to the caller's memory.
            got = ::pread(fd, out + done, want, bufStart);
            if (got > 0) {
                bufStart += got;
                done += static_cast<size_t>(got);
                continue;
            }
        } else {
            got = ::pread(fd, buffer.data(), buffer.size(), bufStart);
            if (got > 0) {
                bufLen = static_cast<size_t>(got);
                continue;
            }
        }
        if (got < 0 && errno == EINTR)
            continue;
        std::memset(out + done, 0, count - done);
        if (got < 0)
            FileStreamError(stError, ErrorInfoFor(errno, targetPath));
        else
            FileStreamError(stReadError, 0);
        return;
    }
}

bool FileStream::FlushWrites()
{
    if (through) {
        const int64_t end = bufStart + static_cast<int64_t>(bufLen);
        if (writeLimit >= 0 && end > writeLimit) {
            bufLen = 0;
            FileStreamError(stWriteError, feDiskFull);
            return false;
        }
        if (kept.size() < static_cast<size_t>(end))
            kept.resize(static_cast<size_t>(end));
        std::memcpy(kept.data() + bufStart, buffer.data(), bufLen);
        bufStart = end;
        fileSize = std::max(fileSize, bufStart);
        bufLen = 0;
        return true;
    }
    size_t done = 0;
    while (done < bufLen) {
        size_t want = bufLen - done;
        int64_t at = bufStart + static_cast<int64_t>(done);
        if (writeLimit >= 0 && at + static_cast<int64_t>(want) > writeLimit) {
            want = writeLimit > at ? static_cast<size_t>(writeLimit - at) : 0;
            if (want == 0) {
                bufLen = 0;
                FileStreamError(stWriteError, feDiskFull);
                return false;
            }
        }
        ssize_t put = ::pwrite(fd, buffer.data() + done, want, at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            int err = put < 0 ? errno : ENOSPC;
            bufLen = 0;
            FileStreamError(stWriteError, ErrorInfoFor(err, targetPath));
            return false;
        }
        done += static_cast<size_t>(put);
    }
    bufStart += static_cast<int64_t>(bufLen);
    fileSize = std::max(fileSize, bufStart);
    bufLen = 0;
    return true;
}

void FileStream::Write(const void* src, size_t count)
{
    if (status != stOk)
        return;
    if (!writing || fd < 0) {
        FileStreamError(stError, feInvalidFunction);
        return;
    }
    auto* in = static_cast<const uint8_t*>(src);
    while (count > 0) {
        size_t n = std::min(count, buffer.size() - bufLen);
        std::memcpy(buffer.data() + bufLen, in, n);
        bufLen += n;
        in += n;
        count -= n;
        if (bufLen == buffer.size() && !FlushWrites())
            return;
    }
}

void FileStream::Seek(int32_t position)
{
    if (status != stOk)
        return;
    if (position < 0 || fd < 0) {
        FileStreamError(stError, feInvalidFunction);
        return;
    }
    if (writing) {
        if (!FlushWrites())
            return;
        bufStart = position;
        return;
    }
    if (position >= bufStart && position <= bufStart + static_cast<int64_t>(bufLen)) {
        bufPos = static_cast<size_t>(position - bufStart);
        return;
    }
    bufStart = position;
    bufPos = bufLen = 0;
}

int32_t FileStream::GetPos() const
{
    int64_t pos = bufStart + static_cast<int64_t>(writing ? bufLen : bufPos);
    return static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
}

int32_t FileStream::GetSize() const
{
    int64_t size = writing ? std::max(fileSize, bufStart + static_cast<int64_t>(bufLen)) : fileSize;
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

bool FileStream::Commit()
{
    if (!writing || committed || fd < 0) {
        if (status == stOk && !committed)
            FileStreamError(stError, feInvalidFunction);
        return committed;
    }
    if (status != stOk || !FlushWrites())
        return false;
    if (through)
        return CommitThrough();
    if (::fsync(fd) != 0) {
        FileStreamError(stWriteError, ErrorInfoFor(errno, targetPath));
        return false;
    }
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        FileStreamError(stWriteError, ErrorInfoFor(errno, targetPath));
        return false;
    }
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        FileStreamError(stWriteError, ErrorInfoFor(errno, targetPath));
        return false;
    }
    committed = true;
    // Without this a power cut could take the rename back.
    SyncFolder(folder);
    return true;
}

bool FileStream::CommitThrough()
{
    int err = 0;
    bool ok = true;
    // Room first, so that a full disk is found before the old bytes are overwritten.
    if (int r = ::posix_fallocate(fd, 0, static_cast<off_t>(std::max<size_t>(kept.size(), 1)));
        r != 0 && r != EOPNOTSUPP && r != EINVAL) {
        err = r;
        ok = false;
    }
    oldBytesAtRisk = ok;
    if (ok && KillInPlaceAt >= 0) {
        const size_t part = static_cast<size_t>(std::min<int64_t>(KillInPlaceAt, static_cast<int64_t>(kept.size())));
        WriteAllAt(fd, kept.data(), part, err);
        if (static_cast<size_t>(KillInPlaceAt) >= kept.size())
            ::ftruncate(fd, static_cast<off_t>(kept.size()));
        ::raise(SIGKILL);
    }
    if (ok)
        ok = WriteAllAt(fd, kept.data(), kept.size(), err);
    if (ok && ::ftruncate(fd, static_cast<off_t>(kept.size())) != 0) {
        err = errno;
        ok = false;
    }
    ok = SyncAndClose(fd, ok, err);
    fd = -1;
    if (!ok) {
        // Half written: the old bytes go back now (else at the next open).
        if (oldBytesAtRisk && RestoreFromOldCopy(oldCopyPath, targetPath))
            oldBytesAtRisk = false;
        FileStreamError(stWriteError, ErrorInfoFor(err, targetPath));
        return false;
    }
    // The new bytes are on disk: the old ones are no longer needed.
    oldBytesAtRisk = false;
    kept.clear();
    kept.shrink_to_fit();
    committed = true;
    return true;
}

void FileStream::FileStreamError(int16_t code, int16_t info)
{
    status = code;
    errorInfo = info;
    if (probe && code == stInitError && (info == feFileNotFound || info == fePathNotFound))
        return;
    // Reading past the end is how readers find the end of a file.
    if (code == stOk || code == stReadError)
        return;
    unsigned verb = code == stWriteError ? kStrVerbWrite : code == stInitError ? kStrVerbInit : kStrVerbAccess;
    if (!report)
        return;
    SetMessageParams(static_cast<const char*>(fileName), static_cast<int32_t>(verb),
                     static_cast<int32_t>(ReasonString(info)));
    MessageDialog(nullptr, kStrFileErrorTitle, kStrFileErrorText, 0x3001, 0, 0);
}

namespace {

int16_t Int16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// The layout a header's version names; a version above 255 is big-endian.
OldFileLayout LayoutOfStoredVersion(int16_t version)
{
    if (version > 255)
        return OldFileLayoutOf(1, static_cast<int16_t>((version >> 8 & 0xFF) | (version & 0xFF) << 8));
    return OldFileLayoutOf(0, version);
}

bool IsOldLayout(OldFileLayout layout) { return layout == olWindowsOld || layout == olMacOld || layout == olMac12; }

// The window size an older or big-endian header keeps at the start of its
// header rest (the 32 bytes after the version numbers).
void OldHeaderWindowSize(OldFileLayout layout, const uint8_t (&rest)[32], int16_t extra[2])
{
    uint8_t converted[kFileHeaderRestLength];
    ConvertOldHeaderRest(layout, rest, converted);
    extra[0] = Int16At(converted + 6);
    extra[1] = Int16At(converted + 8);
}

} // namespace

FileKind DetectFileKind(FileStream& stream, uint8_t& noMagic, int16_t extra[2])
{
    noMagic = 0;
    extra[0] = extra[1] = 0;
    uint8_t magic[4];
    stream.Read(magic, 4);
    if (stream.status != stOk)
        return fkUnreadable;
    if (std::memcmp(magic, "QDVk", 4) == 0) {
        uint8_t rest[18] = {}; // offsets 4..21 of the header
        stream.Read(rest, sizeof rest);
        extra[0] = Int16At(rest + 14);
        extra[1] = Int16At(rest + 16);
        // The older and the big-endian headers keep the window's size
        // elsewhere, after the version numbers.
        const OldFileLayout layout = LayoutOfStoredVersion(Int16At(rest + 4));
        if (IsOldLayout(layout)) {
            uint8_t old[32] = {}; // offsets 12..43: the start of the old header rest
            std::memcpy(old, rest + 8, 10);
            stream.Read(old + 10, sizeof old - 10);
            OldHeaderWindowSize(layout, old, extra);
        }
        return fkDravel;
    }
    if (std::memcmp(magic, "QDVc", 4) == 0) {
        uint8_t rest[6]; // version, window width, window height
        stream.Read(rest, sizeof rest);
        extra[0] = Int16At(rest + 2);
        extra[1] = Int16At(rest + 4);
        return fkScript;
    }
    noMagic = 1;
    // An older drawing without the magic: the four bytes were its count;
    // the version and the header rest follow. Read only what the file holds,
    // so that the stream can go back to its start.
    if (stream.GetSize() >= 6 + 32) {
        uint8_t version[2], rest[32];
        stream.Read(version, sizeof version);
        stream.Read(rest, sizeof rest);
        const OldFileLayout layout = LayoutOfStoredVersion(Int16At(version));
        if (stream.status == stOk && IsOldLayout(layout))
            OldHeaderWindowSize(layout, rest, extra);
    }
    stream.Seek(0);
    return fkDravel;
}

} // namespace vistrel
