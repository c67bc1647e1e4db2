// The decoders in their helper process: the same sound as in this process, and every way a helper can fail
// (crash, hang, runaway memory, garbage on the socket) ending only the call with our sentence.
#include "playback/isolated/IsolatedDecoderFactory.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"
#include "playback/isolated/IsolatedDecoder.hpp"
#include "playback/isolated/tests/Faults.hpp"
#include "playback/isolated/tests/PatientBounds.hpp"
#include "playback/linux/DecoderPump.hpp"
#include "shared/music/GbsMaker.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/HesMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/NsfeMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/SpcMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/KernelState.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::isolated {
namespace {

using namespace std::chrono_literals;
using decoders::testing::failureOf;
using decoders::testing::RATE;
using decoders::testing::renderMs;
using testing::Fault;
using testing::faultFile;
using testing::PATIENT;
using testing::Step;
namespace music = orv::shared::music;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path HELPER = ORV_DECODER_HELPER;
const std::filesystem::path FAULTY_HELPER = ORV_FAULTY_DECODER_HELPER;
const std::string STOPPED = "The player for this file stopped working (";

// Short bounds, so that a hanging helper is given up within seconds; no helper hangs in its start, which keeps the
// patient bound. Only factories that meet a helper that hangs use them: a healthy call on a loaded machine can miss
// them too, so the other factories get PATIENT.
constexpr HelperBounds QUICK{.render = 1000ms,
                             .call = 3000ms,
                             .probe = 3000ms,
                             .seek = 3000ms,
                             .superseded = 300ms,
                             .stoppedSeek = 1000ms,
                             .startup = PATIENT.startup};

double rmsOf(const std::vector<std::int16_t>& samples) {
    return music::measurePcm(samples, 2, RATE).rms;
}

using orv::testing::kernelState;

bool processEnded(pid_t pid) {
    // Gone, or a zombie left for a parent that has not reaped it yet.
    const std::optional<char> state = kernelState(pid);
    return !state || *state == 'Z';
}

// The number of system-call filters the kernel holds on process `pid` ("Seccomp_filters" of its status).
int systemCallFiltersOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Seccomp_filters:")) {
            return std::stoi(line.substr(16));
        }
    }
    return -1;
}

Bytes fileIn(const std::filesystem::path& folder, const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes damaged(const std::string& name) {
    return fileIn(ORV_DAMAGED_MUSIC_DIR, name);
}

TEST(IsolatedDecoderTest, EveryKindOfFileSoundsAsInThisProcessThroughSeeksAndFades) {
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"NSF", music::makeNsf({.frequencyHz = 440.0, .songCount = 2})},
        {"NSFE", music::makeNsfe({})},
        {"GBS", music::makeGbs({})},
        {"HES", music::makeHes({})},
        {"SPC", music::makeSpc({})},
        {"VGM", music::makeVgm({})},
        {"VGZ", music::makeVgz({})},
        {"GSF", music::makeGsf({.frequencyHz = 660.0})},
        {"KSS", music::makeKss({.frequencyHz = 550.0})},
        // Songs made by others: the AY-3-8910 with the SCC, the Y8950 with its ADPCM samples.
        {"VGM, SCC", fileIn(ORV_REAL_MUSIC_DIR, "msxgl_scc_salamander_02.vgm")},
        {"VGM, Y8950", fileIn(ORV_REAL_MUSIC_DIR, "msxgl_ma_proyakyu_10.vgm")},
        {"NSF with the FDS", music::makeNsf({.frequencyHz = 523.25, .songCount = 2, .expansionFlags = 0x04})},
        {"NSFE with the VRC7", music::makeNsfe({.expansionFlags = 0x02})},
    };
    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(HELPER, {}, PATIENT);
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isolated.probe(file), inProcess->probe(file));
        auto here = inProcess->open(file, RATE);
        auto there = isolated.open(file, RATE);
        ASSERT_EQ(there->trackCount(), here->trackCount());
        EXPECT_EQ(there->trackInfo(0), here->trackInfo(0));
        const auto both = [&](auto&& step) {
            step(*here);
            step(*there);
            EXPECT_EQ(there->positionMs(), here->positionMs());
            EXPECT_EQ(there->trackEnded(), here->trackEnded());
        };
        both([](api::AudioDecoder& d) { d.startTrack(0); });
        both([](api::AudioDecoder& d) { d.setFade(1500, 1000); });
        const auto first = renderMs(*here, 700);
        EXPECT_EQ(renderMs(*there, 700), first);
        both([](api::AudioDecoder& d) { d.seekTo(1200); });
        EXPECT_EQ(renderMs(*there, 1400), renderMs(*here, 1400));
        both([](api::AudioDecoder& d) { d.seekTo(300); });
        EXPECT_EQ(renderMs(*there, 300), renderMs(*here, 300));
        if (here->trackCount() > 1) {
            both([](api::AudioDecoder& d) { d.startTrack(1); });
            EXPECT_EQ(renderMs(*there, 200), renderMs(*here, 200));
        }
        // A render larger than one request's limit arrives whole.
        std::vector<std::int16_t> big(messages::MAX_RENDER_SAMPLES + 2000);
        std::vector<std::int16_t> bigHere(big.size());
        EXPECT_EQ(there->render(big, static_cast<std::int32_t>(big.size())),
                  here->render(bigHere, static_cast<std::int32_t>(bigHere.size())));
        EXPECT_EQ(big, bigHere);
        // All of it went through the helper's system-call filter.
        EXPECT_EQ(systemCallFiltersOf(dynamic_cast<IsolatedDecoder&>(*there).helperPid()), 1);
    }
}

