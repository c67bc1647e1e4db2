// The decoder helper of the tests: the program's chain behind a decoder that fails on command, at the step and in
// the way its file names (tests/Faults.hpp). A file without the fault signature goes to the real chain.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/AudioDecoder.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/ChunkRing.hpp"
#include "playback/isolated/DecoderTwin.hpp"
#include "playback/isolated/HelperProcess.hpp"
#include "playback/isolated/helper/HelperMain.hpp"
#include "playback/isolated/tests/Faults.hpp"

namespace {

using namespace orv::playback;
using isolated::testing::Fault;
using isolated::testing::PRINTED_REFUSAL;
using isolated::testing::Step;

volatile int* volatile nowhere = nullptr;

[[noreturn]] void spinForEver() {
    for (volatile unsigned spin = 0;; spin = spin + 1) {
    }
}

// Where the shared ring is mapped, looked up before the system-call filter forbids reading /proc.
std::uintptr_t ringStart = 0;

std::uintptr_t findRing() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:orveltide-chunks") != std::string::npos) {
            return std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        }
    }
    return 0;
}

// The shared ring's counters and bytes as ChunkRing lays them out: written at 0, read at 64, bytes from 4096.
[[noreturn]] void scribbleOverRing(Fault fault) {
    const std::uintptr_t start = ringStart;
    if (start == 0) {
        std::_Exit(4);
    }
    auto* base = reinterpret_cast<std::uint8_t*>(start);
    auto* written = reinterpret_cast<volatile std::uint64_t*>(base);
    const std::uint64_t read = *reinterpret_cast<volatile std::uint64_t*>(base + 64);
    std::uint8_t* bytes = base + 4096;
    constexpr std::uint64_t RING = isolated::ChunkRing::RING_BYTES;
    const std::uint8_t header[] = {0, 0, 1, 0, 72};  // AHEAD, 64 KiB
    for (std::uint64_t i = 0; i < sizeof header; ++i) {
        bytes[(read + i) % RING] = header[i];
    }
    switch (fault) {
        case Fault::RING_COUNTERS:
            *written = read + RING + 1;
            break;
        case Fault::RING_LENGTH:
            *written = read + sizeof header + 16;
            break;
        default:
            *written = read + 3;
            break;
    }
    const unsigned char wake[] = {1, 0, 0, 0, 74};
    (void)::write(isolated::HelperProcess::SOCKET_DESCRIPTOR, wake, sizeof wake);
    spinForEver();
}

// Fails the way `fault` names; HOLD stops the helper until it is continued, then returns, and PRINT throws.
void failNow(Fault fault) {
    switch (fault) {
        case Fault::ABORT:
            std::abort();
        case Fault::SEGFAULT:
            *nowhere = 1;
            break;
        case Fault::LOOP:
            spinForEver();
        case Fault::MEMORY: {
            static std::list<std::vector<char>> kept;
            for (;;) {
                kept.emplace_back(64u << 20, 'x');
            }
        }
        case Fault::GARBAGE: {
            const unsigned char header[] = {0xFF, 0xFF, 0xFF, 0xFF, 68};
            (void)::write(isolated::HelperProcess::SOCKET_DESCRIPTOR, header, sizeof header);
            spinForEver();
        }
        case Fault::SHORT: {
            const unsigned char frame[] = {4, 0, 0, 0, 68, 1, 2, 3};  // SAMPLES with 3 bytes of payload
            (void)::write(isolated::HelperProcess::SOCKET_DESCRIPTOR, frame, sizeof frame);
            spinForEver();
        }
        case Fault::EXIT:
            std::_Exit(3);
        case Fault::READ_FILE: {
            const int file = ::open("/etc/passwd", O_RDONLY);
            (void)file;
            std::_Exit(5);
        }
        case Fault::RING_COUNTERS:
        case Fault::RING_LENGTH:
        case Fault::RING_TORN:
            scribbleOverRing(fault);
        case Fault::HOLD:
            (void)std::raise(SIGSTOP);
            break;
        case Fault::PRINT: {
            // More than the C library buffers, through its streams and past them.
            for (int line = 0; line < 2000; ++line) {
                std::printf("The faulty decoder's line %d on standard output\n", line);
            }
            std::fflush(stdout);
            std::fprintf(stderr, "The faulty decoder's line on standard error\n");
            const char raw[] = "The faulty decoder's own write to descriptor 1\n";
            (void)::write(STDOUT_FILENO, raw, sizeof raw - 1);
            throw api::AudioDecodeException(PRINTED_REFUSAL, api::FailureKind::UNREADABLE);
        }
    }
}

