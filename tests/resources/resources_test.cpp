#include "resources/resources.h"

#include <gtest/gtest.h>

namespace vistrel::res {
namespace {

TEST(Resources, MissingIdsAreReportedAsAbsent)
{
    EXPECT_FALSE(FindString(65535).has_value());
    EXPECT_FALSE(FindRcdata(65535).has_value());
}

} // namespace
} // namespace vistrel::res
