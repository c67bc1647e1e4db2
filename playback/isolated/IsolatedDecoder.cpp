/*
 * Drives a decoder that runs in a helper process: calls become request frames on the socket, and
 * chunks the helper renders ahead come back through the shared ring. A render request opens a run,
 * and later renders of the same size are served from the ring until the helper declines or another
 * request ends the run. Requests after opening go through ask(), which keeps socket and ring in
 * step by emptying the ring of the old run's frames. Position and end flag come from the replies,
 * so they match the chunk last taken, not how far ahead the helper has rendered.
 */
#include "playback/isolated/IsolatedDecoder.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <exception>

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::isolated {

namespace {

using messages::Reply;
using messages::Request;
using messages::Writer;

Writer request(Request kind) {
    return Writer(static_cast<std::uint8_t>(kind));
}

}  // namespace

// Owns the helper from the start: when the request fails or the reply is refused, the exception
// destroys it, which kills and reaps the process.
std::unique_ptr<IsolatedDecoder> IsolatedDecoder::open(std::unique_ptr<HelperProcess> helper,
                                                       const HelperBounds& bounds, std::span<const std::uint8_t> bytes,
                                                       std::int32_t sampleRate) {
    const HelperProcess::Reply reply =
        helper->request(request(Request::OPEN).i32(sampleRate).bytes(bytes).frame(),
                        {bounds.call, Wait::OnNewerCommand::CUT, bounds.superseded}, Reply::OPENED);
    struct Opened {
        std::int32_t trackCount;
        std::string outOfRange;
        std::int64_t positionMs;
        bool ended;
    };
    const Opened opened = helper->readReply(reply, [](messages::Reader& in) {
        Opened o;
        o.trackCount = in.i32();
        o.outOfRange = in.text();
        o.positionMs = in.i64();
        o.ended = in.flag();
        // The count comes from the helper, so it is checked before use; readReply() turns this
        // exception into a refusal that ends the helper.
        if (o.trackCount < 0 || o.trackCount > messages::MAX_TRACKS) {
            throw messages::MalformedMessage("A track count of " + std::to_string(o.trackCount));
        }
        return o;
    });
    auto decoder = std::unique_ptr<IsolatedDecoder>(
        new IsolatedDecoder(std::move(helper), bounds, sampleRate, opened.trackCount, opened.positionMs, opened.ended));
    decoder->outOfRangePattern_ = opened.outOfRange;
    return decoder;
}

IsolatedDecoder::IsolatedDecoder(std::unique_ptr<HelperProcess> helper, const HelperBounds& bounds,
                                 std::int32_t sampleRate, std::int32_t trackCount, std::int64_t positionMs, bool ended)
    : AudioDecoder({sampleRate, 2}, trackCount),
      helper_(std::move(helper)),
      bounds_(bounds),
      positionMs_(positionMs),
      ended_(ended) {}

void IsolatedDecoder::takeState(messages::Reader& in) {
    positionMs_ = in.i64();
    ended_ = in.flag();
}

// Puts the count of taken chunks and the request into one buffer, in that order. With taken_ at 3
// the helper reads TAKEN 3, then the request; TAKEN has no reply, so the next reply belongs to the
// request. Clearing aheadFrames_ makes the next renderChunk() ask anew instead of waiting on the
// ring.
std::vector<std::uint8_t> IsolatedDecoder::ending(const std::vector<std::uint8_t>& frame) {
    // Any request ends a run of chunks rendered ahead; the helper learns first how many of them were taken.
    std::vector<std::uint8_t> frames;
    if (taken_ > 0) {
        frames = request(Request::TAKEN).i32(taken_).frame();
        taken_ = 0;
    }
    aheadFrames_ = 0;
    frames.insert(frames.end(), frame.begin(), frame.end());
    return frames;
}

// Sends a request that ends the open run, then clears that run's leftovers from the ring. runOpen_
// is cleared first and remembered locally, so a throw cannot leave a finished run marked open.
HelperProcess::Reply IsolatedDecoder::ask(const std::vector<std::uint8_t>& frame, const Wait& wait,
                                          messages::Reply expected) {
    const bool runOpen = runOpen_;
    runOpen_ = false;
    HelperProcess::Reply reply;
    try {
        reply = helper_->request(ending(frame), wait, expected);
    } catch (const std::exception&) {
        // A failure the decoder reported: the helper did end the run before it answered.
        if (runOpen && helper_->alive()) {
            dropRun();
        }
        throw;
    }
    if (runOpen) {
        dropRun();
    }
    return reply;
}

// Must be evaluated before ask() clears runOpen_, as it is when passed as an argument. With a run
// open, a call bound of 2 s and a seek bound of 10 s give 10 s; without one the 2 s stay.
Wait IsolatedDecoder::mayReplay(Wait wait) const {
    if (runOpen_) {
        wait.bound = std::max(wait.bound, bounds_.seek);
    }
    return wait;
}

// Discards frames up to and including DECLINED, which marks the end of a run. Leaving any behind
// would let the next run hand out stale audio as its own.
void IsolatedDecoder::dropRun() {
    // The helper published the run's end before the reply that has come: it is in the ring.
    HelperProcess::Reply skipped;
    for (;;) {
        if (helper_->ring().take(skipped.kind, skipped.payload) != ChunkRing::Took::FRAME) {
            helper_->refuse("a malformed reply");
        }
        if (skipped.kind == static_cast<std::uint8_t>(Reply::DECLINED)) {
            return;
        }
        if (skipped.kind != static_cast<std::uint8_t>(Reply::AHEAD)) {
            helper_->refuse("a malformed reply");
        }
        ++chunksDropped_;
    }
}

// Moves the next ring frame into reply_, overwriting the previous one, so a span returned earlier
// by renderChunk() is no longer valid.
void IsolatedDecoder::nextAhead() {
    ChunkRing& ring = helper_->ring();
    const auto took = [&] {
        const ChunkRing::Took took = ring.take(reply_.kind, reply_.payload);
        if (took == ChunkRing::Took::MALFORMED) {
            helper_->refuse("a malformed reply");
        }
        return took == ChunkRing::Took::FRAME;
    };
    awaitRing(took);
}

// Waits until a frame is there but leaves it in the ring for renderChunk(). Without an open run
// that still owes frames it returns at once, since nothing would arrive.
void IsolatedDecoder::awaitAhead() {
    if (runOpen_ && aheadFrames_ > 0) {
        ChunkRing& ring = helper_->ring();
        awaitRing([&ring] { return ring.hasFrame(); });
    }
}

// Waits in three stages: one check, a short spin, then sleeping on the socket until a WAKE frame.
// `took` may consume the frame, so it is not called again once it has returned true.
void IsolatedDecoder::awaitRing(const std::function<bool()>& took) {
    ChunkRing& ring = helper_->ring();
    if (took()) {
        return;
    }
    // A chunk on its way comes sooner than a sleeping thread wakes.
    const auto until = std::chrono::steady_clock::now() + AHEAD_SPIN;
    do {
        if (took()) {
            return;
        }
    } while (std::chrono::steady_clock::now() < until);
    for (;;) {
        // The flag goes up before the ring is checked again; in the other order, a frame published
        // between check and flag would bring no WAKE and the wait would run to its bound. A WAKE
        // left over from an earlier wait does no harm, as the loop checks again.
        ring.setWaiting(true);
        if (took()) {
            ring.setWaiting(false);
            return;
        }
        try {
            helper_->next(reply_, {bounds_.render});
        } catch (const api::AudioDecodeException&) {
            // The helper failed; a chunk it published before still counts, the next call tells its failure.
            if (took()) {
                return;
            }
            throw;
        }
        if (reply_.kind != static_cast<std::uint8_t>(Reply::WAKE)) {
            helper_->refuse("a malformed reply");
        }
    }
}

void IsolatedDecoder::exchangeState(const std::vector<std::uint8_t>& frame, const Wait& wait) {
    const HelperProcess::Reply reply = ask(frame, wait, Reply::STATE);
    helper_->readReply(reply, [this](messages::Reader& in) {
        takeState(in);
        // readPayload() stores the reader's result in a variable, so the lambda must return some
        // value.
        return 0;
    });
}

// The pattern came with the OPENED reply and holds a marker number where the track belongs, so the
// sentence is built without asking the helper. A pattern lacking the marker is returned unchanged.
std::string IsolatedDecoder::outOfRange(std::int32_t track) const {
    std::string sentence = outOfRangePattern_;
    const std::string mark = std::to_string(messages::OUT_OF_RANGE_MARK);
    if (const std::size_t at = sentence.find(mark); at != std::string::npos) {
        sentence.replace(at, mark.size(), std::to_string(track));
    }
    return sentence;
}

void IsolatedDecoder::closePlayer() {
    helper_.reset();
}

// Returns state and samples as raw bytes that point into reply_, valid until the next call that
// writes it. A count other than aheadCount_ cannot use the chunks waiting in the ring, so it ends
// the run and starts another.
std::span<const std::uint8_t> IsolatedDecoder::renderChunk(std::int32_t count) {
    if (aheadFrames_ > 0 && count == aheadCount_) {
        nextAhead();
        --aheadFrames_;
        if (reply_.kind == static_cast<std::uint8_t>(Reply::AHEAD) && !reply_.payload.empty()) {
            ++chunksTakenAhead_;
            if (++taken_ >= TELL_TAKEN_EVERY) {
                helper_->post(request(Request::TAKEN).i32(taken_).frame(), {bounds_.render});
                // Each chunk reported as taken lets the helper render one more, so the frames
                // still owed grow by the same number. Reporting in batches spares a socket write
                // per chunk.
                aheadFrames_ += taken_;
                taken_ = 0;
            }
            // The chunk's reply is the frame's payload: its kind, then its own payload.
            const std::span<const std::uint8_t> chunk(reply_.payload);
            // A failure met while rendering ahead surfaces here, when its turn comes, and expect()
            // throws it as if this call had caused it.
            if (chunk[0] != static_cast<std::uint8_t>(Reply::SAMPLES)) {
                helper_->expect({chunk[0], {chunk.begin() + 1, chunk.end()}}, Reply::SAMPLES);
            }
            return chunk.subspan(1);
        }
        if (reply_.kind != static_cast<std::uint8_t>(Reply::DECLINED)) {
            helper_->refuse("a malformed reply");
        }
        // DECLINED was the run's last frame; with the run still marked open, ask() would search
        // the ring for a second one.
        runOpen_ = false;
    }
    reply_ = ask(request(Request::RENDER).i32(count).i32(AHEAD).frame(), mayReplay({bounds_.render}), Reply::SAMPLES);
    runOpen_ = true;
    aheadCount_ = count;
    aheadFrames_ = AHEAD;
    return reply_.payload;
}

void IsolatedDecoder::renderInto(std::span<std::int16_t> samples) {
    while (!samples.empty()) {
        // A buffer of two and a half times the limit becomes two full requests and one half-sized,
        // whose different count starts a new run.
        const auto count = static_cast<std::int32_t>(
            std::min<std::size_t>(samples.size(), static_cast<std::size_t>(messages::MAX_RENDER_SAMPLES)));
        helper_->readPayload(renderChunk(count), [&](messages::Reader& in) {
            takeState(in);
            const std::span<const std::uint8_t> pcm = in.rest();
            // Two bytes per sample: a count of 3 needs exactly 6 bytes after the state. This check
            // keeps the copy below within both buffers.
            if (pcm.size() != static_cast<std::size_t>(count) * 2) {
                throw messages::MalformedMessage("A render of " + std::to_string(pcm.size()) + " bytes");
            }
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(samples.data(), pcm.data(), pcm.size());
                return 0;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                // Samples travel low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives
                // 65535, which becomes -1 as a 16-bit value.
                samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                    pcm[2 * static_cast<std::size_t>(i)] | pcm[2 * static_cast<std::size_t>(i) + 1] << 8);
            }
            return 0;
        });
        samples = samples.subspan(static_cast<std::size_t>(count));
    }
}

