/*
 * Checks that the separators and the metric flag can come from an installed provider, from the
 * user's environment or from a locale asked for by name. GetLocaleSettings asks the provider, and
 * installing an empty one brings back the reading of the environment. The provider and LC_ALL
 * belong to the whole process, so the tests that set them clear them again.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(LocaleTest, default_provider_reads_the_user_locale)
{
    InstallLocaleProvider({});
    ::setenv("LC_ALL", "C", 1);
    LocaleSettings settings = GetLocaleSettings();
    ::unsetenv("LC_ALL");
    EXPECT_EQ(settings.decimalSeparator, ".");
    EXPECT_EQ(settings.thousandSeparator, "");
}

TEST(LocaleTest, installed_provider_is_read)
{
    InstallLocaleProvider([] { return LocaleSettings{",", ".", true}; });
    LocaleSettings settings = GetLocaleSettings();
    EXPECT_EQ(settings.decimalSeparator, ",");
    EXPECT_EQ(settings.thousandSeparator, ".");
    EXPECT_EQ(settings.metric, std::optional<bool>(true));
    InstallLocaleProvider({});
}

TEST(LocaleTest, c_locale_has_a_point_and_no_thousands_separator)
{
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        LocaleSettings settings = LocaleSettingsOf(name);
        EXPECT_EQ(settings.decimalSeparator, ".") << name;
        EXPECT_EQ(settings.thousandSeparator, "") << name;   // empty there: left unset
        EXPECT_EQ(settings.metric, std::optional<bool>(true)) << name;
    }
}

TEST(LocaleTest, unknown_locale_sets_nothing)
{
    // An unknown name yields empty values, not those of the C locale, so a caller can tell that
    // nothing was found.
    LocaleSettings settings = LocaleSettingsOf("xx_NOWHERE.UTF-8");
    EXPECT_EQ(settings.decimalSeparator, "");
    EXPECT_EQ(settings.thousandSeparator, "");
    EXPECT_FALSE(settings.metric.has_value());
}

TEST(LocaleTest, user_locale_follows_the_environment_without_changing_the_process)
{
    ::setenv("LC_ALL", "C", 1);
    LocaleSettings settings = UserLocaleSettings();
    EXPECT_EQ(settings.decimalSeparator, ".");
    ::unsetenv("LC_ALL");
    // snprintf follows the process's own locale; a decimal comma here would mean that the reading
    // had switched it.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
}

} // namespace
} // namespace vistrel
