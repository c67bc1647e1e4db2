// TitleScreenNames is a set of pure functions over constant tables: there are no states or transitions.
#include "services/pictures/TitleScreenNames.hpp"

#include "core/catalog/SearchText.hpp"
#include "platform/text/Lines.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orv::services::pictures::TitleScreenNames {

namespace {

using core::model::GameSystem;
using namespace std::string_view_literals;

// Turns game titles and picture names into keys that can be compared, and chooses one picture
// among those that share a key. NameList::parse hands each line after the revision to release,
// which splits off the parenthesised tags, looks for one made of region words and runs key over
// what remains. A title put through the same key can then be looked up in byKey, and best ranks
// the releases of that group by the region order of the language. A change to key or its tables
// therefore moves both sides of the comparison together. foldersOf gives the folders to search, in
// order.
constexpr std::string_view NES = "Nintendo_-_Nintendo_Entertainment_System";
constexpr std::string_view FDS = "Nintendo_-_Family_Computer_Disk_System";
constexpr std::string_view SNES = "Nintendo_-_Super_Nintendo_Entertainment_System";
constexpr std::string_view GB = "Nintendo_-_Game_Boy";
constexpr std::string_view GBC = "Nintendo_-_Game_Boy_Color";
constexpr std::string_view GBA = "Nintendo_-_Game_Boy_Advance";
constexpr std::string_view SMS = "Sega_-_Master_System_-_Mark_III";
constexpr std::string_view MD = "Sega_-_Mega_Drive_-_Genesis";
constexpr std::string_view PCE = "NEC_-_PC_Engine_-_TurboGrafx_16";
constexpr std::string_view PCE_CD = "NEC_-_PC_Engine_CD_-_TurboGrafx-CD";
constexpr std::string_view SUPERGRAFX = "NEC_-_PC_Engine_SuperGrafx";
constexpr std::string_view GG = "Sega_-_Game_Gear";
constexpr std::string_view MSX = "Microsoft_-_MSX";
constexpr std::string_view MSX2 = "Microsoft_-_MSX2";

// The order within an array is the search order, with the system's own folder first and related
// ones after it: an FDS title is looked for under FDS, then under NES.
constexpr std::array NES_FOLDERS{NES};
constexpr std::array FDS_FOLDERS{FDS, NES};
constexpr std::array SNES_FOLDERS{SNES};
constexpr std::array GB_FOLDERS{GB, GBC};
constexpr std::array GBC_FOLDERS{GBC, GB};
constexpr std::array GBA_FOLDERS{GBA};
constexpr std::array SMS_FOLDERS{SMS};
constexpr std::array MD_FOLDERS{MD};
constexpr std::array PCE_FOLDERS{PCE, PCE_CD, SUPERGRAFX};
constexpr std::array GG_FOLDERS{GG};
constexpr std::array MSX_FOLDERS{MSX, MSX2};
constexpr std::array MSX2_FOLDERS{MSX2, MSX};

// Lower-case, because commaParts lower-cases a tag's parts before they are compared here. A tag
// counts as the region only if all its parts are listed: "(USA, Europe)" does, "(Japan, Rev 1)"
// does not.
constexpr std::array<std::string_view, 19> REGION_WORDS{
    "usa",   "japan",  "europe",  "world", "canada", "australia", "asia",        "korea", "hong kong", "taiwan",
    "china", "france", "germany", "spain", "italy",  "sweden",    "netherlands", "uk",    "brazil",
};

// Compared with whole words only, so "Final Fantasy III" gives "finalfantasy3" while a word that
// merely contains "ii" is left alone. The single letters "i", "v" and "x" are not numerals here:
// the X of "Mega Man X" stays a letter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> NUMERAL_WORDS{{
    {"ii", "2"},
    {"iii", "3"},
    {"iv", "4"},
    {"vi", "6"},
    {"vii", "7"},
    {"viii", "8"},
    {"ix", "9"},
}};

// Evens out spellings of long vowels: "Toukyou" and "Tokyo" both end as "tokyo". The pairs run in
// this order, one pass each, so "oou" first becomes "oo" and then "o".
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> VOWEL_RUNS{{
    {"ou", "o"},
    {"oo", "o"},
    {"uu", "u"},
    {"ii", "i"},
    {"aa", "a"},
    {"ee", "e"},
}};

