#pragma once

#include <string>
#include <string_view>

namespace orv::core::catalog {

// The one folding every list sort and search compares titles in, so that case, accents, ligatures, full-width
// letters, half-width katakana, katakana against hiragana and punctuation never decide a match or an order.
// catalog.db keeps each game's and track's folded title as its order key, written with the title (TitleKey); all
// else recomputes folded texts from the titles. Stateless; any thread.
struct SearchText {
    // Lower case; decomposed accents and apostrophes dropped; Latin letters of U+00C0..U+017F folded to their
    // base letters ("ß" -> "ss"); full-width ASCII to ASCII; half-width katakana to full-width; katakana to
    // hiragana, with (half-width) voiced and semi-voiced marks joined to their base; every run of characters
    // that are neither letters nor decimal digits becomes one space between words. "" for a text without
    // letters or digits.
    static std::string fold(std::string_view text);

    // The index key of a title: the folded title, plus, when it holds a run of two or more one-character
    // words, "\n" and the folded title with each such run joined ("R.B.I. Baseball" -> "r b i baseball\nrbi
    // baseball"). Sorting takes the first line; searching takes the whole key.
    static std::string key(std::string_view text);
};

}  // namespace orv::core::catalog
