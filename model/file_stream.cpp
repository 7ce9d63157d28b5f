#include "model/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

} // namespace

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

    if (mode == smCreate) {
        s->writing = true;
        struct stat old{};
        mode_t perms;
        if (::stat(path.c_str(), &old) == 0) {
            if (!S_ISREG(old.st_mode)) {
                s->FileStreamError(stInitError, feAccessDenied);
                return s;
            }
            perms = old.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            perms = 0666 & ~mask;
        }
        // The temporary file lives in the target's folder so the final rename
        // never crosses file systems.
        std::string tmpl = path + ".~XXXXXX";
        std::vector<char> tmp(tmpl.begin(), tmpl.end());
        tmp.push_back(0);
        int fd = ::mkstemp(tmp.data());
        if (fd < 0) {
            s->FileStreamError(stInitError, ErrorInfoFor(errno, path));
            return s;
        }
        ::fchmod(fd, perms);
        s->fd = fd;
        s->tempPath = tmp.data();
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
    int16_t reason = info < 0 || info > 5 ? 0 : info;
    if (!report)
        return;
    SetMessageParams(static_cast<const char*>(fileName), static_cast<int32_t>(verb),
                     static_cast<int32_t>(kStrReasonBase + reason));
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