// Runs the steps of a track on the decoder `factory` opens: open, start, 100 ms, a seek to `seekMs`, then up to
// `playMs` of sound. The failure's sentence, or "(no failure)".
std::string playThrough(api::AudioDecoderFactory& factory, const Bytes& file, std::int64_t seekMs = 1000,
                        std::int64_t playMs = 200) {
    return failureOf([&] {
        auto decoder = factory.open(file, RATE);
        decoder->startTrack(0);
        renderMs(*decoder, 100);
        decoder->seekTo(seekMs);
        renderMs(*decoder, playMs);
    });
}

bool playsSound(api::AudioDecoderFactory& factory) {
    auto decoder = factory.open(music::makeNsf({}), RATE);
    decoder->startTrack(0);
    return rmsOf(renderMs(*decoder, 200)) > 0.01;
}

// One step of a track (open, start, render, seek, a render while chunks are rendered ahead) failing every way a
// helper can.
class EveryWayAHelperFails : public ::testing::TestWithParam<Step> {};

TEST_P(EveryWayAHelperFails, FailsTheCallWithOurSentenceAndTheNextFilePlays) {
    struct Way {
        Fault fault;
        std::string reason;  // how the sentence's reason begins
    };
    const std::vector<Way> ways = {
        // A segfault under AddressSanitizer ends with its report and the abort it makes of the fault.
        {Fault::ABORT, "signal SIGABRT"},
        {Fault::SEGFAULT, ""},
        {Fault::LOOP, "no answer within"},
        {Fault::GARBAGE, "a malformed reply"},
        {Fault::SHORT, "a malformed reply"},
        {Fault::EXIT, "exit status 3"},
        {Fault::MEMORY, ""},
        // The system-call filter kills a helper that opens a file.
        {Fault::READ_FILE, "signal SIGSYS"},
    };
    // The helper that loops is given up on a factory of its own, whose one short bound is the one its looping step
    // meets: every other call there, healthy ones before and after the loop, keeps the patient bound.
    HelperBounds shortened = PATIENT;
    switch (GetParam()) {
        case Step::OPEN:
        case Step::START:
            shortened.call = QUICK.call;
            break;
        case Step::SEEK:
            shortened.seek = QUICK.seek;
            break;
        default:
            // A render behind chunks rendered ahead waits up to a seek's bound; renders before the loop are healthy,
            // so both take the longest short bound.
            shortened.render = QUICK.call;
            shortened.seek = QUICK.call;
            break;
    }
    IsolatedDecoderFactory patient(FAULTY_HELPER, {}, PATIENT);
    IsolatedDecoderFactory quick(FAULTY_HELPER, {}, shortened);
    for (const Way& way : ways) {
        SCOPED_TRACE(static_cast<char>(way.fault));
        IsolatedDecoderFactory& factory = way.fault == Fault::LOOP ? quick : patient;
        const std::string failure = playThrough(factory, faultFile(GetParam(), way.fault));
        if (way.fault == Fault::MEMORY && failure == "Out of memory") {
            continue;  // the address-space limit answered first: the decoder failed, the helper lives on
        }
        EXPECT_TRUE(failure.starts_with(STOPPED + way.reason)) << failure;
        EXPECT_TRUE(failure.ends_with(")")) << failure;
    }
    EXPECT_TRUE(playsSound(patient));
    EXPECT_TRUE(playsSound(quick));
}