// The position kept is the one in the reply, not the one asked for, which matters when a newer
// command cuts the seek short.
void IsolatedDecoder::seekToMs(std::int64_t positionMs) {
    exchangeState(request(Request::SEEK).i64(positionMs).frame(),
                  {bounds_.seek, Wait::OnNewerCommand::CANCEL, bounds_.stoppedSeek});
}

void IsolatedDecoder::setFadeMs(std::int64_t startMs, std::int64_t lengthMs) {
    exchangeState(request(Request::SET_FADE).i64(startMs).i64(lengthMs).frame(), mayReplay({bounds_.call}));
}

void IsolatedDecoder::startTrackAt(std::int32_t track) {
    exchangeState(request(Request::START_TRACK).i32(track).frame(),
                  {bounds_.call, Wait::OnNewerCommand::CUT, bounds_.superseded});
}

// The reply carries no state, so position and end flag stay as they were, though the request still
// ends an open run.
api::DecoderTrackInfo IsolatedDecoder::trackInfoOf(std::int32_t track) {
    requireOpen();
    const HelperProcess::Reply reply =
        ask(request(Request::TRACK_INFO).i32(track).frame(), mayReplay({bounds_.call}), Reply::TRACK_INFO_REPLY);
    return helper_->readReply(reply, [](messages::Reader& in) { return in.trackInfo(); });
}

}  // namespace orv::playback::isolated
