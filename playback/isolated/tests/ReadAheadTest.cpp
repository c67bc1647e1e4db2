// Chunks rendered ahead by the helper: every call gives what the same call gives in this process, whatever came
// between (seeks, fades, other tracks, renders of other sizes), and a helper that dies while rendering ahead
// fails the call that reaches the chunk it died on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/GsfDecoderFactory.hpp"
#include "playback/decoders/KssDecoderFactory.hpp"
#include "playback/decoders/SgcVgmDecoderFactory.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"
#include "playback/isolated/IsolatedDecoder.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/isolated/tests/Faults.hpp"
#include "playback/isolated/tests/PatientBounds.hpp"
#include "shared/music/GbsMaker.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/HesMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/SpcMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::isolated {
namespace {

using decoders::testing::failureOf;
using decoders::testing::RATE;
namespace music = orv::shared::music;
using Bytes = std::vector<std::uint8_t>;

// Drives two decoders of one file with the same calls and expects the same from both: samples, position, end
// flag, track information and failures.
class SameCalls {
  public:
    SameCalls(api::AudioDecoder& here, api::AudioDecoder& there) : here_(here), there_(there) {}

    void render(std::int32_t count) {
        std::vector<std::int16_t> a(static_cast<std::size_t>(count), 1), b(static_cast<std::size_t>(count), 2);
        std::int32_t n = -1, m = -1;
        const std::string failedHere = failureOf([&] { n = here_.render(a, count); });
        const std::string failedThere = failureOf([&] { m = there_.render(b, count); });
        ASSERT_EQ(failedThere, failedHere);
        ASSERT_EQ(m, n);
        ASSERT_EQ(b, a) << "the render of " << count << " samples at " << here_.positionMs() << " ms";
        expectSameState();
    }

    template <typename Call>
    void both(const char* what, Call&& call) {
        SCOPED_TRACE(what);
        const std::string failedHere = failureOf([&] { call(here_); });
        const std::string failedThere = failureOf([&] { call(there_); });
        ASSERT_EQ(failedThere, failedHere);
        expectSameState();
    }

  private:
    void expectSameState() {
        ASSERT_EQ(there_.positionMs(), here_.positionMs());
        ASSERT_EQ(there_.trackEnded(), here_.trackEnded());
    }

    api::AudioDecoder& here_;
    api::AudioDecoder& there_;
};

// Which of the chain's decoders plays a file (GME_YM2612: game-music-emu running its YM2612).
enum class Plays { GME, GME_YM2612, GSF, KSS, SGC_VGM };

struct Music {
    const char* name;
    Bytes file;
    Plays reaches;
};

// A VGM that plays a note on the YM2612 for a second in every 1.5 s, on and on.
Bytes ym2612Vgm() {
    return music::makeVgm({.fmChip = music::VgmFmChip::YM2612}, music::ym2612NoteStream());
}

// A file of every kind the chain plays, on every decoder of the chain.
std::vector<Music> everyKind() {
    return {
        {"NSF", music::makeNsf({.frequencyHz = 440.0, .songCount = 3}), Plays::GME},
        {"VGM", music::makeVgm({}), Plays::GME},
        {"YM2612 VGM", ym2612Vgm(), Plays::GME_YM2612},
        {"SPC", music::makeSpc({}), Plays::GME},
        {"GBS", music::makeGbs({.frequencyHz = 523.25, .songCount = 2}), Plays::GME},
        {"HES", music::makeHes({.frequencyHz = 392.0}), Plays::GME},
        {"GSF", music::makeGsf({.frequencyHz = 660.0}), Plays::GSF},
        {"KSS", music::makeKss({.frequencyHz = 550.0}), Plays::KSS},
        {"SGC", music::makeSgc({.frequencyHz = 440.0, .songCount = 2, .fm = true}), Plays::SGC_VGM},
        {"YM2413 VGM", music::makeVgm({.frequencyHz = 587.33, .fmChip = music::VgmFmChip::YM2413, .fmTone = true}),
         Plays::SGC_VGM},
    };
}

std::vector<std::int16_t> renderMs(api::AudioDecoder& decoder, std::int64_t ms) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(2 * ms * RATE / 1000));
    decoder.render(samples, static_cast<std::int32_t>(samples.size()));
    return samples;
}