INSTANTIATE_TEST_SUITE_P(Steps, EveryWayAHelperFails,
                         ::testing::Values(Step::OPEN, Step::START, Step::RENDER, Step::SEEK, Step::LATER_RENDER),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Step::OPEN:
                                     return "Open";
                                 case Step::START:
                                     return "Start";
                                 case Step::RENDER:
                                     return "Render";
                                 case Step::LATER_RENDER:
                                     return "LaterRender";
                                 default:
                                     return "Seek";
                             }
                         });

// A seek that a newer command (the next seek of a dragged slider, a stop, another track) finds under way is told to
// stop, and the helper has only a short bound left to answer: in every format it ends where it got to, well short
// of a target 20 minutes in, and the track plays on; the next seek lands as in this process wherever the one
// before stopped (for every decoder but the GSF player, whose seeks start from saved states). A YM2612 VGM's seek
// through game-music-emu's own skip could not stop: the helper was killed at that bound, 2 s after the newer
// command, taking the track down with it.
TEST(IsolatedDecoderTest, ASeekFoundUnderWayByANewerCommandStopsInEveryFormatAndTheTrackPlaysOn) {
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"NSF", music::makeNsf({})},
        {"SPC", music::makeSpc({})},
        {"VGM", music::makeVgm({})},
        {"YM2612 VGZ", music::makeVgz({.fmChip = music::VgmFmChip::YM2612}, music::ym2612NoteStream())},
        {"GSF", music::makeGsf({.frequencyHz = 660.0})},
        {"KSS", music::makeKss({.frequencyHz = 550.0})},
    };
    constexpr std::int64_t FAR = 20 * 60 * 1000;
    std::atomic<bool> newer = false;
    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(
        HELPER, [&newer] { return newer.load(); }, PATIENT);
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto here = inProcess->open(file, RATE);
        auto there = isolated.open(file, RATE);
        here->startTrack(0);
        there->startTrack(0);
        EXPECT_EQ(renderMs(*there, 300), renderMs(*here, 300));
        newer = true;
        EXPECT_EQ(failureOf([&] { there->seekTo(FAR); }), "(no failure)");
        newer = false;
        // Formats that skip muted get there at once; the others play up to the target, and stop on the way.
        if (std::string(name) != "NSF" && std::string(name) != "VGM") {
            EXPECT_LT(there->positionMs(), FAR / 2);
        }
        EXPECT_EQ(failureOf([&] { (void)renderMs(*there, 200); }), "(no failure)");
        here->seekTo(1500);
        there->seekTo(1500);
        EXPECT_EQ(there->positionMs(), here->positionMs());
        const auto heard = renderMs(*there, 500);
        EXPECT_GT(rmsOf(heard), 0.001);
        if (std::string(name) != "GSF") {
            EXPECT_EQ(heard, renderMs(*here, 500));
        }
    }
}

