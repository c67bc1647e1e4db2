/*
 * Checks lowercase() on UTF-8 text against exact bytes, with cases where the result depends on
 * neighbouring letters, changes length or repairs ill-formed input.
 */
#include "platform/text/LowerCase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

TEST(LowerCase, MapsByTheRootLocale) {
    struct Case {
        std::string name;
        std::string text;
        std::string lowered;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"ascii", "Super NES 2", "super nes 2"},
        {"ascii punctuation untouched", "@[`{", "@[`{"},
        {"latin", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
        {"dotless I stays i (no Turkish rule)", "I\xC4\xB1", "i\xC4\xB1"},
        {"capital I with dot grows", "\xC4\xB0", "i\xCC\x87"},
        {"final sigma", "\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x82"},  // ΣΟΣ -> σος
        {"fullwidth", "\xEF\xBC\xA1", "\xEF\xBD\x81"},
        {"deseret supplementary", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        {"kana unchanged", "\xE3\x82\xAB\xE3\x83\x8A", "\xE3\x82\xAB\xE3\x83\x8A"},
        {"ill-formed becomes U+FFFD", "A\x80", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowercase(c.text), c.lowered);
    }
}

}  // namespace
}  // namespace orv::platform::text
