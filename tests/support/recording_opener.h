#pragma once
// What the tests of handing files to other programs share: a folder of the
// test's own for the files it makes, and the default program's opener
// replaced by one that notes the paths it is given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_opener.h"

namespace vistrel::test {

class RecordingOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("vistrel_opener_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetDefaultProgramOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override
    {
        SetDefaultProgramOpener({});
        GetFileTypeServices().fileTypes = nullptr;
        std::filesystem::remove_all(dir_);
    }
    // A file of the folder with these bytes, readable by all.
    std::string Make(const std::string& name, const std::string& content,
                     std::filesystem::perms perms = std::filesystem::perms(0644))
    {
        const std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        std::filesystem::permissions(p, perms);
        return p.string();
    }

    std::filesystem::path dir_;
    std::vector<std::string> opened;
};

} // namespace vistrel::test