TEST(ReadAheadTest, EveryCallGivesWhatItGivesInThisProcessWhateverCameBetween) {
    // The chain's decoders, asked in its order: a row reaches the first factory that handles its file.
    decoders::GsfDecoderFactory gsf;
    decoders::KssDecoderFactory kss;
    decoders::SgcVgmDecoderFactory sgcVgm;
    const std::vector<const api::AudioDecoderFactory*> ours = {&gsf, &kss, &sgcVgm};
    const auto factoryOf = [&](Plays plays) -> const api::AudioDecoderFactory* {
        switch (plays) {
            case Plays::GSF:
                return &gsf;
            case Plays::KSS:
                return &kss;
            case Plays::SGC_VGM:
                return &sgcVgm;
            case Plays::GME:
            case Plays::GME_YM2612:
                break;
        }
        return nullptr;
    };
    const std::vector<Music> files = everyKind();
    for (const Music& row : files) {
        const auto first = std::find_if(ours.begin(), ours.end(), [&](const api::AudioDecoderFactory* factory) {
            return factory->handles(row.file);
        });
        ASSERT_EQ(first == ours.end() ? nullptr : *first, factoryOf(row.reaches)) << row.name;
    }
    for (const api::AudioDecoderFactory* factory : ours) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const Music& row) {
            return factoryOf(row.reaches) == factory;
        })) << "a decoder of the chain has no row";
    }

    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(ORV_DECODER_HELPER, {}, testing::PATIENT);
    std::mt19937 random(22);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (const auto& [name, file, reaches] : files) {
        SCOPED_TRACE(name);
        auto here = inProcess->open(file, RATE);
        auto there = isolated.open(file, RATE);
        SameCalls calls(*here, *there);
        calls.both("start", [](api::AudioDecoder& d) { d.startTrack(0); });
        for (int step = 0; step < 60 && !::testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(step);
            const int what = pick(0, 19);
            if (what < 10) {
                // A run of renders, mostly of the pump's size.
                const std::int32_t count = pick(0, 5) == 0 ? 2 * pick(1, 3000) : 1920;
                for (int i = pick(1, 30); i > 0 && !::testing::Test::HasFatalFailure(); --i) {
                    calls.render(count);
                }
            } else if (what < 12) {
                // As in playback, the helper renders ahead meanwhile.
                dynamic_cast<IsolatedDecoder&>(*there).awaitAhead();
            } else if (what < 14) {
                const std::int64_t to = pick(0, 6000);
                calls.both("seek", [to](api::AudioDecoder& d) { d.seekTo(to); });
            } else if (what < 16) {
                const std::int64_t start = pick(0, 5000), length = pick(0, 2000);
                calls.both("fade", [=](api::AudioDecoder& d) { d.setFade(start, length); });
            } else if (what < 18) {
                const std::int32_t track = pick(-1, here->trackCount());
                calls.both("track", [track](api::AudioDecoder& d) { d.startTrack(track); });
            } else {
                const std::int32_t track = pick(0, here->trackCount() - 1);
                EXPECT_EQ(there->trackInfo(track), here->trackInfo(track));
            }
        }
        // The calls did go through chunks rendered ahead, not only through requests. The helper turns a run down
        // while its twin is behind, which on a loaded machine can last through all the calls above for a decoder
        // with a twin (a GSF's, with an mGBA whose sound buffers its states cannot keep: the twin replays every
        // seek): then the track plays from its start at the pace of playback, a chunk each 20 ms, until a chunk
        // comes ahead; every render is still compared.
        auto& isolatedDecoder = dynamic_cast<IsolatedDecoder&>(*there);
        if (isolatedDecoder.chunksTakenAhead() == 0) {
            calls.both("start", [](api::AudioDecoder& d) { d.startTrack(0); });
            EXPECT_TRUE(orv::testing::keepUntil(
                [&] {
                    if (here->trackEnded())
                        calls.both("start", [](api::AudioDecoder& d) { d.startTrack(0); });
                    calls.render(1920);
                    isolatedDecoder.awaitAhead();
                },
                [&] { return isolatedDecoder.chunksTakenAhead() > 0 || ::testing::Test::HasFailure(); },
                std::chrono::milliseconds(20)));
        }
        EXPECT_GT(isolatedDecoder.chunksTakenAhead(), 0);
    }
}

