#pragma once
// What the tests of handing files to other programs share: a folder of the
// test's own for the files it makes, and the default program's opener
// replaced by one that notes the paths it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_opener.h"
#include "tests/support/test_folder.h"

namespace vistrel::test {

class RecordingOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = FreshTestFolder("vistrel_opener_");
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
