#include "playback/isolated/DecoderTwin.hpp"

#include <exception>

namespace orv::playback::isolated {

using messages::Request;

namespace {

template <typename Steps>
void fold(Steps& steps, DecoderStep step) {
    if (step.kind == Request::RENDER && !steps.empty() && steps.back().kind == Request::RENDER &&
        steps.back().payload == step.payload) {
        steps.back().times += step.times;
        return;
    }
    steps.push_back(std::move(step));
}

// The stop of the twin whose thread this is; null on every other thread.
thread_local const std::stop_token* twinStop = nullptr;

}  // namespace

bool DecoderTwin::onTwinThread() {
    return twinStop != nullptr;
}

bool DecoderTwin::discarded() {
    return twinStop != nullptr && twinStop->stop_requested();
}

void appendStep(std::vector<DecoderStep>& steps, DecoderStep step) {
    fold(steps, std::move(step));
}

DecoderTwin::DecoderTwin(api::AudioDecoderFactory& factory)
    : factory_(factory), thread_([this](std::stop_token stop) { run(stop); }) {}

DecoderTwin::~DecoderTwin() {
    thread_.request_stop();
    thread_.join();
}

void DecoderTwin::follow(const std::vector<DecoderStep>& steps) {
    std::unique_lock lock(mutex_);
    steps_.clear();
    changed_.wait(lock, [this] { return !busy_; });
    behind_ = 0;
    others_ = 0;
    std::unique_ptr<api::AudioDecoder> dropped = std::move(decoder_);
    for (const DecoderStep& step : steps) {
        count(step);
        steps_.push_back(step);
    }
    lock.unlock();
    changed_.notify_all();
}

void DecoderTwin::push(const DecoderStep& step) {
    {
        std::lock_guard lock(mutex_);
        count(step);
        fold(steps_, step);
    }
    changed_.notify_all();
}

void DecoderTwin::count(const DecoderStep& step) {
    (step.kind == Request::RENDER ? behind_ : others_) += step.times;
}

bool DecoderTwin::closeBehind(std::int64_t chunks) {
    std::lock_guard lock(mutex_);
    return others_ == 0 && behind_ <= chunks;
}

std::unique_ptr<api::AudioDecoder> DecoderTwin::takeDecoder() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return steps_.empty() && !busy_; });
    return std::move(decoder_);
}

void DecoderTwin::run(std::stop_token stop) {
    twinStop = &stop;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, stop, [this] { return !steps_.empty(); })) {
            return;
        }
        // One chunk of a run of renders at a time, so that a stop or a new course is taken between chunks.
        DecoderStep step = steps_.front();
        step.times = 1;
        if (--steps_.front().times == 0) {
            steps_.pop_front();
        }
        busy_ = true;
        lock.unlock();
        apply(step);
        lock.lock();
        busy_ = false;
        --(step.kind == Request::RENDER ? behind_ : others_);
        changed_.notify_all();
    }
}

void DecoderTwin::apply(const DecoderStep& step) {
    // The program's decoder gave its answer (or its failure) already; the twin only has to take the same steps.
    try {
        messages::Reader in(step.payload);
        if (step.kind == Request::OPEN) {
            decoder_.reset();
            const std::int32_t rate = in.i32();
            decoder_ = factory_.open(in.rest(), rate);
            return;
        }
        if (decoder_ == nullptr) {
            return;
        }
        switch (step.kind) {
            case Request::START_TRACK:
                decoder_->startTrack(in.i32());
                break;
            case Request::RENDER: {
                const std::int32_t count = in.i32();
                scratch_.resize(static_cast<std::size_t>(count));
                decoder_->render(scratch_, count);
                break;
            }
            case Request::SEEK:
                decoder_->seekTo(in.i64());
                break;
            case Request::SET_FADE: {
                const std::int64_t start = in.i64();
                decoder_->setFade(start, in.i64());
                break;
            }
            case Request::TRACK_INFO:
                decoder_->trackInfo(in.i32());
                break;
            default:
                break;
        }
    } catch (const std::exception&) {
        // The program's decoder failed the same way at this step.
    }
}

}  // namespace orv::playback::isolated
