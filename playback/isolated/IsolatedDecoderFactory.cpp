/*
 * Opens each playing decoder in a helper process of its own and probes files through pooled
 * helpers. A probe takes an idle helper of the file's role or starts one, sends the bytes, reads
 * the track list and puts the helper back, even when the probe throws. A background thread ends
 * helpers whose idle time is over. The two pools and the ending flag are shared between threads
 * under one mutex, while processes are started and ended outside it.
 */
#include "playback/isolated/IsolatedDecoderFactory.hpp"

#include "playback/api/SourceBundle.hpp"
#include "playback/isolated/IsolatedDecoder.hpp"

#include <algorithm>
#include <optional>

namespace orv::playback::isolated {

namespace {

// How long a probe's answer is looked for before sleeping until it comes: most files take less.
constexpr std::chrono::microseconds PROBE_SPIN{100};

}  // namespace

// The reaper thread may run before this constructor returns, so it must stay the last member
// initialised: it reads the mutex, the pools and idleLife_ at once.
IsolatedDecoderFactory::IsolatedDecoderFactory(std::filesystem::path helper, std::function<bool()> newerCommandWaiting,
                                               HelperBounds bounds, std::chrono::milliseconds idleLife)
    : helper_(std::move(helper)),
      newerCommandWaiting_(std::move(newerCommandWaiting)),
      bounds_(bounds),
      idleLife_(idleLife),
      reaper_([this] { endIdleHelpers(); }) {}

IsolatedDecoderFactory::~IsolatedDecoderFactory() {
    {
        // The flag is set under the mutex so that the reaper cannot check it, miss the
        // notification and then sleep on: its waits have no predicate.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    idleChanged_.notify_all();
    reaper_.join();
}

std::unique_ptr<api::AudioDecoder> IsolatedDecoderFactory::open(std::span<const std::uint8_t> bytes,
                                                                std::int32_t sampleRate) {
    // Checked first, so that a bad rate costs no process start.
    api::AudioDecoder::checkSampleRate(sampleRate);
    return IsolatedDecoder::open(std::make_unique<HelperProcess>(helper_, bounds_.startup, newerCommandWaiting_),
                                 bounds_, bytes, sampleRate);
}

api::SourceInfo IsolatedDecoderFactory::probe(std::span<const std::uint8_t> bytes) {
    // Sorted by the check the GSF player's factory answers with: a GSF reaching another probe helper would end it
    // (its filter forbids opening the library's files).
    std::unique_ptr<HelperProcess> helper = takeProbeHelper(
        api::SourceBundle::holdsGsf(bytes) ? HelperProcess::Role::GSF_PROBES : HelperProcess::Role::PROBES);
    // Given back on every way out but the helper's failure: a decoder's own refusal leaves it usable.
    struct GiveBack {
        // A reference to the caller's pointer, not the helper itself: the request and the reading
        // of its reply still use it. Declared after the pointer, this guard is destroyed before
        // it.
        IsolatedDecoderFactory& factory;
        std::unique_ptr<HelperProcess>& helper;
        ~GiveBack() { factory.giveBack(std::move(helper)); }
    } giveBack{*this, helper};
    const HelperProcess::Reply reply = helper->request(
        messages::Writer(static_cast<std::uint8_t>(messages::Request::PROBE)).bytes(bytes).frame(),
        {bounds_.probe, Wait::OnNewerCommand::KEEP_WAITING, {}, PROBE_SPIN}, messages::Reply::SOURCE_INFO);
    return helper->readReply(reply, [](messages::Reader& in) {
        const std::int32_t count = in.i32();
        // Checked before the reserve, where a negative count would turn into a huge size. Zero
        // tracks and exactly MAX_TRACKS pass.
        if (count < 0 || count > messages::MAX_TRACKS) {
            throw messages::MalformedMessage("A track count of " + std::to_string(count));
        }
        api::SourceInfo info;
        info.tracks.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            info.tracks.push_back(in.trackInfo());
        }
        return info;
    });
}

IsolatedDecoderFactory::Helpers& IsolatedDecoderFactory::idleOf(HelperProcess::Role role) {
    return role == HelperProcess::Role::GSF_PROBES ? idleGsfProbes_ : idleProbes_;
}

std::unique_ptr<HelperProcess> IsolatedDecoderFactory::takeProbeHelper(HelperProcess::Role role) {
    {
        std::lock_guard lock(mutex_);
        Helpers& idle = idleOf(role);
        if (!idle.empty()) {
            // The helper given back last is taken first, so those at the front stay idle and reach
            // their end when fewer probes run at once.
            std::unique_ptr<HelperProcess> helper = std::move(idle.back().helper);
            idle.pop_back();
            return helper;
        }
    }
    return std::make_unique<HelperProcess>(helper_, bounds_.startup, std::function<bool()>{}, role);
}

void IsolatedDecoderFactory::giveBack(std::unique_ptr<HelperProcess> helper) {
    if (helper == nullptr || !helper->alive()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        Helpers& idle = idleOf(helper->role());
        if (idle.size() >= MAX_IDLE_HELPERS) {
            // The lock is released before the parameter is destroyed, so a ninth idle helper of a
            // role is ended without holding up other probes.
            return;
        }
        idle.push_back({std::move(helper), std::chrono::steady_clock::now()});
    }
    // The reaper may be waiting without a deadline because both pools were empty; it has to work
    // one out now.
    idleChanged_.notify_all();
}

void IsolatedDecoderFactory::endIdleHelpers() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // Taken out under the lock, ended (killed and reaped) outside it.
        std::vector<std::unique_ptr<HelperProcess>> expired;
        // Stays empty when no helper is left idle.
        std::optional<std::chrono::steady_clock::time_point> next;
        const auto now = std::chrono::steady_clock::now();
        for (Helpers* idle : {&idleProbes_, &idleGsfProbes_}) {
            for (auto it = idle->begin(); it != idle->end();) {
                const auto end = it->since + idleLife_;
                if (end <= now) {
                    expired.push_back(std::move(it->helper));
                    it = idle->erase(it);
                } else {
                    // The earliest end over both pools: with a life of 30 s, helpers given back at
                    // 0 s and 10 s make the next wake-up 30 s.
                    next = next ? std::min(*next, end) : end;
                    ++it;
                }
            }
        }
        // After unlocking, the loop starts over instead of waiting: a helper given back or the
        // factory's end may have been notified meanwhile, and `next` may be out of date.
        if (!expired.empty()) {
            lock.unlock();
            expired.clear();
            lock.lock();
        } else if (next) {
            idleChanged_.wait_until(lock, *next);
        } else {
            idleChanged_.wait(lock);
        }
    }
}

// Locks once per role, so a helper moving between the two looks may be missed or still listed.
std::vector<pid_t> IsolatedDecoderFactory::idleHelpers() {
    std::vector<pid_t> pids = idleHelpers(HelperProcess::Role::PROBES);
    const std::vector<pid_t> gsf = idleHelpers(HelperProcess::Role::GSF_PROBES);
    pids.insert(pids.end(), gsf.begin(), gsf.end());
    return pids;
}

std::vector<pid_t> IsolatedDecoderFactory::idleHelpers(HelperProcess::Role role) {
    std::lock_guard lock(mutex_);
    std::vector<pid_t> pids;
    for (const auto& idle : idleOf(role)) {
        pids.push_back(idle.helper->pid());
    }
    return pids;
}

}  // namespace orv::playback::isolated