TEST(IsolatedDecoderTest, AFailedHelperIsGoneAndEveryLaterCallButCloseRepeatsItsSentence) {
    IsolatedDecoderFactory factory(FAULTY_HELPER, {}, PATIENT);
    auto decoder = factory.open(faultFile(Step::RENDER, Fault::ABORT), RATE);
    const pid_t helper = dynamic_cast<IsolatedDecoder&>(*decoder).helperPid();
    decoder->startTrack(0);
    std::vector<std::int16_t> buffer(1920);
    const std::string failure = failureOf([&] { decoder->render(buffer, 1920); });
    EXPECT_EQ(failure, STOPPED + "signal SIGABRT)");
    EXPECT_TRUE(processEnded(helper));
    EXPECT_EQ(failureOf([&] { decoder->seekTo(10); }), failure);
    EXPECT_EQ(failureOf([&] { decoder->startTrack(0); }), failure);
    EXPECT_EQ(failureOf([&] { decoder->trackInfo(0); }), failure);
    EXPECT_EQ(decoder->positionMs(), 0);  // the last state the helper told
    EXPECT_NO_THROW(decoder->close());
    EXPECT_EQ(failureOf([&] { decoder->seekTo(10); }), "Decoder is closed");

    // A decoder's own refusal is no failure of the helper.
    auto healthy = factory.open(music::makeNsf({}), RATE);
    EXPECT_EQ(failureOf([&] { healthy->startTrack(3); }), "Track 3 is out of range (0 until 1)");
    healthy->startTrack(0);
    EXPECT_GT(rmsOf(renderMs(*healthy, 100)), 0.01);
    const pid_t healthyHelper = dynamic_cast<IsolatedDecoder&>(*healthy).helperPid();
    healthy.reset();
    EXPECT_TRUE(processEnded(healthyHelper));
}

// This process's children that have not ended (the helpers it started).
std::vector<pid_t> livingChildren() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // A process that ends while it is looked at is not among them.
        const std::string stat = orv::testing::kernelStatLine(static_cast<pid_t>(std::stoi(name))).value_or("");
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == ::getpid() && state != 'Z') {
            children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    std::sort(children.begin(), children.end());
    return children;
}

TEST(IsolatedDecoderTest, ProbesShareHelpersAndAFailedOneIsReplaced) {
    // Idle helpers live for the whole test, however long a loaded machine takes over it.
    IsolatedDecoderFactory factory(FAULTY_HELPER, {}, PATIENT, std::chrono::hours(1));
    const Bytes good = music::makeNsf({});
    const api::SourceInfo info = factory.probe(good);
    ASSERT_EQ(info.tracks.size(), 1u);
    const std::vector<pid_t> first = factory.idleHelpers();
    ASSERT_EQ(first.size(), 1u);

    // The decoder's own refusal keeps the helper.
    const Bytes junk{1, 2, 3};
    const std::string refusal = failureOf([&] { decoders::makeDecoderChain()->probe(junk); });
    EXPECT_NE(refusal, "(no failure)");
    EXPECT_EQ(failureOf([&] { factory.probe(junk); }), refusal);
    EXPECT_EQ(factory.idleHelpers(), first);

    // A failed helper is not given back; the one that loops is given up on a factory of its own with short bounds.
    IsolatedDecoderFactory quick(FAULTY_HELPER, {}, QUICK);
    for (const Fault fault : {Fault::ABORT, Fault::LOOP, Fault::GARBAGE}) {
        IsolatedDecoderFactory& failing = fault == Fault::LOOP ? quick : factory;
        EXPECT_TRUE(failureOf([&] { failing.probe(faultFile(Step::PROBE, fault)); }).starts_with(STOPPED));
        EXPECT_TRUE(failing.idleHelpers().empty());
    }
    EXPECT_TRUE(processEnded(first[0]));
    EXPECT_EQ(factory.probe(good), info);
    ASSERT_EQ(factory.idleHelpers().size(), 1u);
    EXPECT_NE(factory.idleHelpers()[0], first[0]);

    // Concurrent probes take a helper each; no more than the most kept stay idle. Each probe's helper stops
    // itself, so that all of them are under way at once before any answers.
    IsolatedDecoderFactory shared(FAULTY_HELPER, {}, PATIENT, std::chrono::hours(1));
    const Bytes held = faultFile(Step::PROBE, Fault::HOLD);
    const api::SourceInfo heldInfo{{api::DecoderTrackInfo{.title = "Faulty"}}};
    std::vector<std::string> answers(12);
    std::vector<std::thread> probes;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        probes.emplace_back([&, i] {
            answers[i] = failureOf([&] {
                if (shared.probe(held) != heldInfo) {
                    throw std::runtime_error("another answer");
                }
            });
        });
    }
    const auto stopped = [] {
        std::vector<pid_t> helpers = livingChildren();
        std::erase_if(helpers, [](pid_t pid) { return kernelState(pid) != 'T'; });
        return helpers;
    };
    EXPECT_TRUE(orv::testing::waitUntil([&] { return stopped().size() == answers.size(); }));
    for (const pid_t helper : stopped()) {
        ::kill(helper, SIGCONT);
    }
    for (auto& probe : probes) {
        probe.join();
    }
    EXPECT_EQ(answers, std::vector<std::string>(answers.size(), "(no failure)"));
    EXPECT_EQ(shared.idleHelpers().size(), IsolatedDecoderFactory::MAX_IDLE_HELPERS);
}

