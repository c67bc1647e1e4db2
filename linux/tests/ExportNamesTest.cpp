#include "linux/ExportNames.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orv::linux {
namespace {

TEST(ExportNamesTest, theUtcDayNamesTheFileWhateverTheTimeZone) {
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles", "UTC"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(favoritesBackupName(1'772'668'800'000), "orveltide-favorites-2026-03-05.xml") << zone;
        EXPECT_EQ(favoritesBackupName(1'772'668'799'999), "orveltide-favorites-2026-03-04.xml") << zone;
    }
    ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(playlistExportName(1'799'452'800'000), "orveltide-playlist-2027-01-09.m3u8");
}

TEST(ExportNamesTest, datesAcrossTheCalendar) {
    struct Case {
        std::int64_t ms;
        const char* date;
    };
    const Case cases[] = {
        {0, "1970-01-01"},
        {-1, "1969-12-31"},
        {951'782'400'000, "2000-02-29"},
        {4'107'542'400'000, "2100-03-01"},
        {-62'135'596'800'000, "1-01-01"},
        {253'402'300'799'999, "9999-12-31"},
        {253'402'300'800'000, "10000-01-01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utcDateOf(c.ms), c.date) << c.ms;
}

}  // namespace
}  // namespace orv::linux
