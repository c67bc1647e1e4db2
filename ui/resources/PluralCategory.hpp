#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::ui::resources {

// The CLDR plural categories. Frozen: their names are stored in the string tables.
enum class PluralCategory { ZERO, ONE, TWO, FEW, MANY, OTHER };

inline constexpr std::array<std::string_view, 6> PLURAL_CATEGORY_NAMES{"zero", "one", "two", "few", "many", "other"};

std::string_view pluralCategoryName(PluralCategory category);

// The category named, letter case ignored; none for any other text.
std::optional<PluralCategory> pluralCategoryFromName(std::string_view name);

// The category of a whole quantity by the CLDR rules of language_region when ICU has rules for that pair,
// else those of the language (ICU's own fallback). Rules are loaded once per locale. Any thread.
PluralCategory pluralCategoryFor(std::string_view language, std::string_view region, std::int64_t quantity);

// The categories a language uses, in the order above ("en": ONE, OTHER).
std::vector<PluralCategory> pluralCategoriesOf(std::string_view language, std::string_view region = {});

}  // namespace orv::ui::resources