// A decoder whose library prints (through the C library's streams and straight to descriptor 1) is neither ended
// by the system-call filter nor heard on the socket: its file is refused with the decoder's own sentence, and the
// same helper answers the next file as it should.
TEST(IsolatedDecoderTest, ADecoderThatPrintsRefusesItsFileWithItsOwnSentenceAndItsHelperServesOn) {
    IsolatedDecoderFactory factory(FAULTY_HELPER, {}, PATIENT, std::chrono::hours(1));
    const Bytes good = music::makeNsf({});
    const api::SourceInfo info = factory.probe(good);
    const std::vector<pid_t> helper = factory.idleHelpers();
    ASSERT_EQ(helper.size(), 1u);
    EXPECT_EQ(failureOf([&] { factory.probe(faultFile(Step::PROBE, Fault::PRINT)); }), testing::PRINTED_REFUSAL);
    EXPECT_EQ(factory.idleHelpers(), helper);
    EXPECT_EQ(factory.probe(good), info);

    for (const Step step : {Step::OPEN, Step::START, Step::SEEK}) {
        SCOPED_TRACE(static_cast<char>(step));
        EXPECT_EQ(playThrough(factory, faultFile(step, Fault::PRINT)), testing::PRINTED_REFUSAL);
    }
    // A decoder that refused a track start or a seek plays on in its helper.
    auto decoder = factory.open(faultFile(Step::SEEK, Fault::PRINT), RATE);
    decoder->startTrack(0);
    EXPECT_EQ(failureOf([&] { decoder->seekTo(500); }), testing::PRINTED_REFUSAL);
    EXPECT_EQ(failureOf([&] { (void)renderMs(*decoder, 100); }), "(no failure)");
    EXPECT_EQ(systemCallFiltersOf(dynamic_cast<IsolatedDecoder&>(*decoder).helperPid()), 1);
    EXPECT_TRUE(playsSound(factory));
}

TEST(IsolatedDecoderTest, IdleProbeHelpersAreKeptForTheirIdleLifeThenEnded) {
    const Bytes good = music::makeNsf({});
    const std::vector<pid_t> before = livingChildren();
    // Within its idle life a helper serves probe after probe.
    IsolatedDecoderFactory keeping(HELPER, {}, PATIENT, std::chrono::hours(1));
    const api::SourceInfo info = keeping.probe(good);
    const std::vector<pid_t> kept = keeping.idleHelpers();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(keeping.probe(good), info);
    EXPECT_EQ(keeping.idleHelpers(), kept);

    // Past it (here at once) the helper given back is ended and reaped; the next probe starts another.
    IsolatedDecoderFactory ending(HELPER, {}, PATIENT, std::chrono::milliseconds(0));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ending.probe(good), info);
        ASSERT_TRUE(orv::testing::waitUntil([&] { return ending.idleHelpers().empty(); }));
        ASSERT_TRUE(orv::testing::waitUntil([&] { return livingChildren().size() == before.size() + 1; }));
        EXPECT_EQ(keeping.idleHelpers(), kept);
    }
    // A GSF probe's helper too.
    EXPECT_EQ(ending.probe(music::makeGsf({})).tracks.size(), 1u);
    ASSERT_TRUE(orv::testing::waitUntil([&] { return livingChildren().size() == before.size() + 1; }));
    EXPECT_TRUE(ending.idleHelpers().empty());
}