// Compared with case. "A" is tried before "An", which works because the word boundary check turns
// "A" down when an "n" follows.
constexpr std::array<std::string_view, 3> ARTICLES{"The", "A", "An"};

// The white space of the key's first step: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isPatternSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Makes each run of white space one space and trims the ends. moveArticleToFront relies on it, as
// it searches for a comma and exactly one space: "Zelda,\tThe" has to arrive as "Zelda, The".
std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!isPatternSpace(text[i])) {
            out += text[i++];
            continue;
        }
        while (i < text.size() && isPatternSpace(text[i]))
            ++i;
        out += ' ';
    }
    return std::string(platform::text::trim(out));
}

// A character of a word for the article's word boundary: a letter, a decimal digit or "_".
bool isWordCharacter(char32_t c) {
    return c == U'_' || u_isalpha(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c));
}

// The characters "." does not match: the line ends other than the ones the first step turned into spaces.
bool holdsLineEnd(std::string_view text) {
    bool found = false;
    platform::text::forEachCodePoint(text, [&found](char32_t c) {
        found = found || c == U'\n' || c == U'\r' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
    });
    return found;
}

// "Title, The rest" as "The Title rest": the first ", " after at least one character that is followed by an
// article and a word boundary decides.
std::string moveArticleToFront(std::string text) {
    // A title with a line end left in it keeps its word order.
    if (holdsLineEnd(text))
        return text;
    // The search starts at index 1 so that something always stands before the comma; a title that
    // begins with ", " is not rearranged at that place.
    for (std::size_t comma = text.find(", ", 1); comma != std::string::npos; comma = text.find(", ", comma + 1)) {
        const std::size_t start = comma + 2;
        for (const std::string_view article : ARTICLES) {
            if (std::string_view(text).substr(start, article.size()) != article)
                continue;
            const std::size_t end = start + article.size();
            // Decodes a whole code point because the next letter may take several bytes. In
            // "Title, Another" both "A" and "An" fail here, and the search goes on to the next
            // comma.
            if (end < text.size() && isWordCharacter(platform::text::decodeCodePoint(text, end).codePoint))
                continue;
            // For "Legend of Zelda, The" the comma is at 15, the article starts at 17 and ends at
            // 20, which gives "The Legend of Zelda". Text after the article keeps its place at the
            // end.
            return std::string(article) + " " + text.substr(0, comma) + text.substr(end);
        }
    }
    return text;
}

// Replaces from left to right in one pass without looking at its own output again, so "ooo" with
// "oo" to "o" gives "oo", not "o". `from` must not be empty, or the search would never advance.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        out.append(text, at, found - at);
        out += to;
        at = found + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// One parenthesised tag: where it starts, where it ends (after ")") and its text.
struct Tag {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view text;
};

// Tags do not nest: a tag ends at the first ")" after its "(", and a "(" that is never closed ends
// the scan. The texts are views into `line`, which must outlive the result.
std::vector<Tag> tagsOf(std::string_view line) {
    std::vector<Tag> tags;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = line.find('(', from);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = line.find(')', open + 1);
        if (close == std::string_view::npos)
            break;
        tags.push_back({open, close + 1, line.substr(open + 1, close - open - 1)});
        from = close + 1;
    }
    return tags;
}

// Returns at least one part, an empty one for empty text. The all_of in release therefore never
// succeeds on nothing, and "()" is no region tag.
std::vector<std::string> commaParts(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        // Without a further comma, the count wraps to a huge number and substr cuts it to the end
        // of the text.
        parts.push_back(platform::text::lowercase(platform::text::trim(text.substr(from, comma - from))));
        if (comma == std::string_view::npos)
            return parts;
        from = comma + 1;
    }
}

bool isRegionWord(std::string_view word) {
    return std::find(REGION_WORDS.begin(), REGION_WORDS.end(), word) != REGION_WORDS.end();
}

