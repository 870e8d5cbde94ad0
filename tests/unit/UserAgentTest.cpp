// SPDX-License-Identifier: GPL-3.0-or-later
#include <glib.h>
#include <gtest/gtest.h>

#include "app/ZelkAppDelegate.h"
#include "platform/StandardUserAgent.h"
#include "platform/glib/GettextAppLanguage.h"
#include "platform/glib/LinuxSystemInfo.h"

namespace zelk {
namespace {

// Checks how the user agent text is built and turned into header bytes, and how languages and
// regions are derived from locale names and the environment. Device and locale are fixed here, so
// the layout cases differ only in their bundle. In the header test the text passes from
// standardUserAgent() through appUserAgent(), which wraps it, to latin1HeaderBytes(). The last
// test changes environment variables, which belong to the whole process.
SystemInfo infoWith(BundleInfo bundle) {
    return SystemInfo{std::move(bundle), DeviceInfo{"ThinkPad", "Debian GNU/Linux", "12"},
                      LocaleInfo{"sv", "SE", "sv_SE"}};
}

TEST(StandardUserAgent, VersionNameAndLayout) {
    struct Case {
        // The bundle's last two values are the versions. "rv:" appears only when both are there
        // and differ; a single one stands alone, whichever it is.
        BundleInfo bundle;
        std::string expected;
    } cases[] = {
        {{std::nullopt, "Zelk", "2.0", "2.0.1"}, "Zelk 2.0 rv:2.0.1 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
        {{std::nullopt, "Zelk", "2.0", "2.0"}, "Zelk 2.0 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
        {{std::nullopt, "Zelk", "2.0", std::nullopt}, "Zelk 2.0 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
        {{std::nullopt, "Zelk", std::nullopt, "2.0.1"}, "Zelk 2.0.1 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
        // The display name wins over the bundle name.
        {{"Zelk Butik", "Zelk", "2.0", "2.0"}, "Zelk Butik 2.0 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
        // Each UTF-8 byte of "å" (C3 A5) becomes one ISO-8859-1 character: "Ã¥".
        {{std::nullopt, "Zelkå", "2.0", "2.0"},
         "Zelk\u00C3\u00A5 2.0 (ThinkPad; Debian GNU/Linux 12; sv_SE)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standardUserAgent(infoWith(c.bundle)), c.expected);
    }
}

TEST(StandardUserAgent, HeaderBytesCarryTheNameUnchanged) {
    const std::string agent = standardUserAgent(infoWith({std::nullopt, "Zelkå", "2.0", "2.0"}));
    // The way back of the two-character form: "Ã" and "¥" are written as the single bytes C3 and
    // A5, which together are the UTF-8 of "å" again.
    const std::string bytes = latin1HeaderBytes(ZelkAppDelegate::appUserAgent(agent));
    EXPECT_EQ(
        bytes,
        "Zelk App, Mozilla/5.0 Zelk\xC3\xA5 2.0 (ThinkPad; Debian GNU/Linux 12; sv_SE) like AppleWebKit");
    EXPECT_EQ(latin1HeaderBytes("\u20AC"), "?");  // beyond ISO-8859-1
}

TEST(LinuxSystemInfo, LocaleFromThePosixName) {
    // Encoding and modifier are cut off. Without a region the identifier is the bare language,
    // with no underscore left behind, and "C" or an empty name counts as English.
    struct Case {
        const char* name;
        LocaleInfo expected;
    } cases[] = {
        {"sv_SE.UTF-8", {"sv", "SE", "sv_SE"}},
        {"fi_FI", {"fi", "FI", "fi_FI"}},
        {"nb_NO.UTF-8@euro", {"nb", "NO", "nb_NO"}},
        {"de", {"de", "", "de"}},
        {"C.UTF-8", {"en", "", "en"}},
        {"", {"en", "", "en"}},
    };
    for (const Case& c : cases) {
        const LocaleInfo locale = LinuxSystemInfo::localeFromName(c.name);
        EXPECT_EQ(locale.languageCode, c.expected.languageCode) << c.name;
        EXPECT_EQ(locale.countryCode, c.expected.countryCode) << c.name;
        EXPECT_EQ(locale.identifier, c.expected.identifier) << c.name;
    }
}

// The app's texts follow the shop's locale: its language first, the desktop's after it where a catalogue
// lacks the shop's, none of the desktop's for English (the texts' own language).
TEST(GettextAppLanguage, LanguageListForAShopLocale) {
    const std::vector<std::string> german = {"de_DE", "de"};
    // The hyphen becomes an underscore and the bare language follows the full name, so a catalogue
    // for "sv" is found where none exists for "sv_SE".
    EXPECT_EQ(GettextAppLanguage::languageList("sv-SE", german), "sv_SE:sv:de_DE:de");
    EXPECT_EQ(GettextAppLanguage::languageList("pl-PL", german), "pl_PL:pl:de_DE:de");
    // With German left in the list, gettext would go on to a German catalogue where it finds no
    // English one.
    EXPECT_EQ(GettextAppLanguage::languageList("en-GB", german), "en_GB:en");
    EXPECT_EQ(GettextAppLanguage::languageList("fi-FI", {}), "fi_FI:fi");
}

// The user's LANGUAGE list counts before LANG, with its first entry that names a region.
TEST(LinuxSystemInfo, LanguageListComesFirst) {
    struct Case {
        const char* language;
        const char* lang;
        const char* identifier;
    } cases[] = {
        {"sv_SE:en", "en_GB.UTF-8", "sv_SE"},
        {"en:fi_FI", "en_GB.UTF-8", "fi_FI"},
        {"en", "nb_NO.UTF-8", "nb_NO"},
        {"", "de_DE.UTF-8", "de_DE"},
    };
    for (const Case& c : cases) {
        g_setenv("LANGUAGE", c.language, TRUE);
        g_setenv("LANG", c.lang, TRUE);
        // LC_ALL and LC_MESSAGES rank above LANG, so values from the shell that runs the tests
        // could decide the result.
        g_unsetenv("LC_ALL");
        g_unsetenv("LC_MESSAGES");
        EXPECT_EQ(LinuxSystemInfo::locale().identifier, c.identifier) << c.language << " " << c.lang;
    }
    // A value left behind would reach tests that run later in this process.
    g_unsetenv("LANGUAGE");
}

}  // namespace
}  // namespace zelk
