/*
 * Checks what is particular to the GSF decoder: which bytes its factory accepts, how tags become
 * track information, how a song is joined with its library, and how a long seek is cut short.
 * Songs and libraries are generated in memory, and a song that needs a library travels with it in
 * one SourceBundle. Factory tests compare probe results and failure sentences; decoder tests
 * render sound and measure its pitch, which shows whose data was played.
 */
#include "playback/decoders/GsfDecoder.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/GsfDecoderFactory.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::playback::decoders {
namespace {

using testing::failureOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using Bytes = std::vector<std::uint8_t>;

// Rendering moves the decoder on by 500 ms, so a call changes the position that later checks see.
double pitchOf(api::AudioDecoder& decoder) {
    return music::measurePcm(renderMs(decoder, 500), 2, RATE).dominantHz;
}

// Song and library get different pitches so that the measured tone tells which of the two was
// heard. The name in the song's library tag has to match the name of the bundled file.
Bytes overlayBundle(double songHz, double libraryHz) {
    return api::SourceBundle::complete(music::makeMiniGsf({.frequencyHz = songHz, .library = "lib.gsflib"}),
                                       {{"lib.gsflib", music::makeGsfLib({.frequencyHz = libraryHz})}});
}

TEST(GsfDecoderFactoryTest, HandlesGsfFilesAndBundlesOfThemOnly) {
    GsfDecoderFactory factory;
    Bytes header = {'P', 'S', 'F', 0x22};
    // Four signature bytes and twelve zeros make 16 bytes, the shortest input that is accepted;
    // short15 is the same header one byte shorter. The fourth byte is the PSF version, and 0x22 is
    // the one that marks a GSF.
    header.resize(16, 0);
    Bytes short15 = header;
    short15.pop_back();
    Bytes otherVersion = header;
    otherVersion[3] = 0x01;
    struct Case {
        std::string name;
        Bytes bytes;
        bool handled;
    };
    const std::vector<Case> cases = {
        {"16-byte header", header, true},
        {"15 bytes", short15, false},
        {"PSF of another version", otherVersion, false},
        {"bundle of a GSF song", overlayBundle(440, 220), true},
        {"bundle of a KSS song", api::SourceBundle::complete(music::makeKss({}), {}), false},
        {"bundle holding no song", {'F', 'T', 'S', 'B', 1}, false},
        {"bundle of version 2",
         [] {
             Bytes b = overlayBundle(440, 220);
             // Byte 4 follows the letters FTSB and holds the bundle's version, so the otherwise
             // valid bundle now claims version 2 and is not handled.
             b[4] = 2;
             return b;
         }(),
         false},
        {"KSS file", music::makeKss({}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(factory.handles(c.bytes), c.handled);
    }
}

TEST(GsfDecoderFactoryTest, ReadsTheSongsOwnTags) {
    struct Case {
        std::string name;
        music::GsfTags tags;
        api::DecoderTrackInfo info;
    };
    const std::string system = "Game Boy Advance";
    // Times are read as minutes and seconds: "1:30" gives 90000 ms and "0:05.5" gives 5500 ms. A
    // length of zero reads as no length, yet a fade of zero is kept as 0, since a song may ask for
    // no fade at all. Text that is no time gives none, and so does a title that merely numbers the
    // track.
    const std::vector<Case> cases = {
        {"every tag",
         {.title = "Title Theme",
          .artist = "Composer",
          .game = "Game",
          .length = "1:30",
          .fade = "0:05.5",
          .extra = {{"copyright", "2001 Maker"}, {"comment", "ripped"}}},
         {.title = "Title Theme",
          .album = "Game",
          .author = "Composer",
          .system = system,
          .copyright = "2001 Maker",
          .comment = "ripped",
          .lengthMs = 90000,
          .fadeMs = 5500}},
        {"a title that only numbers a track", {.title = "  Track 12  "}, {.system = system}},
        {"another numbering title", {.title = "bgm#3"}, {.system = system}},
        {"zero fade and zero length", {.length = "0", .fade = "0"}, {.system = system, .fadeMs = 0}},
        {"times that are no times", {.length = "abc", .fade = "1:2:3:4"}, {.system = system}},
        {"nothing", {}, {.system = system}},
    };
    GsfDecoderFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes song = music::makeGsf({.tags = c.tags});
        EXPECT_EQ(factory.probe(song), api::SourceInfo{{c.info}});
    }
    // In a bundle only the song's tags count.
    const Bytes bundle = api::SourceBundle::complete(
        music::makeMiniGsf({.library = "lib.gsflib", .tags = {.title = "Song"}}),
        {{"lib.gsflib", music::makeGsf({.tags = {.title = "Library", .artist = "Someone"}})}});
    // The library's artist must not fill the gap either: the song names none, so the author stays
    // empty.
    EXPECT_EQ(factory.probe(bundle), (api::SourceInfo{{{.title = "Song", .system = system}}}));
}

TEST(GsfDecoderFactoryTest, ProbeOpensBundlesButNotLoneSongs) {
    GsfDecoderFactory factory;
    // A lone miniGSF probes fine; playing it needs its library.
    const Bytes lone = music::makeMiniGsf({.library = "test.gsflib"});
    // A probe of a lone song reads its tags without looking for the library, so it succeeds where
    // open fails.
    EXPECT_EQ(factory.probe(lone).tracks.size(), 1u);
    EXPECT_EQ(failureOf([&] { factory.open(lone, RATE); }),
              "The library this song is played with is missing: test.gsflib");
    // The bundle carries a library, but under another name than the song asks for. Probing a
    // bundle does open it, so the missing file is already reported here.
    const Bytes broken = api::SourceBundle::complete(lone, {{"other.gsflib", music::makeGsfLib({})}});
    EXPECT_EQ(failureOf([&] { factory.probe(broken); }),
              "The library this song is played with is missing: test.gsflib");
}

TEST(GsfDecoderFactoryTest, RefusesFilesItCannotPlay) {
    GsfDecoderFactory factory;
    // The rates are checked in DecoderContractTest.
    EXPECT_EQ(failureOf([&] { factory.open(music::makeKss({}), RATE); }), "Not a Game Boy Advance music file");
    EXPECT_EQ(failureOf([&] { factory.probe(Bytes(40, 'x')); }), "Not a Game Boy Advance music file");
    // These five bytes are a valid bundle start with nothing after it; it gets a sentence of its
    // own rather than the one for foreign files.
    EXPECT_EQ(failureOf([&] { factory.probe(Bytes{'F', 'T', 'S', 'B', 1}); }), "A bundle of files holds no song");
}

TEST(GsfDecoderTest, PlaysTheSongAndItsOverlay) {
    GsfDecoderFactory factory;
    auto whole = factory.open(music::makeGsf({.frequencyHz = 440}), RATE);
    EXPECT_EQ(whole->format(), (api::PcmFormat{RATE, 2}));
    EXPECT_EQ(whole->trackCount(), 1);
    EXPECT_NEAR(pitchOf(*whole), 440.0, 4.4);
    EXPECT_EQ(whole->positionMs(), 500);
    auto overlay = factory.open(overlayBundle(660, 220), RATE);
    // The tolerance is one percent, so the library's own 220 Hz would fail: the song's data must
    // have been laid over the library's.
    EXPECT_NEAR(pitchOf(*overlay), 660.0, 6.6);
}

TEST(GsfDecoderTest, StartTrackRestartsTheSongWithoutTheFade) {
    // Rendering, seeking, fading, track checks and close as every decoder has them are in DecoderContractTest.
    GsfDecoderFactory factory;
    auto decoder = factory.open(music::makeGsf({}), RATE);
    // No startTrack comes before this: a freshly opened decoder already stands on its one song and
    // can seek at once.
    decoder->seekTo(2000);
    decoder->setFade(-100, -100);  // a fade from 0 over 0: silent at once
    EXPECT_EQ(music::measurePcm(renderMs(*decoder, 20), 2, RATE).rms, 0.0);
    EXPECT_TRUE(decoder->trackEnded());
    // Unlike a seek, which keeps the fade, starting the track drops it; otherwise the fade ending
    // at 0 would leave the song silent and ended.
    decoder->startTrack(0);  // from the start, no fade
    EXPECT_FALSE(decoder->trackEnded());
    EXPECT_EQ(decoder->positionMs(), 0);
    EXPECT_NEAR(pitchOf(*decoder), 440.0, 4.4);
    decoder->close();
    EXPECT_EQ(decoder->trackInfo(0).system, "Game Boy Advance");
}

TEST(GsfDecoderTest, ASeekGivesWayToANewerCommand) {
    bool newerCommand = false;
    // The factory hands this question on to the decoders it opens. The lambda refers to the local
    // flag, which is declared first and so outlives both factory and decoder.
    GsfDecoderFactory factory([&newerCommand] { return newerCommand; });
    auto decoder = factory.open(music::makeGsf({}), RATE);
    decoder->seekTo(3000);
    EXPECT_EQ(decoder->positionMs(), 3000);
    newerCommand = true;
    // Ten minutes ahead would take long to reach, but the question now answers true, so the seek
    // gives up and the position still reads 3000.
    decoder->seekTo(600000);
    EXPECT_EQ(decoder->positionMs(), 3000);
}

TEST(GsfDecoderTest, StandsBeforeGameMusicEmuInTheChain) {
    api::DecoderFactories chain({std::make_shared<GsfDecoderFactory>(), std::make_shared<GmeDecoderFactory>()});
    const api::SourceInfo info = chain.probe(music::makeGsf({.tags = {.title = "Song"}}));
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].system, "Game Boy Advance");
    // Goes through the chain as a bundle, so the chain must also recognise a song wrapped together
    // with its library.
    auto decoder = chain.open(overlayBundle(550, 220), RATE);
    EXPECT_NEAR(pitchOf(*decoder), 550.0, 5.5);
}

}  // namespace
}  // namespace orv::playback::decoders
