#pragma once
// The user's number settings: the decimal and thousands separators and whether
// measures are metric. On Windows these were the [Intl] keys sDecimal,
// sThousand and iMeasure of WIN.INI; here a provider supplies them. A field
// left empty means "not set", and the reader then uses its own default.
#include <functional>
#include <optional>
#include <string>

namespace vistrel {

struct LocaleSettings {
    std::string decimalSeparator;    // sDecimal, GBK; empty when not set
    std::string thousandSeparator;   // sThousand, GBK; empty when not set
    std::optional<bool> metric;      // iMeasure 0 (metric) or 1 (imperial)
};

using LocaleProvider = std::function<LocaleSettings()>;

// The settings of the installed provider; by default those of the user's
// locale (UserLocaleSettings).
LocaleSettings GetLocaleSettings();

// Installs the provider read by GetLocaleSettings (tests install fixed
// settings); an empty function restores the user's locale.
void InstallLocaleProvider(LocaleProvider provider);

// The settings of the user's POSIX locale (LC_NUMERIC and LC_MEASUREMENT from
// the environment), read without changing the process locale. A separator that
// is empty in the locale, or that GBK cannot hold, is left unset.
LocaleSettings UserLocaleSettings();

// The same for a named locale ("de_DE.UTF-8", "C"); nothing set when the
// system does not have it.
LocaleSettings LocaleSettingsOf(const char* localeName);

} // namespace vistrel
