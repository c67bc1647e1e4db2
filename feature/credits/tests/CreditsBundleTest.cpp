#include "feature/credits/BundledIncludedNotices.hpp"
#include "feature/credits/Credited.hpp"
#include "feature/credits/LicensesViewModel.hpp"
#include "feature/credits/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orv::feature::credits {
namespace {

const std::filesystem::path PACKAGE = std::filesystem::path(ORV_BUNDLE_DIR) / CREDITS_PACKAGE;

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CreditsBundleTest, EveryLicenceFileOfTheBuiltBundleIsThereAndNamesItsHolder) {
    const std::pair<License, const char*> holders[] = {
        {License::LGPL_2_1, "Free Software Foundation"},
        {License::MPL_2_0, "Mozilla Public License"},
        {License::BSD, "Ben Hoyt"},
        {License::OFL_1_1, "The DotGothic16 Project Authors"},
        {License::APACHE_2_0, "Apache License"},
        {License::GPL_2, "Free Software Foundation"},
    };
    for (const auto& [license, holder] : holders) {
        const std::string text = textOf(PACKAGE / "files" / "licenses" / fileOf(license));
        EXPECT_NE(text.find(holder), std::string::npos) << license << ": " << text.substr(0, 200);
    }
}

TEST(CreditsBundleTest, EveryIncludedNoticeIsThereAndNamesItsHolder) {
    const IncludedNotices notices =
        BundledIncludedNotices(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR).read({});
    EXPECT_EQ(notices.apache, std::vector<std::string>{"OpenSSL"});
    const std::vector<std::pair<std::vector<std::string>, const char*>> holders = {
        {{"SDL2"}, "Sam Lantinga"},
        {{"FreeType"}, "David Turner, Robert Wilhelm and Werner Lemberg"},
        {{"HarfBuzz"}, "Behdad Esfahbod"},
        {{"ICU"}, "Unicode, Inc."},
        {{"libpng"}, "The PNG Reference Library Authors"},
        {{"libjpeg-turbo"}, "Thomas G. Lane"},
        {{"libwebp"}, "Google Inc."},
        {{"libcurl"}, "Daniel Stenberg"},
        {{"SQLiteCpp"}, "Rombauts"},
        {{"nlohmann/json"}, "Niels Lohmann"},
        {{"sdbus-c++", "libsystemd"}, "KISTLER INSTRUMENTE AG"},
        {{"Expat"}, "Expat maintainers"},
        {{"libX11"}, "The Open Group"},
        {{"libseccomp"}, "Paul Moore"},
        {{"GNU Unifont"}, "Roman Czyborra"},
    };
    ASSERT_EQ(notices.texts.size(), holders.size());
    for (std::size_t i = 0; i < holders.size(); ++i) {
        EXPECT_EQ(notices.texts[i].names, holders[i].first);
        EXPECT_NE(notices.texts[i].text.find(holders[i].second), std::string::npos) << holders[i].first[0];
    }
    // The two libraries of the sdbus text have a notice each.
    EXPECT_NE(notices.texts[10].text.find("Lennart Poettering"), std::string::npos);
}

TEST(CreditsBundleTest, EveryNoticeCarriesTheCopyrightLinesOfTheFilesItComesFrom) {
    const ui::resources::ResourceLookup lookup(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                                               [](std::string_view message) { ADD_FAILURE() << message; });
    const std::string fonts = std::string(ORV_BUNDLE_DIR) + "/fonts/licences/";
    const auto debian = [](const char* package) { return std::string("/usr/share/doc/") + package + "/copyright"; };
    struct Case {
        const TextResource& notice;
        std::string source;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases = {
        {Res::string::notice_gme(),
         debian("libgme0"),
         {"2003-2009 Shay Green", "2002 Stephane Dallongeville", "2002 Brad Martin"}},
        {Res::string::notice_mgba(), debian("libmgba0.10"), {"2013-2022 Jeffrey Pfau", "2016 taizou"}},
        {Res::string::notice_blip(), debian("libmgba0.10"), {"2003-2009 Shay Green"}},
        {Res::string::notice_inih(), debian("libinih1"), {"2009-2022 Ben Hoyt"}},
        {Res::string::notice_zlib(), debian("zlib1g"), {"1995-2013 Jean-loup Gailly and Mark Adler"}},
        {Res::string::notice_dotgothic(), fonts + "DotGothic16.txt", {"2020 The DotGothic16 Project Authors"}},
        {Res::string::notice_bros_font(), fonts + "Galmuri.txt", {"2019\u20132025 Lee Minseo (quiple@quiple.dev)"}},
        {Res::string::notice_chrono_font(), fonts + "Galmuri.txt", {"2019\u20132025 Lee Minseo"}},
        {Res::string::notice_megaman_font(), fonts + "Galmuri.txt", {"2019\u20132025 Lee Minseo"}},
        {Res::string::notice_ganon_font(), fonts + "Misaki.txt", {"2002-2021 Num Kadoma"}},
        {Res::string::notice_sqlite(), debian("libsqlite3-0"), {"D. Richard Hipp"}},
    };
    ASSERT_EQ(cases.size(), creditedNotices().size());
    for (const Case& c : cases) {
        const std::string notice = lookup.stringOf(c.notice, ui::resources::environmentForTag("en"));
        const std::string source = textOf(c.source);
        for (const char* line : c.lines) {
            EXPECT_NE(source.find(line), std::string::npos) << c.source << " lacks " << line;
            EXPECT_NE(notice.find(line), std::string::npos) << c.notice.key << " lacks " << line;
        }
    }
}

TEST(CreditsBundleTest, TheTableHas53KeysOf17AreTranslatedIntoEveryLanguage) {
    const auto keysOf = [](const std::string& folder) {
        const std::string table = textOf(PACKAGE / folder / "strings.table");
        std::vector<std::string> keys;
        for (std::size_t at = 10; at < table.size();) {
            const std::size_t end = std::min(table.find('\n', at), table.size());
            const std::string entry = table.substr(at, end - at);
            const std::size_t bar = entry.find('|');
            keys.push_back(entry.substr(bar + 1, entry.find('|', bar + 1) - bar - 1));
            at = end + 1;
        }
        return keys;
    };
    EXPECT_EQ(keysOf("values").size(), 53u);
    const std::vector<std::string> translated{"action_back",
                                              "action_license",
                                              "action_ok",
                                              "credits_developer",
                                              "credits_legal_text",
                                              "credits_legal",
                                              "credits_licenses",
                                              "credits_no_browser",
                                              "credits_open_developer",
                                              "credits_resources",
                                              "credits_software",
                                              "credits_title",
                                              "credits_version",
                                              "licenses_loading",
                                              "licenses_play_services_apache",
                                              "licenses_play_services_hint",
                                              "licenses_play_services"};
    for (const char* folder : {"values-de", "values-es", "values-fr", "values-ja", "values-ko", "values-pt",
                               "values-zh-rCN", "values-zh-rTW"})
        EXPECT_EQ(keysOf(folder), translated) << folder;
}

}  // namespace
}  // namespace orv::feature::credits
