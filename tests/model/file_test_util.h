/*
 * Gives a test a scratch directory that goes away with its scope, whole-file byte reads and
 * writes, and a message box that answers OK and keeps the requests it gets. Both classes do their
 * work in constructor and destructor, so the object must outlive the files or messages it serves.
 */
#pragma once
// Small helpers shared by the file tests: temporary folders, byte files and a
// message box that records what would be shown.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace vistrel::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-files-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // mkdtemp rewrites the X characters in place and needs a terminated, writable buffer,
        // which this copy of the string provides.
        buf.push_back(0);
        path_ = ::mkdtemp(buf.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the stream buffer directly, so whitespace and newline bytes come through; a file that
    // cannot be opened yields an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Installs itself for its lifetime and records every message.
class RecordingBox : public MessageBoxService {
public:
    // Keeps the box that was active, so nested boxes must be destroyed in reverse order to restore
    // it.
    RecordingBox() { previous_ = InstallMessageBox(this); }
    ~RecordingBox() override { InstallMessageBox(previous_); }
    int16_t ShowMessageDialog(const MessageDialogRequest& r) override
    {
        dialogs.push_back(r);
        return idOk;
    }
    int16_t ShowSimpleMessage(const SimpleMessageRequest& r) override
    {
        simple.push_back(r);
        return idOk;
    }
    std::vector<MessageDialogRequest> dialogs;
    std::vector<SimpleMessageRequest> simple;

private:
    MessageBoxService* previous_ = nullptr;
};

} // namespace vistrel::testing
