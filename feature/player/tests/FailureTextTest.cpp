// The player's failures as the user reads them: each kind in its own words in the nine languages.
#include "feature/player/FailureText.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/player/tests/ShownFailure.hpp"
#include "playback/api/FailureKind.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;
using playback::api::FAILURE_KINDS;
using playback::api::FailureKind;
using playback::api::PlaybackError;

const std::vector<std::string> LANGUAGES{"en", "de", "es", "fr", "ja", "ko", "pt", "zh-CN", "zh-TW"};

class FailureTextTest : public ::testing::Test {
  protected:
    ComponentHost host;

    std::string shown(const PlaybackError& error, const std::string& language) {
        return testing::shownFailure(host, error, language);
    }
};

TEST_F(FailureTextTest, EveryKindHasItsOwnWordsInEveryLanguageAndKeepsItsSentenceForTheLog) {
    const std::string sentence = "Some library's own reason";
    std::map<FailureKind, std::string> english;
    for (const FailureKind kind : FAILURE_KINDS)
        english[kind] = shown(PlaybackError{sentence, kind}, "en");
    for (const std::string& language : LANGUAGES) {
        std::set<std::string> texts;
        for (const FailureKind kind : FAILURE_KINDS) {
            SCOPED_TRACE(language + " " + std::string(nameOf(kind)));
            const std::string text = shown(PlaybackError{sentence, kind}, language);
            EXPECT_FALSE(text.empty());
            texts.insert(text);
            if (language != "en")
                EXPECT_NE(text, english[kind]) << "the English words stand in for a missing translation";
            // Only a reason from outside the program is shown as it came; the program's own sentences are for the
            // log.
            EXPECT_EQ(text.find(sentence) != std::string::npos, kind == FailureKind::OTHER) << text;
        }
        EXPECT_EQ(texts.size(), FAILURE_KINDS.size()) << language << ": two kinds share their words";
    }
    EXPECT_TRUE(host.logged.empty()) << host.logged.front();
}

TEST_F(FailureTextTest, TheWordsOfAKindDoNotHangOnItsSentence) {
    struct Case {
        PlaybackError error;
        std::string en, de, ko;
    };
    const std::string stopped = "The player for this file stopped working.";
    const std::string stoppedDe = "Der Player für diese Datei ist abgestürzt.";
    const std::string stoppedKo = "이 파일을 재생하던 플레이어가 멈췄어요.";
    const std::string unreadable = "This file could not be read. It may be damaged.";
    const std::string unreadableDe = "Diese Datei ließ sich nicht lesen. Vielleicht ist sie beschädigt.";
    const std::string unreadableKo = "이 파일을 읽지 못했어요. 파일이 손상되었을 수 있어요.";
    const std::vector<Case> cases{
        {{"The player for this file stopped working (signal SIGSEGV)", FailureKind::PLAYER_STOPPED},
         stopped,
         stoppedDe,
         stoppedKo},
        {{"Decoder is closed", FailureKind::PLAYER_STOPPED}, stopped, stoppedDe, stoppedKo},
        // Reworded or not, a sentence tells the kind no more: the kind alone picks the words.
        {{"The player for this file stopped working (no answer within 2000 ms)", FailureKind::PLAYER_NO_ANSWER},
         "The player for this file stopped answering.",
         "Der Player für diese Datei reagiert nicht mehr.",
         "이 파일을 재생하는 플레이어가 응답하지 않아요."},
        {{"The player for this file stopped working (no answer within 2000 ms)", FailureKind::PLAYER_STOPPED},
         stopped,
         stoppedDe,
         stoppedKo},
        {{"The NSF file could not be read", FailureKind::UNREADABLE}, unreadable, unreadableDe, unreadableKo},
        {{"A bundle of files is cut short", FailureKind::UNREADABLE}, unreadable, unreadableDe, unreadableKo},
        {{"The NSF file could not be read", FailureKind::OTHER},
         "This track could not be played: The NSF file could not be read",
         "Dieser Titel ließ sich nicht abspielen: The NSF file could not be read",
         "이 트랙을 재생하지 못했어요: The NSF file could not be read"},
        {{"Wrong file type for this emulator", FailureKind::WRONG_FILE_TYPE},
         "This file does not look like a music file.",
         "Diese Datei sieht nicht wie eine Musikdatei aus.",
         "이 파일은 음악 파일이 아닌 것 같아요."},
        {{"No added file 'db_apu.nsf'", FailureKind::FILE_GONE},
         "The file of this track is no longer there. It may have been deleted.",
         "Die Datei dieses Titels ist nicht mehr da. Vielleicht wurde sie gelöscht.",
         "이 트랙의 파일이 더 이상 없어요. 삭제되었을 수 있어요."},
        {{"Nothing to play for t1", FailureKind::NO_FILE},
         "The file of this track could not be found.",
         "Die Datei dieses Titels wurde nicht gefunden.",
         "이 트랙의 파일을 찾지 못했어요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.error));
        EXPECT_EQ(shown(c.error, "en"), c.en);
        EXPECT_EQ(shown(c.error, "de"), c.de);
        EXPECT_EQ(shown(c.error, "ko"), c.ko);
    }
    EXPECT_TRUE(host.logged.empty()) << host.logged.front();
}

}  // namespace
}  // namespace orv::feature::player
