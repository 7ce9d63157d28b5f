#pragma once
// FileStream: the buffered file stream every drawing and script file goes
// through. It remembers its file's name and reports its own failures to the
// user in one standard message (912). Callers test `status` after every
// operation; once it is non-zero, further operations do nothing.
//
// A stream opened with smCreate writes into a temporary file beside the
// target; Commit() renames it over the target only when everything was
// written, so a failed save never destroys the previous file.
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
    feDiskFull = 39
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

    // Flushes and closes a smCreate stream and renames its temporary file over
    // the target. False (with status set and reported) when anything failed;
    // the target is then untouched.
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

    int fd = -1;
    bool writing = false;
    bool committed = false;
    std::string targetPath;
    std::string tempPath;
    std::vector<uint8_t> buffer;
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
std::unique_ptr<FileStream> OpenFileStream(const char* name, uint16_t mode, uint16_t bufferSize,
                                           uint8_t report);

// Tells a drawing from a script by the first bytes. A file without magic gives
// fkDravel with noMagic 1 and the stream back at position 0. extra receives the
// stored window width and height.
FileKind DetectFileKind(FileStream& stream, uint8_t& noMagic, int16_t extra[2]);

} // namespace vistrel