// Whether the twin of the file the loop opened last has rendered: from then on it has followed the opening and the
// track start, so the helper renders ahead instead of turning the run down while its twin is behind.
class TwinCaughtUp {
  public:
    void reset() {
        const std::lock_guard lock(mutex_);
        rendered_ = false;
    }
    void rendered() {
        {
            const std::lock_guard lock(mutex_);
            rendered_ = true;
        }
        changed_.notify_all();
    }
    void await() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return rendered_; });
    }

  private:
    std::mutex mutex_;  // guards rendered_
    std::condition_variable changed_;
    bool rendered_ = false;
};

TwinCaughtUp twinCaughtUp;

struct Plan {
    Step step;
    Fault fault;
};

class FaultyDecoder final : public api::AudioDecoder {
  public:
    explicit FaultyDecoder(Plan plan, std::int32_t rate)
        : AudioDecoder({rate, 2}, 1), plan_(plan), twin_(isolated::DecoderTwin::onTwinThread()) {}

  private:
    void at(Step step) const {
        if (plan_.step == step) {
            failNow(plan_.fault);
        }
    }
    std::int64_t positionMsOf() const override { return frames_ * 1000 / format().sampleRate; }
    bool trackEndedOf() const override { return false; }
    void closePlayer() override {}
    void renderInto(std::span<std::int16_t> samples) override {
        at(Step::RENDER);
        ++renders_;
        if (twin_ && renders_ == 1) {
            twinCaughtUp.rendered();
        } else if (!twin_ && renders_ == 2 && plan_.step == Step::LATER_RENDER) {
            // The first render's run may have been turned down while the twin was still opening; the second's is
            // not, so the later render that fails is always one rendered ahead.
            twinCaughtUp.await();
        }
        if (renders_ == LATER) {
            at(Step::LATER_RENDER);
        }
        std::fill(samples.begin(), samples.end(), std::int16_t{0});
        frames_ += static_cast<std::int64_t>(samples.size() / 2);
    }
    void seekToMs(std::int64_t positionMs) override {
        at(Step::SEEK);
        frames_ = positionMs * format().sampleRate / 1000;
    }
    void setFadeMs(std::int64_t, std::int64_t) override {}
    void startTrackAt(std::int32_t) override {
        at(Step::START);
        frames_ = 0;
    }
    api::DecoderTrackInfo trackInfoOf(std::int32_t) override { return {}; }

    static constexpr int LATER = 10;

    Plan plan_;
    bool twin_;  // opened by a twin, on its thread
    std::int64_t frames_ = 0;
    int renders_ = 0;
};

class FaultyDecoderFactory final : public api::AudioDecoderFactory {
  public:
    bool handles(std::span<const std::uint8_t> bytes) const override {
        const auto& magic = isolated::testing::FAULT_MAGIC;
        return bytes.size() >= magic.size() + 2 && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    }
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override {
        const Plan plan = planOf(bytes);
        if (!isolated::DecoderTwin::onTwinThread()) {
            twinCaughtUp.reset();
        }
        if (plan.step == Step::OPEN) {
            failNow(plan.fault);
        }
        return std::make_unique<FaultyDecoder>(plan, sampleRate);
    }
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override {
        if (planOf(bytes).step == Step::PROBE) {
            failNow(planOf(bytes).fault);
        }
        return {{api::DecoderTrackInfo{.title = "Faulty"}}};
    }

  private:
    static Plan planOf(std::span<const std::uint8_t> bytes) {
        const std::size_t at = isolated::testing::FAULT_MAGIC.size();
        return {static_cast<Step>(bytes[at]), static_cast<Fault>(bytes[at + 1])};
    }
};

}  // namespace

int main(int argc, char** argv) {
    isolated::runHelper(argc, argv, [](std::function<bool()> seekStop) {
        ringStart = findRing();  // mapped by now, and /proc still readable
        return std::make_shared<api::DecoderFactories>(std::vector<std::shared_ptr<api::AudioDecoderFactory>>{
            std::make_shared<FaultyDecoderFactory>(), decoders::makeDecoderChain(std::move(seekStop))});
    });
}
