/*
 * Turns the text patterns of a tune into timed events. For each character of the order, arrange
 * looks up the pattern, has parseVoice split each voice's text into tokens, and places these on a
 * step count that the four voices share and that is multiplied into frames. Failed checks end in
 * fail, whose exception names the tune, so a caller gets a complete arrangement or none.
 */
#include "tools/tunes/Score.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace orv::tools::tunes {

namespace {

struct Token {
    int value = REST;
    int steps = 1;
};

[[noreturn]] void fail(const TuneScore& score, std::string_view what) {
    throw std::invalid_argument("Tune \"" + score.title + "\": " + std::string(what));
}

int parseInt(const TuneScore& score, std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "3x" would otherwise pass as 3. Empty text fails too, which
    // is how "c#" without an octave is refused.
    if (error != std::errc() || end != text.data() + text.size())
        fail(score, "not a number: " + std::string(text));
    return value;
}

int noteValue(const TuneScore& score, std::string_view name) {
    // A letter's position is its semitone, so the spaces stand for the sharps and must stay: f is
    // at 5, a at 9.
    static constexpr std::string_view LETTERS = "c d ef g a b";  // semitones above C
    if (name.size() < 2 || LETTERS.find(name[0]) == std::string_view::npos || name[0] == ' ')
        fail(score, "not a note: " + std::string(name));
    int semitone = static_cast<int>(LETTERS.find(name[0]));
    std::string_view octave = name.substr(1);
    if (octave.front() == '#') {
        ++semitone;
        octave.remove_prefix(1);
    }
    const int number = parseInt(score, octave);
    if (number < 1 || number > 7)
        fail(score, "octave out of range: " + std::string(name));
    // Octave 4 starts at 60, so "a4" gives 12 * 5 + 9 = 69 and "f#5" gives 12 * 6 + 5 + 1 = 78.
    return 12 * (number + 1) + semitone;
}

Token parseToken(const TuneScore& score, std::string_view text, Voice voice) {
    Token token;
    const std::size_t colon = text.find(':');
    const std::string_view head = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        token.steps = parseInt(score, text.substr(colon + 1));
        if (token.steps < 1 || token.steps > 64)
            fail(score, "length out of range: " + std::string(text));
    }
    if (head == "-")
        token.value = REST;
    else if (voice != Voice::DRUMS)
        token.value = noteValue(score, head);
    else if (head == "k")
        token.value = static_cast<int>(Drum::KICK);
    else if (head == "s")
        token.value = static_cast<int>(Drum::SNARE);
    else if (head == "h")
        token.value = static_cast<int>(Drum::HAT);
    else
        fail(score, "not a drum: " + std::string(head));
    return token;
}

std::vector<Token> parseVoice(const TuneScore& score, std::string_view text, Voice voice) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // The last token has no space after it; find then returns npos and the text's size takes
        // its place.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        tokens.push_back(parseToken(score, text.substr(at, end - at), voice));
        at = end;
    }
    return tokens;
}

int stepsOf(const std::vector<Token>& tokens) {
    int steps = 0;
    for (const Token& token : tokens)
        steps += token.steps;
    return steps;
}

}  // namespace

double noteHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Arrangement arrange(const TuneScore& score) {
    if (score.framesPerStep < 1 || score.framesPerStep > 60)
        fail(score, "a step lasts 1 to 60 frames");
    if (score.order.empty())
        fail(score, "the order is empty");
    Arrangement out;
    int step = 0;
    // A pattern is parsed each time the order names it, and one the order leaves out is not
    // checked at all.
    for (char name : score.order) {
        const auto found = score.patterns.find(name);
        if (found == score.patterns.end())
            fail(score, std::string("no pattern ") + name);
        const Pattern& pattern = found->second;
        const std::array<std::string_view, VOICE_COUNT> texts = {pattern.lead, pattern.harmony, pattern.bass,
                                                                 pattern.drums};
        // -1 means no voice measured yet, so the first voice sets the length the others must
        // match.
        int patternSteps = -1;
        for (int v = 0; v < VOICE_COUNT; ++v) {
            const std::vector<Token> tokens = parseVoice(score, texts[v], static_cast<Voice>(v));
            const int steps = stepsOf(tokens);
            if (patternSteps >= 0 && steps != patternSteps)
                fail(score, std::string("the voices of pattern ") + name + " differ in length");
            patternSteps = steps;
            int at = step;
            for (const Token& token : tokens) {
                // An event holds no length: a note lasts until the voice's next event, which is
                // why rests are stored too. At 5 frames per step, "c4 f#5:2 -" starts its events
                // on frames 0, 5 and 15.
                out.voices[v].push_back({at * score.framesPerStep, token.value});
                at += token.steps;
            }
        }
        step += patternSteps;
    }
    out.totalFrames = step * score.framesPerStep;
    return out;
}

}  // namespace orv::tools::tunes