bool isRevision(std::string_view line) {
    return line.size() == 40 && std::all_of(line.begin(), line.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return platform::text::lowercase(a) == platform::text::lowercase(b);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return platform::text::lowercase(text).find(platform::text::lowercase(part)) != std::string::npos;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return platform::text::lowercase(text).ends_with(platform::text::lowercase(end));
}

// The lowest index among the release's regions; lower is better. With germany, europe, usa, world,
// japan preferred, a "(Japan, Europe)" release ranks min(4, 1) = 1. A region not in the list ranks
// 5, the list's size, behind all that are.
std::size_t rankOf(const Release& release, const std::vector<std::string>& preference) {
    std::size_t rank = preference.size();
    for (const auto& region : release.regions) {
        const auto at = std::find(preference.begin(), preference.end(), region);
        rank = std::min(rank, static_cast<std::size_t>(at - preference.begin()));
    }
    return rank;
}

}  // namespace

std::span<const std::string_view> foldersOf(GameSystem system) {
    switch (system) {
        case GameSystem::NES:
            return NES_FOLDERS;
        case GameSystem::FDS:
            return FDS_FOLDERS;
        case GameSystem::SNES:
            return SNES_FOLDERS;
        case GameSystem::GB:
            return GB_FOLDERS;
        case GameSystem::GBC:
            return GBC_FOLDERS;
        case GameSystem::GBA:
            return GBA_FOLDERS;
        case GameSystem::SMS:
            return SMS_FOLDERS;
        case GameSystem::MD:
            return MD_FOLDERS;
        case GameSystem::PCE:
            return PCE_FOLDERS;
        case GameSystem::GG:
            return GG_FOLDERS;
        case GameSystem::MSX:
            return MSX_FOLDERS;
        case GameSystem::MSX2:
            return MSX2_FOLDERS;
    }
    // A value that matches no case gets an empty span, so a loop over its folders does nothing.
    return {};
}

std::string key(std::string_view title) {
    // The article moves before folding because ARTICLES is compared with its capitals, and after
    // the spaces are collapsed because the search needs a single space.
    const std::string folded = core::catalog::SearchText::fold(moveArticleToFront(collapseSpaces(title)));
    std::string joined;
    joined.reserve(folded.size());
    std::size_t from = 0;
    // The bound includes size() so that empty text still takes one turn and ends; `from` passes it
    // once the last word is read.
    while (from <= folded.size()) {
        std::size_t space = folded.find(' ', from);
        if (space == std::string::npos)
            space = folded.size();
        const std::string_view word = std::string_view(folded).substr(from, space - from);
        from = space + 1;
        // "the" and "and" vanish wherever they stand, so a title made only of them has an empty
        // key. "A" and "An" stay, which is why moving them matters: "Boy and His Blob, A" and "A
        // Boy and His Blob" both give "aboyhisblob".
        if (word.empty() || word == "the" || word == "and")
            continue;
        const auto numeral = std::find_if(NUMERAL_WORDS.begin(), NUMERAL_WORDS.end(),
                                          [word](const auto& entry) { return entry.first == word; });
        joined += numeral != NUMERAL_WORDS.end() ? numeral->second : word;
    }
    // Runs after the words are joined, so it also shortens runs that cross a word gap: "Go On"
    // becomes "goon", then "gon". Numerals are already digits by now, so a word "ii" is "2" and
    // not "i".
    for (const auto& [run, single] : VOWEL_RUNS)
        joined = replaceAll(std::move(joined), run, single);
    return joined;
}

// "Legend of Zelda, The (USA) (Rev 1)" gives the key "legendofzelda", the regions {"usa"} and one
// other tag. The first region tag wins; a later one counts among the other tags.
std::optional<Release> release(std::string_view line) {
    const std::vector<Tag> tags = tagsOf(line);
    std::optional<std::vector<std::string>> regions;
    for (const Tag& tag : tags) {
        auto parts = commaParts(platform::text::trim(tag.text));
        if (std::all_of(parts.begin(), parts.end(), isRegionWord)) {
            regions = std::move(parts);
            break;
        }
    }
    if (!regions)
        return std::nullopt;
    std::string untagged;
    std::size_t at = 0;
    for (const Tag& tag : tags) {
        untagged.append(line.substr(at, tag.begin - at));
        // The space keeps words on either side of a tag apart; key collapses any surplus.
        untagged += ' ';
        at = tag.end;
    }
    untagged.append(line.substr(at));
    std::string releaseKey = key(untagged);
    if (releaseKey.empty())
        return std::nullopt;
    return Release{.name = std::string(line),
                   .key = std::move(releaseKey),
                   .regions = std::move(*regions),
                   .otherTags = static_cast<std::int32_t>(tags.size()) - 1};
}

