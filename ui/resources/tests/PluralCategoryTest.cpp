/*
 * Pins the plural categories computed for whole quantities in several languages, the reading of
 * category names, and the list of categories per language. The expected values follow the CLDR
 * data that ICU carries, so a change in that data can change them without a change in this
 * program.
 */
#include "ui/resources/PluralCategory.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orv::ui::resources {
namespace {

TEST(PluralCategoryTest, WholeQuantitiesFollowTheCldrRules) {
    struct Case {
        const char* language;
        const char* region;
        std::int64_t quantity;
        PluralCategory expected;
    };
    using enum PluralCategory;
    // The cases sit where languages differ. Zero is OTHER in English and German but ONE in French
    // and Portuguese, while pt with region PT has rules of its own and gives OTHER. One million is
    // MANY in French and Spanish and OTHER in Japanese.
    const std::vector<Case> cases{
        {"en", "", 1, ONE},        {"en", "", 0, OTHER},       {"en", "", 2, OTHER},      {"de", "", 1, ONE},
        {"de", "", 0, OTHER},      {"fr", "", 0, ONE},         {"fr", "", 1, ONE},        {"fr", "", 2, OTHER},
        {"fr", "", 1000000, MANY}, {"pt", "", 0, ONE},         {"pt", "", 1, ONE},        {"pt", "PT", 0, OTHER},
        {"pt", "PT", 1, ONE},      {"es", "", 1, ONE},         {"es", "", 1000000, MANY}, {"ja", "", 0, OTHER},
        {"ja", "", 1, OTHER},      {"ja", "", 1000000, OTHER}, {"ko", "", 1, OTHER},      {"zh", "CN", 1, OTHER},
        {"zh", "TW", 1, OTHER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluralCategoryFor(c.language, c.region, c.quantity), c.expected)
            << c.language << "_" << c.region << " " << c.quantity;
    }
}

TEST(PluralCategoryTest, NamesIgnoreCaseAndLanguagesListTheirCategories) {
    EXPECT_EQ(pluralCategoryFromName("Many"), PluralCategory::MANY);
    EXPECT_EQ(pluralCategoryFromName("OTHER"), PluralCategory::OTHER);
    // Unknown and empty names must give no category instead of falling back to OTHER;
    // decodeStringEntry relies on that to reject a damaged plural entry.
    EXPECT_FALSE(pluralCategoryFromName("lots").has_value());
    EXPECT_FALSE(pluralCategoryFromName("").has_value());
    EXPECT_EQ(pluralCategoriesOf("en"), (std::vector{PluralCategory::ONE, PluralCategory::OTHER}));
    EXPECT_EQ(pluralCategoriesOf("ja"), (std::vector{PluralCategory::OTHER}));
    // French lists MANY because of quantities such as the 1000000 tested above.
    EXPECT_EQ(pluralCategoriesOf("fr"),
              (std::vector{PluralCategory::ONE, PluralCategory::MANY, PluralCategory::OTHER}));
}

}  // namespace
}  // namespace orv::ui::resources