// What a decoder promises of its track starts and seeks (that they forget the renders before them) lets the helper
// replay fewer steps, or keep no twin and answer them from the decoder that rendered ahead; so the promise is checked
// here, in this process, after a long play (past saved states, which seeks restore): a start sounds as a fresh one,
// and every seek, after that play and after other seeks, as the same seek right after a start of the track. Our
// own machines' seeks land where a straight run does, a GSF's too (its saved states keep mGBA's sound buffers), and
// so do game-music-emu's for an SPC and a file that runs the YM2612 (they play up to the target); its other seeks
// skip muted, so land elsewhere.
TEST(ReadAheadTest, StartsAndSeeksThatForgetRendersSoundAsAFreshStartAndAStraightRun) {
    const auto chain = decoders::makeDecoderChain();
    // Back onto the second and first saved states (10 s apart), back before every state, forward onto one ahead,
    // forward past every state.
    const std::vector<std::int64_t> targets = {21'000, 10'500, 700, 15'000, 26'000};
    for (const auto& [name, file, reaches] : everyKind()) {
        SCOPED_TRACE(name);
        auto played = chain->open(file, RATE);
        EXPECT_TRUE(played->startForgetsRenders());
        EXPECT_TRUE(played->seekForgetsRenders());
        const std::int32_t last = played->trackCount() - 1;
        if (played->startForgetsRenders()) {
            played->startTrack(last);
            (void)renderMs(*played, 23'000);
            for (const std::int32_t track : {0, last}) {
                SCOPED_TRACE(track);
                played->startTrack(track);
                auto started = chain->open(file, RATE);
                started->startTrack(track);
                EXPECT_EQ(renderMs(*played, 23'000), renderMs(*started, 23'000));
            }
        }
        if (!played->seekForgetsRenders()) {
            continue;
        }
        // Each seek right after a start of the track, heard for a second.
        std::map<std::int64_t, std::vector<std::int16_t>> landed;
        for (const std::int64_t target : targets) {
            auto fresh = chain->open(file, RATE);
            fresh->startTrack(0);
            fresh->seekTo(target);
            landed[target] = renderMs(*fresh, 1000);
        }
        if (reaches != Plays::GME) {
            // A straight run, heard for a second at each target.
            auto straight = chain->open(file, RATE);
            straight->startTrack(0);
            for (const auto& [target, sound] : landed) {
                SCOPED_TRACE(target);
                (void)renderMs(*straight, target - straight->positionMs());
                EXPECT_EQ(renderMs(*straight, 1000), sound);
            }
        }
        played->startTrack(0);
        (void)renderMs(*played, 23'000);
        for (const std::int64_t target : targets) {
            SCOPED_TRACE(target);
            played->seekTo(target);
            EXPECT_EQ(renderMs(*played, 1000), landed[target]);
        }
    }
}

// Chunks rendered ahead and dropped, followed by every kind of call the program makes (those the player makes after
// a drop among them: a seek and its fade, a start of another track with its fade and seek): each gives what it
// gives in this process, and so do the renders after it.
TEST(ReadAheadTest, EveryCallAfterDroppedChunksGivesWhatItGivesInThisProcess) {
    enum Kind { SEEK_ON, SEEK_BACK, SEEK_AND_FADE, START, START_FADE_AND_SEEK, FADE, OTHER_SIZE, TRACK_INFO, KINDS };
    constexpr const char* KIND_NAMES[KINDS] = {"seek on",        "seek back", "seek and fade",          "start",
                                               "start and seek", "fade",      "render of another size", "track info"};
    std::array<std::int64_t, KINDS> dropsBefore{};
    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(ORV_DECODER_HELPER);
    std::mt19937 random(66);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (const auto& [name, file, reaches] : everyKind()) {
        SCOPED_TRACE(name);
        auto here = inProcess->open(file, RATE);
        auto there = isolated.open(file, RATE);
        auto& helper = dynamic_cast<IsolatedDecoder&>(*there);
        SameCalls calls(*here, *there);
        calls.both("start", [](api::AudioDecoder& d) { d.startTrack(0); });
        for (int round = 0; round < 3 * KINDS && !::testing::Test::HasFatalFailure(); ++round) {
            const auto kind = static_cast<Kind>(round % KINDS);
            SCOPED_TRACE(KIND_NAMES[kind]);
            for (int i = pick(1, 6); i > 0 && !::testing::Test::HasFatalFailure(); --i) {
                calls.render(1920);
            }
            helper.awaitAhead();
            const std::int64_t dropped = helper.chunksDropped();
            const std::int64_t at = here->positionMs();
            const std::int32_t track = pick(0, here->trackCount() - 1);
            // A fade that starts later than the next renders reach, so that the track plays on.
            const auto fade = [length = pick(0, 2000), start = at + pick(3000, 5000)](api::AudioDecoder& d) {
                d.setFade(start, length);
            };
            switch (kind) {
                case SEEK_ON:
                    calls.both("seek", [to = at + pick(0, 3000)](api::AudioDecoder& d) { d.seekTo(to); });
                    break;
                case SEEK_BACK:
                    calls.both("seek", [to = pick(0, static_cast<int>(at))](api::AudioDecoder& d) { d.seekTo(to); });
                    break;
                case SEEK_AND_FADE:
                    calls.both("seek", [to = at + pick(-1000, 2000)](api::AudioDecoder& d) { d.seekTo(to); });
                    calls.both("fade", fade);
                    break;
                case START:
                    calls.both("start", [track](api::AudioDecoder& d) { d.startTrack(track); });
                    break;
                case START_FADE_AND_SEEK:
                    calls.both("start", [track](api::AudioDecoder& d) { d.startTrack(track); });
                    calls.both("fade", fade);
                    calls.both("seek", [to = pick(0, 3000)](api::AudioDecoder& d) { d.seekTo(to); });
                    calls.both("fade", fade);
                    break;
                case FADE:
                    calls.both("fade", fade);
                    break;
                case OTHER_SIZE:
                    calls.render(2 * pick(1, 1500));
                    break;
                case TRACK_INFO:
                    EXPECT_EQ(there->trackInfo(track), here->trackInfo(track));
                    break;
                case KINDS:
                    break;
            }
            if (helper.chunksDropped() > dropped) {
                ++dropsBefore[kind];
            }
            for (int i = pick(1, 4); i > 0 && !::testing::Test::HasFatalFailure(); --i) {
                calls.render(1920);
            }
        }
    }
    for (int kind = 0; kind < KINDS; ++kind) {
        EXPECT_GT(dropsBefore[static_cast<std::size_t>(kind)], 0) << "no drop came before a " << KIND_NAMES[kind];
    }
}

// Seeks as a listener makes them while chunks are rendered ahead: forward twice, then back between the two targets,
// each after a second of playing. Every file plays on through all of them as in this process, each seek drops
// chunks rendered ahead, and chunks come ahead again after each (a helper that replayed what was played since the
// file was opened would keep a render waiting long past its bound there, or give up rendering ahead).
TEST(ReadAheadTest, ABackwardSeekAfterForwardOnesPlaysOnAsInThisProcessAndRendersAheadAgain) {
    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(ORV_DECODER_HELPER, {}, testing::PATIENT);
    for (const auto& [name, file, reaches] : everyKind()) {
        SCOPED_TRACE(name);
        auto here = inProcess->open(file, RATE);
        auto there = isolated.open(file, RATE);
        auto& helper = dynamic_cast<IsolatedDecoder&>(*there);
        SameCalls calls(*here, *there);
        // A second of renders, then on at the pace of playback until a chunk came ahead (a twin that follows a
        // seek catches up first), the next frame of the run then in the ring.
        const auto playOn = [&] {
            const std::int64_t taken = helper.chunksTakenAhead();
            for (int i = 0; i < 50 && !::testing::Test::HasFatalFailure(); ++i) {
                calls.render(1920);
            }
            EXPECT_TRUE(orv::testing::keepUntil(
                [&] {
                    calls.render(1920);
                    helper.awaitAhead();
                },
                [&] { return helper.chunksTakenAhead() > taken || ::testing::Test::HasFatalFailure(); },
                std::chrono::milliseconds(20)));
        };
        calls.both("start", [](api::AudioDecoder& d) { d.startTrack(0); });
        playOn();
        for (const std::int64_t target : {12'000, 20'000, 16'000}) {
            SCOPED_TRACE(target);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
            const std::int64_t dropped = helper.chunksDropped();
            calls.both("seek", [target](api::AudioDecoder& d) { d.seekTo(target); });
            EXPECT_GT(helper.chunksDropped(), dropped);
            playOn();
        }
    }
}

TEST(ReadAheadTest, AHelperThatDiesRenderingAheadFailsTheCallThatReachesThatChunk) {
    using testing::Fault;
    using testing::Step;
    IsolatedDecoderFactory factory(ORV_FAULTY_DECODER_HELPER, {}, testing::PATIENT);
    auto decoder = factory.open(testing::faultFile(Step::LATER_RENDER, Fault::ABORT), RATE);
    decoder->startTrack(0);
    std::vector<std::int16_t> chunk(1920);
    // The run after the second render at the latest is rendered ahead (Faults.hpp), and the helper dies in it.
    for (int render = 1; render < 10; ++render) {
        SCOPED_TRACE(render);
        EXPECT_EQ(failureOf([&] { decoder->render(chunk, 1920); }), "(no failure)");
    }
    EXPECT_GT(dynamic_cast<IsolatedDecoder&>(*decoder).chunksTakenAhead(), 0);
    EXPECT_EQ(failureOf([&] { decoder->render(chunk, 1920); }),
              "The player for this file stopped working (signal SIGABRT)");
}

// The ring shared with the helper is read as untrusted as the socket: counters or frames the helper could not have
// written fail the helper, whichever render meets them, and the next file plays.
TEST(ReadAheadTest, AHelperThatScribblesOverTheSharedRingFailsAsMalformed) {
    using testing::Fault;
    using testing::Step;
    IsolatedDecoderFactory factory(ORV_FAULTY_DECODER_HELPER, {}, testing::PATIENT);
    for (const Fault fault : {Fault::RING_COUNTERS, Fault::RING_LENGTH, Fault::RING_TORN}) {
        SCOPED_TRACE(static_cast<char>(fault));
        auto decoder = factory.open(testing::faultFile(Step::LATER_RENDER, fault), RATE);
        const pid_t helper = dynamic_cast<IsolatedDecoder&>(*decoder).helperPid();
        decoder->startTrack(0);
        std::vector<std::int16_t> chunk(1920);
        std::string failure = "(no failure)";
        for (int render = 1; render <= 12 && failure == "(no failure)"; ++render) {
            failure = failureOf([&] { decoder->render(chunk, 1920); });
        }
        EXPECT_EQ(failure, "The player for this file stopped working (a malformed reply)");
        EXPECT_EQ(failureOf([&] { decoder->seekTo(0); }), failure);
        EXPECT_NE(::kill(helper, 0), 0);  // killed and reaped
    }
    auto decoder = factory.open(music::makeNsf({}), RATE);
    decoder->startTrack(0);
    std::vector<std::int16_t> chunk(1920);
    EXPECT_EQ(decoder->render(chunk, 1920), 1920);
}

}  // namespace
}  // namespace orv::playback::isolated
