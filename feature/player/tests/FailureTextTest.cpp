// The player's failure sentences as the user reads them, in English, German and Korean.
#include "feature/player/FailureText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;

class FailureTextTest : public ::testing::Test {
  protected:
    ComponentHost host;

    std::string shown(const std::string& message, const std::string& language) {
        std::string text;
        host.setLanguage(language);
        host.setContent([&] { text = failureText(message); });
        host.tester.waitForIdle();
        return text;
    }
};

TEST_F(FailureTextTest, TheProgramsOwnFailuresAreSaidInPlainWordsAndALibrarysReasonFollowsAsItCame) {
    struct Case {
        std::string message;  // as the player reports it (and the log keeps it)
        std::string en, de, ko;
    };
    const std::string stopped = "The player for this file stopped working.";
    const std::string stoppedDe = "Der Player für diese Datei ist abgestürzt.";
    const std::string stoppedKo = "이 파일을 재생하던 플레이어가 멈췄어요.";
    const std::string unreadable = "This file could not be read. It may be damaged.";
    const std::string unreadableDe = "Diese Datei ließ sich nicht lesen. Vielleicht ist sie beschädigt.";
    const std::string unreadableKo = "이 파일을 읽지 못했어요. 파일이 손상되었을 수 있어요.";
    const std::vector<Case> cases{
        {"The player for this file stopped working (signal SIGSEGV)", stopped, stoppedDe, stoppedKo},
        {"The player for this file stopped working (exit status 1)", stopped, stoppedDe, stoppedKo},
        {"The player for this file stopped working (a malformed reply)", stopped, stoppedDe, stoppedKo},
        {"The player for this file stopped working (no answer within 2000 ms)",
         "The player for this file stopped answering.", "Der Player für diese Datei reagiert nicht mehr.",
         "이 파일을 재생하는 플레이어가 응답하지 않아요."},
        {"The player for this file could not be started (Resource temporarily unavailable)",
         "The player for this file could not be started.", "Der Player für diese Datei ließ sich nicht starten.",
         "이 파일을 재생할 플레이어를 시작하지 못했어요."},
        {"The NSF file could not be read", unreadable, unreadableDe, unreadableKo},
        {"The MSX music file could not be opened", unreadable, unreadableDe, unreadableKo},
        {"The VGZ file's compressed data is damaged", unreadable, unreadableDe, unreadableKo},
        {"A bundle of files is cut short", unreadable, unreadableDe, unreadableKo},
        {"Not a Game Boy Advance music file", unreadable, unreadableDe, unreadableKo},
        {"Game Music Emu could not open the file", unreadable, unreadableDe, unreadableKo},
        {"Nothing here plays this kind of file", "Nothing here plays this kind of file.",
         "Für diese Art von Datei gibt es hier keinen Player.", "이 형식의 파일은 재생할 수 없어요."},
        {"No file for t1", "The file of this track could not be found.",
         "Die Datei dieses Titels wurde nicht gefunden.", "이 트랙의 파일을 찾지 못했어요."},
        {"Wrong file type for this emulator", "This track could not be played: Wrong file type for this emulator",
         "Dieser Titel ließ sich nicht abspielen: Wrong file type for this emulator",
         "이 트랙을 재생하지 못했어요: Wrong file type for this emulator"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.message, "en"), c.en) << c.message;
        EXPECT_EQ(shown(c.message, "de"), c.de) << c.message;
        EXPECT_EQ(shown(c.message, "ko"), c.ko) << c.message;
    }
    EXPECT_TRUE(host.logged.empty()) << host.logged.front();
}

}  // namespace
}  // namespace orv::feature::player