// `list` also serves as the state of the walk: while it is empty, the next non-blank line must be
// the revision.
std::optional<NameList> NameList::parse(std::string_view text) {
    std::optional<NameList> list;
    bool rejected = false;
    platform::text::forEachTrimmedLine(text, [&](std::string_view line) {
        if (line.empty() || rejected)
            return;
        if (!list) {
            if (!isRevision(line)) {
                rejected = true;
                return;
            }
            list.emplace().revision = std::string(line);
            return;
        }
        // A line without a region tag or a usable key is skipped and does not spoil the list.
        if (auto named = release(line))
            list->releases.push_back(std::move(*named));
    });
    if (rejected || !list)
        return std::nullopt;
    list->byKey.reserve(list->releases.size());
    // The groups hold copies rather than pointers into `releases`, so the list can be copied or
    // moved as a whole.
    for (const Release& named : list->releases)
        list->byKey[named.key].push_back(named);
    return list;
}

// "en-GB" is tested as a whole tag; other English tags get only the common tail. Traditional
// Chinese is tested before plain "zh", which would otherwise take it. A language without a branch
// also gets just the tail.
std::vector<std::string> regionPreference(std::string_view language) {
    const std::size_t dash = language.find('-');
    const std::string base = platform::text::lowercase(language.substr(0, dash));
    std::vector<std::string_view> first;
    if (equalsIgnoringCase(language, "en-GB"))
        first = {"uk", "europe", "australia"};
    else if (base == "ja")
        first = {"japan"};
    else if (base == "ko")
        first = {"korea"};
    else if (base == "zh" && (endsWithIgnoringCase(language, "TW") || containsIgnoringCase(language, "Hant")))
        first = {"taiwan", "hong kong", "asia"};
    else if (base == "zh")
        first = {"china", "asia"};
    else if (base == "fr")
        first = {"france", "europe", "canada"};
    else if (base == "de")
        first = {"germany", "europe"};
    else if (base == "es")
        first = {"spain", "europe"};
    else if (base == "pt")
        first = {"brazil", "europe"};
    for (const std::string_view always : {"usa"sv, "world"sv, "europe"sv, "japan"sv})
        first.push_back(always);
    std::vector<std::string> preference;
    // The first mention of a region keeps its place: "fr" yields france, europe, canada, usa,
    // world, japan, with the tail's europe dropped.
    for (const std::string_view region : first) {
        if (std::find(preference.begin(), preference.end(), region) == preference.end())
            preference.emplace_back(region);
    }
    return preference;
}

// `releases` must not be empty, since the first one is the starting choice. The result refers into
// the caller's storage and is valid only as long as that is.
const Release& best(std::span<const Release> releases, std::string_view language) {
    const std::vector<std::string> preference = regionPreference(language);
    const Release* chosen = &releases.front();
    std::size_t chosenRank = rankOf(*chosen, preference);
    for (const Release& candidate : releases.subspan(1)) {
        const std::size_t rank = rankOf(candidate, preference);
        // Each criterion counts only when the one before it ties. For "en-US", "X (USA)" beats "X
        // (USA) (Rev 1)" on tags, and both beat "X (Europe)" on rank. A full tie is not better, so
        // the earlier release stays.
        const bool better = rank != chosenRank ? rank < chosenRank
                            : candidate.otherTags != chosen->otherTags
                                ? candidate.otherTags < chosen->otherTags
                                : platform::text::compareUtf16(candidate.name, chosen->name) < 0;
        if (better) {
            chosen = &candidate;
            chosenRank = rank;
        }
    }
    return *chosen;
}

}  // namespace orv::services::pictures::TitleScreenNames
