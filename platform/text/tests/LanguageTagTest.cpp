#include "platform/text/LanguageTag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

TEST(LanguageTag, PiecesAreTrimmedLoweredAndNeverEmpty) {
    struct Case {
        std::string tag;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\u3000", {}},
        {"-_-", {}},
        {"de", {"de"}},
        {" ZH_hant-TW\n", {"zh", "hant", "tw"}},
        {"--en--GB-", {"en", "gb"}},
        {"es-419", {"es", "419"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageTagSubtags(c.tag), c.pieces) << c.tag;
    }
}

}  // namespace
}  // namespace orv::platform::text
