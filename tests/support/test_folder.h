#pragma once
// A folder of the running test's own under the temporary folder, named after
// the process and the test so that tests run side by side never share one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace vistrel::test {

// Made afresh, empty.
inline std::filesystem::path FreshTestFolder(const std::string& prefix)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace vistrel::test
