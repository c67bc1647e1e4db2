/*
 * Covers the search from query text to ordered results: a query is folded into words, an entry's
 * texts become search keys, matches decides whether an entry is found and rank how early it is
 * listed. The free functions matching and search combine these over a list and differ in what they
 * do with a query that has no words.
 */
#include "core/catalog/SearchQuery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core::catalog {
namespace {

using Entry = SearchEntry<std::string>;

Entry entry(std::string item, std::vector<std::string_view> texts) {
    return Entry(std::move(item), texts);
}

// Besides the words, the query keeps its folded text behind a space and behind a newline, the
// characters that precede a later word and the second line of a term.
TEST(SearchQueryTest, QuerySplitsItsFoldedTextIntoWords) {
    const SearchQuery q("  Mega-MAN  2 ");
    EXPECT_EQ(q.folded(), "mega man 2");
    EXPECT_EQ(q.words(), (std::vector<std::string>{"mega", "man", "2"}));
    EXPECT_EQ(q.wordStart(), " mega man 2");
    EXPECT_EQ(q.lineStart(), "\nmega man 2");
    EXPECT_TRUE(SearchQuery("?!").words().empty());
}

TEST(SearchQueryTest, EntryTermsAreKeysWithoutEmptyOnes) {
    const Entry e = entry("rbi", {"R.B.I. Baseball", "!!", "", "Pro Baseball"});
    // Initials give a term of two lines, spaced and joined, so both "r b" and "rbi" can be found
    // at a line start.
    EXPECT_EQ(e.terms, (std::vector<std::string>{"r b i baseball\nrbi baseball", "pro baseball"}));
}

TEST(SearchQueryTest, MatchesNeedsEveryWordInSomeTerm) {
    const Entry rockman = entry("rm", {"Rockman", "Megaman"});
    // The words may be found in different terms: "mega" in the second, "rock" in the first.
    EXPECT_TRUE(SearchQuery("mega rock").matches(rockman));
    EXPECT_FALSE(SearchQuery("mega zero").matches(rockman));
    EXPECT_TRUE(SearchQuery("").matches(rockman));
    // A query without words matches even an entry without terms, whereas any word fails there.
    EXPECT_TRUE(SearchQuery("...").matches(entry("none", {"!!"})));
    EXPECT_FALSE(SearchQuery("a").matches(entry("none", {"!!", ""})));

    // Two texts: search keys of a track's title and of its game.
    const SearchQuery q("overworld mario");
    EXPECT_TRUE(q.matches(std::string_view("overworld"), std::string_view("super mario bros")));
    EXPECT_FALSE(q.matches(std::nullopt, std::string_view("super mario bros")));
    EXPECT_FALSE(q.matches(std::string_view("overworld"), std::nullopt));
    EXPECT_TRUE(SearchQuery(" ").matches(std::nullopt, std::nullopt));
}

// Rank 0 is a start of the first term, on either of its lines; 1 is the start of a later word or
// term; 2 is anything else, such as "seba" inside "baseball".
TEST(SearchQueryTest, RanksByWhereTheQueryStarts) {
    const Entry rbi = entry("rbi", {"R.B.I. Baseball"});
    struct RankCase {
        std::string query;
        int rank;
    };
    for (const RankCase& c : std::vector<RankCase>{{"rbi", 0}, {"r b", 0}, {"baseball", 1}, {"seba", 2}}) {
        const SearchQuery q(c.query);
        ASSERT_TRUE(q.matches(rbi)) << c.query;
        EXPECT_EQ(q.rank(rbi.terms), c.rank) << c.query;
    }
    EXPECT_EQ(SearchQuery("mega man").rank(entry("mm2", {"Mega Man 2"}).terms), 0);
    const Entry rockman = entry("rm", {"Rockman Megaman"});
    ASSERT_TRUE(SearchQuery("mega man").matches(rockman));
    // Both words are found, but "mega man" as a phrase is not in "rockman megaman", so the match
    // gets the last rank.
    EXPECT_EQ(SearchQuery("mega man").rank(rockman.terms), 2);
    // A later term that starts with the query gives rank 1.
    EXPECT_EQ(SearchQuery("mega").rank(entry("rm", {"Rockman", "Megaman"}).terms), 1);
}

TEST(SearchQueryTest, MatchingKeepsOrderWithinARankAndSearchNeedsAQuery) {
    const std::vector<Entry> entries{
        entry("seba", {"Sebastian"}),       // "ba" inside a word: rank 2
        entry("bases", {"Bases Loaded"}),   // rank 0
        entry("rbi", {"R.B.I. Baseball"}),  // rank 1
        entry("bad", {"Bad Dudes"}),        // rank 0
        entry("zelda", {"Zelda"}),          // no match
        entry("pro", {"Pro Baseball"}),     // rank 1
    };
    using Items = std::vector<std::string>;
    // Ranks are 0 for bases and bad, 1 for rbi and pro, 2 for seba; equal ranks keep the order of
    // the list.
    EXPECT_EQ(matching(entries, "BA", true), (Items{"bases", "bad", "rbi", "pro", "seba"}));
    EXPECT_EQ(matching(entries, "ba", false), (Items{"seba", "bases", "rbi", "bad", "pro"}));
    EXPECT_EQ(search(entries, "ba"), matching(entries, "ba", true));

    const Items all{"seba", "bases", "rbi", "bad", "zelda", "pro"};
    EXPECT_EQ(matching(entries, "", true), all);
    EXPECT_EQ(matching(entries, "-=-", false), all);
    // Without words, search returns nothing where matching returns every entry.
    EXPECT_TRUE(search(entries, "").empty());
    EXPECT_TRUE(search(entries, "!?").empty());
}

}  // namespace
}  // namespace orv::core::catalog
