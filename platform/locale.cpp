#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <utility>

#include "platform/text_encoding.h"
#include "platform/service.h"

namespace vistrel {

namespace {

LocaleProvider& Provider()
{
    VISTREL_LONE_SERVICE(LocaleSettings(), provider, "localeProvider");
    return provider;
}

// A locale's separator as GBK; unset when GBK has no such character (the
// conversion marks those with '?').
std::string SeparatorAsGbk(const char* utf8)
{
    if (utf8 == nullptr || *utf8 == '\0')
        return {};
    std::string gbk = Utf8ToGbk(utf8);
    if (gbk.find('?') != std::string::npos)
        return {};
    return gbk;
}

} // namespace

LocaleSettings GetLocaleSettings()
{
    const LocaleProvider& provider = Provider();
    if (!provider)
        return UserLocaleSettings();
    return provider();
}

void InstallLocaleProvider(LocaleProvider provider)
{
    Provider() = std::move(provider);
}

LocaleSettings LocaleSettingsOf(const char* localeName)
{
    LocaleSettings settings;
    // newlocale leaves the process locale alone, so printf and strtod keep
    // reading '.' whatever the user's settings are.
    locale_t numeric = newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(0));
    if (numeric != static_cast<locale_t>(0)) {
        // nl_langinfo_l answers in the locale's own codeset; ask for UTF-8
        // only when it is UTF-8, otherwise ASCII separators are all we trust.
        const char* codeset = nl_langinfo_l(CODESET, numeric);
        const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
        auto take = [&](const char* text) -> std::string {
            if (text == nullptr)
                return {};
            if (!utf8) {
                for (const char* p = text; *p != '\0'; ++p)
                    if (static_cast<unsigned char>(*p) >= 0x80)
                        return {};
            }
            return SeparatorAsGbk(text);
        };
        settings.decimalSeparator = take(nl_langinfo_l(RADIXCHAR, numeric));
        settings.thousandSeparator = take(nl_langinfo_l(THOUSEP, numeric));
        freelocale(numeric);
    }
#if defined(__GLIBC__)   // the measurement item is a glibc extension
    locale_t measurement = newlocale(LC_MEASUREMENT_MASK, localeName, static_cast<locale_t>(0));
    if (measurement != static_cast<locale_t>(0)) {
        // glibc: 1 metric, 2 US customary.
        const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, measurement);
        if (value != nullptr && (value[0] == 1 || value[0] == 2))
            settings.metric = value[0] == 1;
        freelocale(measurement);
    }
#endif
    return settings;
}

LocaleSettings UserLocaleSettings()
{
    return LocaleSettingsOf("");
}

} // namespace vistrel
