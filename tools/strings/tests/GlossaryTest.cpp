// Every string table of the program read against the app's glossary (design/resources/resources/strings/GLOSSARY.md):
// a term's other words appear in no text, and where a term has other words in a language, each text whose English
// names the term uses the glossary's word for it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/strings/StringSources.hpp"

namespace orv::tools::strings {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = ORV_SOURCE_DIR;
const fs::path GLOSSARY = SOURCE / "design/resources/resources/strings/GLOSSARY.md";

std::string lowerAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "a, b" or "a / b" as its parts; "" as none.
std::vector<std::string> partsOf(const std::string& cell, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= cell.size()) {
        const auto at = cell.find(separator, from);
        const std::string part = trimmed(cell.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (!part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            break;
        from = at + separator.size();
    }
    return parts;
}

// The rows of the Markdown table that follows `heading`, without its header and rule, as cells.
std::vector<std::vector<std::string>> tableAfter(const std::string& document, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(document.substr(document.find(heading)));
    bool inTable = false;
    int skip = 2;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("|")) {
            if (inTable)
                break;
            continue;
        }
        inTable = true;
        if (skip > 0) {
            --skip;
            continue;
        }
        std::vector<std::string> cells;
        std::size_t from = 1;
        for (auto at = line.find('|', from); at != std::string::npos; from = at + 1, at = line.find('|', from))
            cells.push_back(trimmed(line.substr(from, at - from)));
        rows.push_back(cells);
    }
    return rows;
}

// Whether English `text` names `word` as a word of its own (or its plural).
bool names(const std::string& text, const std::string& word) {
    const std::string lower = lowerAscii(text);
    for (auto at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        std::size_t end = at + word.size();
        if (lower.compare(end, 2, "es") == 0)
            end += 2;
        else if (end < lower.size() && lower[end] == 's')
            ++end;
        const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
        const bool endsWord = end >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[end]));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Whether `other` stands in `text` other than inside one of `meaningElse`.
bool uses(const std::string& text, const std::string& other, const std::vector<std::string>& meaningElse) {
    const std::string lower = lowerAscii(text);
    const std::string word = lowerAscii(other);
    for (auto at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        bool inside = false;
        for (const std::string& longer : meaningElse) {
            const std::string l = lowerAscii(longer);
            for (auto from = lower.find(l); from != std::string::npos && !inside; from = lower.find(l, from + 1))
                inside = from <= at && at + word.size() <= from + l.size();
        }
        if (!inside)
            return true;
    }
    return false;
}

// Every module's string sources in the tree (not the build's, not a test fixture's).
std::vector<fs::path> everyTable() {
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(SOURCE); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name.starts_with(".") || name == "fixture")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory() && name == "strings" && fs::exists(it->path() / "default.json"))
            folders.push_back(it->path());
    }
    return folders;
}

// The texts of one key in one language: a string, or each category of a plural.
std::map<std::string, std::vector<std::string>> textsOf(const LanguageSource& source) {
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& [key, text] : source.strings)
        texts[key].push_back(text);
    for (const auto& [key, categories] : source.plurals)
        for (const auto& [category, text] : categories)
            texts[key].push_back(text);
    return texts;
}

TEST(GlossaryTest, EveryStringTableUsesTheGlossarysWordForATermWithOtherWords) {
    std::ifstream in(GLOSSARY);
    ASSERT_TRUE(in) << GLOSSARY;
    const std::string glossary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The Terms table: English (before any explanation in brackets) -> the word in each table language.
    const std::vector<std::string> languages{"de", "es", "fr", "ja", "ko", "pt", "zh-CN", "zh-TW"};
    std::map<std::string, std::map<std::string, std::vector<std::string>>> terms;
    for (const auto& row : tableAfter(glossary, "## Terms")) {
        ASSERT_EQ(row.size(), 1 + languages.size()) << row.front();
        const std::string english = trimmed(row[0].substr(0, row[0].find(" (")));
        for (std::size_t i = 0; i < languages.size(); ++i)
            terms[english][languages[i]] = partsOf(row[1 + i], " / ");
    }
    struct Other {
        std::string term, language;
        std::vector<std::string> words, meaningElse;
    };
    std::vector<Other> others;
    for (const auto& row : tableAfter(glossary, "## Other words")) {
        ASSERT_EQ(row.size(), 4u);
        ASSERT_TRUE(terms.contains(row[0])) << row[0] << " is no term";
        others.push_back({row[0], row[1], partsOf(row[2], ","), partsOf(row[3], ",")});
    }
    ASSERT_FALSE(others.empty());

    const auto tables = everyTable();
    ASSERT_GE(tables.size(), 10u) << "every module's table is found";
    for (const fs::path& folder : tables) {
        const ModuleSources sources = readModuleSources(folder);
        const auto english = textsOf(sources[DEFAULT_LOCALE]);
        for (const Other& other : others) {
            std::size_t locale = 0;
            while (TABLE_LOCALES[locale].source != other.language + ".json")
                ++locale;
            // The term's word, and those of longer terms that hold the term ("next track").
            std::vector<std::pair<std::string, std::vector<std::string>>> holding;
            for (const auto& [name, words] : terms)
                for (const std::string& alternative : partsOf(name, " / "))
                    if (names(alternative, other.term))
                        holding.push_back({alternative, words.at(other.language)});
            for (const auto& [key, translated] : textsOf(sources[locale])) {
                const std::string where = folder.lexically_relative(SOURCE).string() + " " + other.language + " " + key;
                bool namesTerm = false;
                for (const std::string& text : english.contains(key) ? english.at(key) : std::vector<std::string>{})
                    namesTerm = namesTerm || names(text, other.term);
                for (const std::string& text : translated) {
                    for (const std::string& word : other.words)
                        EXPECT_FALSE(uses(text, word, other.meaningElse))
                            << where << ": \"" << text << "\" says " << word << " for " << other.term;
                    if (!namesTerm)
                        continue;
                    bool said = false;
                    for (const auto& [name, words] : holding)
                        for (const std::string& word : words)
                            said = said || lowerAscii(text).find(lowerAscii(word)) != std::string::npos;
                    EXPECT_TRUE(said) << where << ": \"" << text << "\" does not say the glossary's word for "
                                      << other.term;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orv::tools::strings
