#pragma once
// FileStream: the buffered file stream every drawing and script file goes
// through. It remembers its file's name and reports its own failures to the
// user in one standard message (912). Callers test `status` after every
// operation; once it is non-zero, further operations do nothing.
//
// A stream opened with smCreate writes the file a name stands for: a
// symbolic link's target, keeping its mode. It refuses a file the user may
// not write, as creating or truncating it would. The bytes go into a
// temporary file beside the target, which Commit() renames over it only
// when everything was written (the folder is synced after), so a failed or
// killed save never destroys the previous file. A file with other names
// (hard links) or another owner, or one in a folder where nothing can be
// created, is written through instead: the bytes are kept until Commit()
// and then written over the file itself, after a copy of its old bytes is on
// disk (beside it, or in the user's data folder when its folder takes no new
// file; a save that cannot keep one is refused when the stream opens). The
// copy goes once the new bytes are on disk; a save killed before leaves it,
// and the next stream opened on the file puts the old bytes back.
//
// Temporary files are named after the target, the machine and the process
// (`d.qdv.~<host>-<pid>-XXXXXX`); a save removes those of the same target
// that a process of this machine left when it ended mid-save.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

enum StreamMode : uint16_t {
    smCreate = 0x3C00,   // create (or replace) the file for writing
    smOpenRead = 0x3D00, // open an existing file for reading
    smProbe = 0x3E00     // like smOpenRead; a missing file or path is not reported
};

enum StreamStatus : int16_t {
    stOk = 0,
    stError = -1,      // an access error
    stInitError = -2,  // opening the file failed
    stReadError = -3,  // a read went past the end of the file
    stWriteError = -4  // a write failed
};

// Platform error codes kept in errorInfo (the reason texts 920 + info).
enum FileErrorInfo : int16_t {
    feUnknown = 0,
    feInvalidFunction = 1,
    feFileNotFound = 2,
    fePathNotFound = 3,
    feTooManyOpenFiles = 4,
    feAccessDenied = 5,
    feDiskFull = 39     // reason text 926
};

enum FileKind { fkDravel = 2, fkScript = 3, fkUnreadable = 9 };

class FileStream {
public:
    int16_t status = stOk;
    int16_t errorInfo = 0;
    char fileName[80] = {};
    uint8_t probe = 0;
    uint8_t report = 0;

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream(); // closes; an uncommitted smCreate stream removes its temporary file

    void Read(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    void Seek(int32_t position);
    int32_t GetPos() const;
    int32_t GetSize() const;

    // Flushes a smCreate stream and puts its bytes in place: the temporary
    // file renamed over the target, or the kept bytes written through. False
    // (with status set and reported) when anything failed; a renamed target
    // is then untouched.
    bool Commit();

    // The error operation of the stream, called on every failure.
    void FileStreamError(int16_t code, int16_t info);

    // Test aid: the write that would take the file beyond this many bytes
    // fails as if the disk were full (negative: no limit).
    void SetWriteLimitForTest(int64_t limit) { writeLimit = limit; }

private:
    friend std::unique_ptr<FileStream> OpenFileStream(const char*, uint16_t, uint16_t, uint8_t);
    FileStream() = default;
    bool FlushWrites();
    bool CommitThrough();

    int fd = -1;
    bool writing = false;
    bool committed = false;
    bool through = false;          // written through at Commit, from `kept`
    std::string targetPath;        // the file itself (links followed)
    std::string tempPath;
    std::string oldCopyPath;       // written through: the old bytes, kept until the new are on disk
    bool oldBytesAtRisk = false;   // the file may hold part of the new bytes
    std::string folder;            // of the target, synced after the rename
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> kept;
    int64_t bufStart = 0;   // file position of buffer[0]
    size_t bufLen = 0;      // valid bytes in the buffer
    size_t bufPos = 0;      // next byte within the buffer
    int64_t fileSize = 0;
    int64_t writeLimit = -1;
};

// Opens a stream. A failure to open is not a failure of the call: the stream
// comes back with status -2 (and the failure has been reported when report is
// set). fileName keeps the first 79 characters of name for messages; the file
// itself is opened by its full name.
// For reading, name is the path; for smCreate it is the path the user gave,
// whose links are followed to the file that is written.
std::unique_ptr<FileStream> OpenFileStream(const char* name, uint16_t mode, uint16_t bufferSize,
                                           uint8_t report);

// Tells a drawing from a script by the first bytes. A file without magic gives
// fkDravel with noMagic 1 and the stream back at position 0. extra receives the
// stored window width and height.
FileKind DetectFileKind(FileStream& stream, uint8_t& noMagic, int16_t extra[2]);

// Test aid: the next save written through kills its process once this many
// bytes of the new file are written over the old (negative: never).
void KillInPlaceWriteAtForTest(int64_t offset);

// The file a path names once its symbolic links are followed (the last one
// may name a file that does not exist yet); the path itself when it is no
// link or the links go round.
std::string FollowSymbolicLinks(const std::string& path);
// Whether name (a file name without folder) is a temporary file of a save of
// target (a file name without folder), and which process of which machine
// made it.
bool IsSaveTemporaryOf(const std::string& name, const std::string& target, uint32_t& host, long& pid);
// This machine's tag in temporary file names.
uint32_t SaveHostTag();

} // namespace vistrel
