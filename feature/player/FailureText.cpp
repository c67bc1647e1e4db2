#include "feature/player/FailureText.hpp"

#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"

namespace orv::feature::player {

namespace {

namespace strings = Res::string;
using playback::api::FailureKind;
using ui::resources::TextResource;

const TextResource& wordsOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::OTHER:
            break;
        case FailureKind::PLAYER_NOT_STARTED:
            return strings::player_failed_not_started();
        case FailureKind::PLAYER_STOPPED:
            return strings::player_failed_stopped();
        case FailureKind::PLAYER_NO_ANSWER:
            return strings::player_failed_no_answer();
        case FailureKind::OUT_OF_MEMORY:
            return strings::player_failed_out_of_memory();
        case FailureKind::UNSUPPORTED:
            return strings::player_failed_unsupported();
        case FailureKind::WRONG_FILE_TYPE:
            return strings::player_failed_wrong_type();
        case FailureKind::MISSING_CHIP:
            return strings::player_failed_missing_chip();
        case FailureKind::UNREADABLE:
            return strings::player_failed_unreadable();
        case FailureKind::NO_SUCH_TRACK:
            return strings::player_failed_no_such_track();
        case FailureKind::NO_FILE:
            return strings::player_failed_missing();
        case FailureKind::FILE_GONE:
            return strings::player_failed_file_gone();
    }
    return strings::player_failed_other();
}

}  // namespace

std::string failureText(const playback::api::PlaybackError& error) {
    if (error.kind == FailureKind::OTHER)
        return ui::foundation::stringResource(strings::player_failed_other(), error.message);
    return ui::foundation::stringResource(wordsOf(error.kind));
}

}  // namespace orv::feature::player