// Whether process `pid` has libmgba mapped (the GSF player's library, loaded by opening its files).
bool mapsMgba(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_TRUE(maps.is_open()) << pid;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libmgba") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A probe's answer: what it found, or the sentence it failed with.
struct Outcome {
    std::optional<api::SourceInfo> info;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(api::AudioDecoderFactory& factory, const Bytes& file) {
    Outcome outcome;
    outcome.failure = failureOf([&] { outcome.info = factory.probe(file); });
    return outcome;
}

TEST(IsolatedDecoderTest, GsfSongsAreProbedByHelpersOfTheirOwnThatAloneLoadMgbaAndAMixedFolderProbesAsHere) {
    using Role = HelperProcess::Role;
    const Bytes library = music::makeGsfLib({.frequencyHz = 330.0});
    const Bytes miniGsf = music::makeMiniGsf({.frequencyHz = 550.0, .tags = {.title = "Overlay"}});
    const Bytes nsfInBundle = api::SourceBundle::complete(music::makeNsf({}), {});
    struct Case {
        const char* name;
        Bytes file;
        Role role;
    };
    const std::vector<Case> folder = {
        {"NSF", music::makeNsf({.songCount = 3}), Role::PROBES},
        {"GSF", music::makeGsf({.tags = {.title = "Whole", .length = "1:02"}}), Role::GSF_PROBES},
        {"VGM", music::makeVgm({}), Role::PROBES},
        {"miniGSF with its library", api::SourceBundle::complete(miniGsf, {{"test.gsflib", library}}),
         Role::GSF_PROBES},
        {"miniGSF without its library", api::SourceBundle::complete(miniGsf, {}), Role::GSF_PROBES},
        {"GSF library", library, Role::GSF_PROBES},
        {"KSS", music::makeKss({}), Role::PROBES},
        {"bundle of an NSF", nsfInBundle, Role::PROBES},
        {"bundle cut short", Bytes(nsfInBundle.begin(), nsfInBundle.begin() + 9), Role::PROBES},
        {"PSF of another console", Bytes{'P', 'S', 'F', 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Role::PROBES},
        {"junk", Bytes{1, 2, 3}, Role::PROBES},
    };
    const auto inProcess = decoders::makeDecoderChain();
    IsolatedDecoderFactory isolated(HELPER, {}, PATIENT);
    std::map<Role, pid_t> helperOf;  // the idle probe helper of each role met so far
    for (const Case& c : folder) {
        SCOPED_TRACE(c.name);
        const Outcome there = outcomeOf(isolated, c.file);
        const Outcome here = outcomeOf(*inProcess, c.file);
        EXPECT_TRUE(there == here) << there.failure << " against " << here.failure;
        // One idle helper of the case's role, the same one file after file, and none of the other role started.
        const std::vector<pid_t> idle = isolated.idleHelpers(c.role);
        ASSERT_EQ(idle.size(), 1u);
        EXPECT_EQ(helperOf.try_emplace(c.role, idle[0]).first->second, idle[0]);
        EXPECT_EQ(isolated.idleHelpers().size(), helperOf.size());
    }
    ASSERT_EQ(helperOf.size(), 2u);
    EXPECT_FALSE(mapsMgba(helperOf[Role::PROBES]));
    EXPECT_TRUE(mapsMgba(helperOf[Role::GSF_PROBES]));
}

TEST(IsolatedDecoderTest, FilesThatBreakTheEmulatorsFailTheirTrackAndTheNextOnePlays) {
    IsolatedDecoderFactory patient(HELPER, {}, PATIENT);
    // The file that hangs does so in its track start: only the calls' bound is short, the renders of the file
    // played after it keep the patient one.
    HelperBounds shortened = PATIENT;
    shortened.call = QUICK.call;
    IsolatedDecoderFactory quick(HELPER, {}, shortened);
    for (const std::string name :
         {"hes-segv-start-track.hes", "gbs-segv-start-track.gbs", "gbs-segv-seek.gbs", "nsf-hang-start-track.nsf"}) {
        SCOPED_TRACE(name);
        IsolatedDecoderFactory& factory = name.starts_with("nsf-hang") ? quick : patient;
        const Bytes file = damaged(name);
        ASSERT_FALSE(file.empty());
        const std::string failure = playThrough(factory, file, 5000, 10000);
        EXPECT_TRUE(failure.starts_with(STOPPED)) << failure;
        EXPECT_TRUE(playsSound(factory));
    }
}

// The VGM file that aborts game-music-emu uses the YM2413, so our own VGM player reads it first and refuses it.
TEST(IsolatedDecoderTest, TheVgmFileThatAbortsGameMusicEmuIsRefusedByOurVgmPlayer) {
    IsolatedDecoderFactory factory(HELPER, {}, PATIENT);
    EXPECT_EQ(playThrough(factory, damaged("vgm-assert-abort.vgm"), 5000, 10000),
              "The VGM file's data offset lies past its end");
    EXPECT_TRUE(playsSound(factory));
}

TEST(IsolatedDecoderTest, AMiniGsfWhoseProgramIsSmallerThanTheCartridgeHeaderPlaysCleanlyInThisProcess) {
    // Under AddressSanitizer a read past the program image would end this test program.
    const auto inProcess = decoders::makeDecoderChain();
    EXPECT_EQ(playThrough(*inProcess, damaged("gsf-rom-overread.minigsf")), "(no failure)");
}

// The decoder pump over the isolated decoders, with a ring drained by hand.
class IsolatedPumpTest : public ::testing::Test {
  protected:
    // A pump over a factory with `bounds` in place of the one before.
    void start(const HelperBounds& bounds) {
        pump.reset();
        factory =
            std::make_shared<IsolatedDecoderFactory>(HELPER, linux::DecoderPump::newerCommandWaiting(waiting), bounds);
        pump = std::make_unique<linux::DecoderPump>(
            factory, ring.get(), [this](player::EngineReport report) { reports.push_back(report); }, thread, RATE,
            waiting);
    }

    // Runs the decoder thread, playing the ring, until a report for `generation` other than a position arrives
    // or `ms` of sound have played. That report, or none.
    std::optional<player::EngineReport> runUntilReport(std::int32_t generation, std::int64_t ms) {
        native::zv_ring_set_playing(ring.get(), 1);
        std::vector<float> sink(960);
        for (std::int64_t played = 0; played < ms; played += 20) {
            thread->runUntilIdle();
            for (const auto& report : reports) {
                if (const auto* failed = std::get_if<player::reports::Failed>(&report);
                    failed != nullptr && failed->generation == generation) {
                    return report;
                }
                if (const auto* ended = std::get_if<player::reports::Ended>(&report);
                    ended != nullptr && ended->generation == generation) {
                    return report;
                }
            }
            native::zv_ring_read(ring.get(), sink.data(), sink.data(), 960);
            thread->advanceTimeBy(linux::DecoderPump::WAIT_MS);
        }
        return std::nullopt;
    }

    bool loaded(std::int32_t generation) const {
        return std::find(reports.begin(), reports.end(), player::EngineReport(player::reports::Loaded{generation})) !=
               reports.end();
    }

    static player::SourceBytes bytesOf(Bytes file) { return std::make_shared<const Bytes>(std::move(file)); }

    std::shared_ptr<platform::concurrent::MainDispatcher> thread = platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<native::AudioRing> ring{native::zv_ring_create(12000)};
    linux::DecoderPump::CommandsWaiting waiting = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<IsolatedDecoderFactory> factory;
    std::vector<player::EngineReport> reports;
    std::unique_ptr<linux::DecoderPump> pump;
};

TEST_F(IsolatedPumpTest, ACrashingFileEndsAsFailedAndTheNextLoadPlays) {
    start(PATIENT);
    pump->load(1, "hes", bytesOf(damaged("hes-segv-start-track.hes")), 0, 0, -1, 0);
    const auto report = runUntilReport(1, 20000);
    ASSERT_TRUE(report.has_value());
    const auto* failed = std::get_if<player::reports::Failed>(&*report);
    ASSERT_NE(failed, nullptr);
    // A segfault, or the abort the address sanitizer makes of it.
    EXPECT_TRUE(failed->message == STOPPED + "signal SIGSEGV)" || failed->message == STOPPED + "signal SIGABRT)")
        << failed->message;
    EXPECT_EQ(failed->kind, api::FailureKind::PLAYER_STOPPED);

    reports.clear();
    pump->load(2, "nsf", bytesOf(music::makeNsf({})), 0, 0, -1, 0);
    EXPECT_FALSE(runUntilReport(2, 500).has_value());
    EXPECT_TRUE(loaded(2));
    EXPECT_GT(native::zv_ring_written(ring.get()), 0);
}

TEST_F(IsolatedPumpTest, AFileThatSpinsIsKilledAtTheBoundAndAStopBehindItIsAnsweredAtOnce) {
    HelperBounds bounds = PATIENT;
    bounds.call = 1500ms;
    start(bounds);
    const auto spinning = bytesOf(damaged("nsf-hang-start-track.nsf"));
    auto started = std::chrono::steady_clock::now();
    pump->load(1, "spin", spinning, 0, 0, -1, 0);
    const auto report = runUntilReport(1, 20);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(std::get<player::reports::Failed>(*report).message, STOPPED + "no answer within 1500 ms)");
    EXPECT_EQ(std::get<player::reports::Failed>(*report).kind, api::FailureKind::PLAYER_NO_ANSWER);
    EXPECT_GE(waited, 1500ms);

    // A stop queued behind the spinning track start cuts its wait short to what is left of a superseded call; only
    // a stop that went unnoticed waits out the call's bound, the hang guard.
    reports.clear();
    bounds.call = orv::testing::HANG_GUARD;
    bounds.superseded = HelperBounds{}.superseded;
    start(bounds);
    pump->load(2, "spin", spinning, 0, 0, -1, 0);
    pump->stop();
    started = std::chrono::steady_clock::now();
    thread->runUntilIdle();
    EXPECT_LT(std::chrono::steady_clock::now() - started, orv::testing::HANG_GUARD);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::get<player::reports::Failed>(reports.front()).message.starts_with(STOPPED));

    pump->load(3, "nsf", bytesOf(music::makeNsf({})), 0, 0, -1, 0);
    EXPECT_FALSE(runUntilReport(3, 500).has_value());
    EXPECT_TRUE(loaded(3));
}

TEST(IsolatedDecoderTest, NoHelperOutlivesAProgramThatIsKilled) {
    // A child process stands for the program: it opens a decoder whose helper spins in its track start and a
    // probe helper that waits idle, tells their process ids, and is killed while it waits for the spinning one.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(ends[0]);
        IsolatedDecoderFactory factory(HELPER, {}, PATIENT);
        (void)factory.probe(music::makeNsf({}));
        auto decoder = factory.open(damaged("nsf-hang-start-track.nsf"), RATE);
        const pid_t pids[2] = {factory.idleHelpers().at(0), dynamic_cast<IsolatedDecoder&>(*decoder).helperPid()};
        (void)::write(ends[1], pids, sizeof pids);
        (void)failureOf([&] { decoder->startTrack(0); });
        ::_exit(0);
    }
    ::close(ends[1]);
    pid_t helpers[2] = {0, 0};
    ASSERT_EQ(::read(ends[0], helpers, sizeof helpers), static_cast<ssize_t>(sizeof helpers));
    ::close(ends[0]);
    // The decoder's helper spins (always runnable) once the program has asked it to start the track; the probe
    // helper waits idle.
    EXPECT_TRUE(orv::testing::waitUntil([&] { return kernelState(helpers[1]) == 'R'; }));
    EXPECT_FALSE(processEnded(helpers[0]));
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    EXPECT_TRUE(orv::testing::waitUntil([&] { return processEnded(helpers[0]) && processEnded(helpers[1]); }));
}

}  // namespace
}  // namespace orv::playback::isolated
