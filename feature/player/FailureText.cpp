#include "feature/player/FailureText.hpp"

#include <array>
#include <string_view>

#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"

namespace orv::feature::player {

namespace {

namespace strings = Res::string;
using ui::resources::TextResource;

// How the program's own failure sentences begin or end, and what they tell the user.
enum class Where { STARTS, ENDS, IS };
struct Sentence {
    Where where;
    std::string_view text;
    const TextResource& (*words)();
};

// In order: the first that fits wins (a helper that did not answer also "stopped working").
const std::array SENTENCES{
    Sentence{Where::STARTS, "The player for this file stopped working (no answer", strings::player_failed_no_answer},
    Sentence{Where::STARTS, "The player for this file stopped working", strings::player_failed_stopped},
    Sentence{Where::STARTS, "The player for this file could not be started", strings::player_failed_not_started},
    Sentence{Where::IS, "Nothing here plays this kind of file", strings::player_failed_unsupported},
    Sentence{Where::STARTS, "No file for ", strings::player_failed_missing},
    Sentence{Where::STARTS, "Nothing to play for ", strings::player_failed_missing},
    Sentence{Where::ENDS, " could not be read", strings::player_failed_unreadable},
    Sentence{Where::ENDS, " could not be opened", strings::player_failed_unreadable},
    Sentence{Where::ENDS, " could not open the file", strings::player_failed_unreadable},
    Sentence{Where::ENDS, " is damaged", strings::player_failed_unreadable},
    Sentence{Where::ENDS, " is cut short", strings::player_failed_unreadable},
    Sentence{Where::STARTS, "Not a ", strings::player_failed_unreadable},
    Sentence{Where::STARTS, "File is too small to be a music file", strings::player_failed_unreadable},
};

bool fits(const Sentence& sentence, std::string_view message) {
    switch (sentence.where) {
        case Where::STARTS:
            return message.starts_with(sentence.text);
        case Where::ENDS:
            return message.ends_with(sentence.text);
        case Where::IS:
            return message == sentence.text;
    }
    return false;
}

}  // namespace

std::string failureText(const std::string& message) {
    for (const Sentence& sentence : SENTENCES)
        if (fits(sentence, message))
            return ui::foundation::stringResource(sentence.words());
    return ui::foundation::stringResource(strings::player_failed_other(), message);
}

}  // namespace orv::feature::player
