// Design note. The helper is a loop over requests: read one frame (blocking), answer it, repeat. Its state is the
// one open decoder (none before the first OPEN and after a failed one). A decoder's exception becomes a FAILURE
// reply and the loop goes on; the process itself ends only when the socket closes or a frame is no request.
// Between requests the loop renders ahead when a RENDER allowed it, one chunk at a time while nothing waits on the
// socket, each published at once to the ring shared with the program. Chunks rendered ahead move the decoder on before
// the program has taken them, so every step the program does commit (requests, chunks taken) is also kept in order.
// A track start or seek that succeeds on a decoder that forgets the renders before it (AudioDecoder) drops those
// renders from the steps, so that a replay goes back no further than it. When a request finds chunks not taken, the
// decoder has to stand where the program believes, which depends on its kind:
// - A decoder whose seeks forget renders (our own machines, game-music-emu's) has no twin. After a drop it is
//   stale: an OPEN or PROBE does not care, a START_TRACK or SEEK that succeeds on it and forgets makes it right
//   again (the program's usual requests after a drop), and anything else (a fade, a render of another size, track
//   information, or a start or seek that failed) first replaces it by a decoder replayed through the committed
//   steps on a twin, synchronously.
// - Every other decoder (a GSF on an mGBA whose sound buffers its saved states cannot keep) has a twin
//   that follows the committed steps on its own thread; after a drop the twin, which stands exactly where the
//   program believes, becomes the decoder, and a new twin follows the steps again from the
//   opening (one still replaying renders that a track start then forgets is replaced by one that follows the steps
//   left once rendering ahead goes on). Rendering ahead waits while the twin is more than a few chunks behind (so
//   that taking its place is quick).
// Rendering ahead stops for good for a decoder whose seek was told to stop, which no twin could repeat.
#include "playback/isolated/DecoderService.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/bytes/LittleEndian.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/isolated/DecoderMessages.hpp"
#include "playback/isolated/DecoderTwin.hpp"
#include "playback/isolated/Sanitizers.hpp"

namespace orv::playback::isolated {

namespace {

using messages::Reply;
using messages::Request;
using messages::Writer;

bool readFully(int fd, std::uint8_t* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, into + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool writeFully(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

Writer reply(Reply kind) {
    return Writer(static_cast<std::uint8_t>(kind));
}

Writer failure(messages::Failure type, api::FailureKind kind, const std::string& sentence) {
    return std::move(
        reply(Reply::FAILURE).u8(static_cast<std::uint8_t>(type)).u8(static_cast<std::uint8_t>(kind)).text(sentence));
}

// The decoder's sentence for a track out of range, with OUT_OF_RANGE_MARK where the track number stands.
std::string outOfRangePattern(api::AudioDecoder& decoder) {
    const std::string mark = std::to_string(messages::OUT_OF_RANGE_MARK);
    try {
        decoder.trackInfo(messages::OUT_OF_RANGE_MARK);
    } catch (const std::exception& refusal) {
        return refusal.what();
    }
    return "Track " + mark + " is out of range";
}

// The chunks rendered ahead between two looks for a request.
constexpr int AHEAD_BATCH = 4;
// How long the loop looks for the program's word that it took chunks before it sleeps until a request comes, when
// the program took the last chunks allowed about as soon as they were there (it takes faster than they play). A
// program playing them at their pace sends the word a good part of a second later, so the loop sleeps at once.
constexpr std::chrono::microseconds TAKEN_SPIN{200};
// How soon after the run was full the word must come for the program to count as taking as fast as we render.
constexpr std::chrono::microseconds KEEPING_UP{2000};
// The ring's bytes for the frame that ends a run, kept free by every chunk rendered ahead.
constexpr std::size_t DECLINED_BYTES = messages::HEADER_BYTES;
// The ring's bytes for a chunk of `count` samples rendered ahead: header, AHEAD's kind of reply, state, samples.
constexpr std::size_t chunkFrameBytes(std::int32_t count) {
    return messages::HEADER_BYTES + 1 + 8 + 1 + 2 * static_cast<std::size_t>(count);
}
// The same after a probe: a scan reads and hashes the next file in less.
constexpr std::chrono::microseconds PROBE_SPIN{200};

// A decoder's exception as the reply the program throws again.
Writer failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::invalid_argument& refusal) {
        return failure(messages::Failure::INVALID_ARGUMENT, api::FailureKind::OTHER, refusal.what());
    } catch (const std::bad_alloc&) {
        return failure(messages::Failure::DECODE, api::FailureKind::OUT_OF_MEMORY, "Out of memory");
    } catch (const std::exception& other) {
        return failure(messages::Failure::DECODE, api::failureKindOf(other), other.what());
    }
}

std::vector<std::uint8_t> renderPayload(std::int32_t count) {
    std::vector<std::uint8_t> payload;
    for (int i = 0; i < 4; ++i) {
        payload.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i)));
    }
    return payload;
}

// The request loop's state: the open decoder, every step taken on it since it was opened, and, while chunks are
// rendered ahead, the run and the twin that can stand in for the decoder when they are dropped.
class Service {
  public:
    Service(ChunkRing& ring, api::AudioDecoderFactory& factory, api::AudioDecoderFactory* twinFactory)
        : ring_(ring), factory_(factory), twinFactory_(twinFactory) {}

    // Answers a request (neither CANCEL nor TAKEN); a run of chunks rendered ahead ends first.
    Writer answer(Request kind, messages::Reader& in, std::span<const std::uint8_t> payload) {
        checkInvariants();
        endRun();
        checkInvariants();
        probed_ = kind == Request::PROBE;
        const bool forgets = (kind == Request::START_TRACK && startForgets_) || (kind == Request::SEEK && seekForgets_);
        if (stale_ && kind != Request::PROBE && kind != Request::OPEN && !forgets) {
            mend();
        }
        switch (kind) {
            case Request::PROBE: {
                const api::SourceInfo info = factory_.probe(in.rest());
                Writer out = reply(Reply::SOURCE_INFO);
                out.i32(static_cast<std::int32_t>(info.tracks.size()));
                for (const api::DecoderTrackInfo& track : info.tracks) {
                    out.trackInfo(track);
                }
                return out;
            }
            case Request::OPEN: {
                const std::int32_t rate = in.i32();
                forget();
                decoder_ = factory_.open(in.rest(), rate);
                startForgets_ = decoder_->startForgetsRenders();
                seekForgets_ = decoder_->seekForgetsRenders();
                steps_.push_back({Request::OPEN, {payload.begin(), payload.end()}, 1});
                Writer out = reply(Reply::OPENED);
                out.i32(decoder_->trackCount()).text(outOfRangePattern(*decoder_));
                return state(std::move(out));
            }
            case Request::START_TRACK: {
                const std::int32_t track = in.i32();
                const Taken taken(*this, kind, payload);
                reposition(startForgets_, [track](api::AudioDecoder& decoder) { decoder.startTrack(track); });
                return state(reply(Reply::STATE));
            }
            case Request::RENDER: {
                const std::int32_t count = in.i32();
                const std::int32_t ahead = in.i32();
                if (count < 2 || count > messages::MAX_RENDER_SAMPLES || count % 2 != 0) {
                    throw std::invalid_argument("A render of " + std::to_string(count) + " samples");
                }
                if (ahead < 0 || ahead > messages::MAX_AHEAD) {
                    throw std::invalid_argument("A render " + std::to_string(ahead) + " chunks ahead");
                }
                openedDecoder();
                Writer out = render(count);
                if (ahead > 0) {
                    run_ = Run{count, ahead};
                }
                return out;
            }
            case Request::SEEK: {
                const std::int64_t position = in.i64();
                const Taken taken(*this, kind, payload);
                reposition(seekForgets_, [position](api::AudioDecoder& decoder) { decoder.seekTo(position); });
                return state(reply(Reply::STATE));
            }
            case Request::SET_FADE: {
                const std::int64_t start = in.i64();
                const std::int64_t length = in.i64();
                const Taken taken(*this, kind, payload);
                openedDecoder().setFade(start, length);
                return state(reply(Reply::STATE));
            }
            case Request::TRACK_INFO: {
                const std::int32_t track = in.i32();
                const Taken taken(*this, kind, payload);
                return std::move(reply(Reply::TRACK_INFO_REPLY).trackInfo(openedDecoder().trackInfo(track)));
            }
            case Request::CANCEL:
            case Request::TAKEN:
                break;
        }
        throw std::logic_error("No answer to request " + std::to_string(static_cast<int>(kind)));
    }

    // The program took `count` of the chunks rendered ahead; false when it took more than were sent.
    bool took(std::int32_t count) {
        if (!run_ || count < 1 || count > run_->sent) {
            return false;
        }
        commit({Request::RENDER, renderPayload(run_->count), count});
        // A word that comes before the run is full, or soon after, is from a program that takes faster than
        // they play.
        run_->takerKeepsUp = run_->allowed > 0 || std::chrono::steady_clock::now() - run_->fullAt < KEEPING_UP;
        run_->sent -= count;
        if (!run_->declined) {
            run_->allowed += count;
        }
        return true;
    }

    // A seek was told to stop: where it stopped depends on when the word came, which no twin can repeat.
    void cancelled() {
        twin_.reset();
        twinUnusable_ = true;
    }

    // True while the run may send another frame.
    bool wantsToRenderAhead() const { return run_ && !run_->declined && run_->allowed > 0; }
    // How long the loop looks for the next request before it sleeps until one comes: a while when the run waits
    // for the program to take chunks, or after a probe (a scan probes file after file).
    std::chrono::microseconds nextRequestSoon() const {
        if (run_ && !run_->declined && run_->allowed == 0) {
            return run_->takerKeepsUp ? TAKEN_SPIN : std::chrono::microseconds{0};
        }
        return probed_ ? PROBE_SPIN : std::chrono::microseconds{0};
    }

    // Publishes the next frame of the run to the ring: a chunk rendered ahead, or the run's end. False when the
    // ring cannot take even the end (which its room kept by every chunk rules out).
    bool renderAhead() {
        if (mayRenderAhead() && ring_.room() >= chunkFrameBytes(run_->count) + DECLINED_BYTES) {
            Writer out = render(run_->count);
            const std::vector<std::uint8_t>& frame = out.frame();
            if (frame.size() + DECLINED_BYTES <= ring_.room()) {
                (void)ring_.publish(frame);
                if (--run_->allowed == 0) {
                    run_->fullAt = std::chrono::steady_clock::now();
                }
                ++run_->sent;
                return true;
            }
            // A failure whose sentence leaves the run no room to end: the chunk is not sent, and the twin, which
            // did not take it, stands in for the decoder at the next request.
            run_->discarded = true;
        }
        return decline();
    }

  private:
    // The chunks rendered ahead of one RENDER.
    struct Run {
        std::int32_t count = 0;    // samples per chunk
        std::int32_t allowed = 0;  // frames the program allows before its next TAKEN
        std::int32_t sent = 0;     // chunks sent and not yet taken
        bool declined = false;
        bool discarded = false;  // the decoder rendered a chunk that was not sent
        bool finished = false;   // the last chunk failed or ended the track: nothing more is rendered ahead
        std::chrono::steady_clock::time_point fullAt{};  // when the last chunk allowed was sent
        bool takerKeepsUp = true;  // the last word of chunks taken came about as soon as the run was full
    };

    // Commits a step on the way out of its request, whether the decoder answered or threw: either way the twin
    // has to take it too.
    struct Taken {
        Service& service;
        DecoderStep step;
        Taken(Service& s, Request kind, std::span<const std::uint8_t> payload)
            : service(s), step{kind, {payload.begin(), payload.end()}, 1} {}
        ~Taken() { service.commit(std::move(step)); }
    };

    // A chunk's reply; rendered ahead (while a run is on), it is an AHEAD frame holding that reply.
    Writer render(std::int32_t count) {
        samples_.resize(static_cast<std::size_t>(count));
        const bool ahead = run_.has_value();
        try {
            const std::int32_t n = openedDecoder().render(samples_, count);
            if (!ahead) {
                commit({Request::RENDER, renderPayload(count), 1});
            } else if (decoder_->trackEnded()) {
                run_->finished = true;
            }
            Writer out = ahead ? std::move(reply(Reply::AHEAD).u8(static_cast<std::uint8_t>(Reply::SAMPLES)))
                               : reply(Reply::SAMPLES);
            out = state(std::move(out));
            out.samples(std::span<const std::int16_t>(samples_).first(static_cast<std::size_t>(n)));
            return out;
        } catch (const std::exception&) {
            if (!ahead) {
                commit({Request::RENDER, renderPayload(count), 1});
                throw;
            }
            run_->finished = true;
            Writer failed = failureOf(std::current_exception());
            Writer out = reply(Reply::AHEAD);
            out.bytes(std::span<const std::uint8_t>(failed.frame()).subspan(4));
            return out;
        }
    }

    bool decline() {
        run_->declined = true;
        return ring_.publish(reply(Reply::DECLINED).frame());
    }

    bool mayRenderAhead() {
        if (run_->finished || twinFactory_ == nullptr || twinUnusable_ || decoder_ == nullptr) {
            return false;
        }
        if (seekForgets_) {
            return true;
        }
        if (twin_ == nullptr) {
            twin_ = std::make_unique<DecoderTwin>(*twinFactory_);
            twin_->follow(steps_);
        }
        return twin_->closeBehind(MAX_TWIN_LAG);
    }

    // Ends the run; chunks sent and not taken are dropped, and the twin, which took exactly the steps the program
    // committed, takes the decoder's place (without a twin, the decoder is stale).
    void endRun() {
        if (!run_) {
            return;
        }
        if (!run_->declined) {
            // Before the request's reply, so that the program finds the run's end in the ring when it has it.
            (void)decline();
        }
        const bool dropped = run_->sent > 0 || run_->discarded;
        run_.reset();
        if (dropped && seekForgets_) {
            stale_ = true;
        } else if (dropped) {
            decoder_.reset();
            if (twin_ != nullptr) {
                decoder_ = twin_->takeDecoder();
                twin_->follow(steps_);
            }
        }
    }

    // A track start or seek; `forgets`: it forgets the renders before it. On a stale decoder (which it forgets) it
    // is tried as the decoder stands; when that fails, the failure, like any other outcome, is the one of a decoder
    // that stands where the program believes, so it is done again on one. Once it succeeds and forgets, the renders
    // before it are no longer needed to replay the decoder.
    template <typename Call>
    void reposition(bool forgets, Call&& call) {
        if (stale_) {
            try {
                call(openedDecoder());
                stale_ = false;
            } catch (const std::exception&) {
                mend();
                call(openedDecoder());
            }
        } else {
            call(openedDecoder());
        }
        if (forgets) {
            std::erase_if(steps_, [](const DecoderStep& step) { return step.kind == Request::RENDER; });
            if (seekForgets_) {
                // A decoder without a twin: where a seek told to stop left it is forgotten too, so a replay of
                // the steps lands where it stands again.
                twinUnusable_ = false;
            }
            if (twin_ != nullptr && !twin_->closeBehind(MAX_TWIN_LAG)) {
                // It is still replaying them (after a drop): a new one follows the steps left once rendering
                // ahead goes on. One that has followed takes this step as any other.
                twin_.reset();
            }
        }
    }

    // Replaces a stale decoder by one replayed through the committed steps (null when the opening failed, as the
    // program's opening did not).
    void mend() {
        stale_ = false;
        decoder_.reset();
        if (twinFactory_ == nullptr) {
            return;
        }
        DecoderTwin replay(*twinFactory_);
        replay.follow(steps_);
        decoder_ = replay.takeDecoder();
    }

    void commit(DecoderStep step) {
        if (twin_ != nullptr) {
            twin_->push(step);
        }
        appendStep(steps_, std::move(step));
    }

    void forget() {
        run_.reset();
        twin_.reset();
        twinUnusable_ = false;
        stale_ = false;
        startForgets_ = false;
        seekForgets_ = false;
        steps_.clear();
        if (decoder_ != nullptr) {
            decoder_->close();
            decoder_.reset();
        }
    }

    // The decoder of the file last opened; a request that needs one before any file is open fails.
    api::AudioDecoder& openedDecoder() {
        if (decoder_ == nullptr) {
            throw api::AudioDecodeException("No file is open", api::FailureKind::OTHER);
        }
        return *decoder_;
    }

    Writer state(Writer out) { return std::move(out.i64(decoder_->positionMs()).u8(decoder_->trackEnded() ? 1 : 0)); }

    // Debug builds: a decoder whose seeks forget renders has no twin, only such a decoder goes stale, and without a
    // decoder there is neither a twin nor a run.
    void checkInvariants() const {
        assert(!seekForgets_ || twin_ == nullptr);
        assert(!stale_ || seekForgets_);
        assert(decoder_ != nullptr || (twin_ == nullptr && !run_));
    }

    // How far the twin may be behind for chunks to be rendered ahead: taking the decoder over never waits long.
    static constexpr std::int64_t MAX_TWIN_LAG = 16;

    ChunkRing& ring_;
    api::AudioDecoderFactory& factory_;
    api::AudioDecoderFactory* twinFactory_;
    std::unique_ptr<api::AudioDecoder> decoder_;
    std::vector<DecoderStep> steps_;  // since the decoder was opened
    std::optional<Run> run_;
    std::unique_ptr<DecoderTwin> twin_;
    bool twinUnusable_ = false;
    bool startForgets_ = false;  // the decoder's track starts forget the renders before them
    bool seekForgets_ = false;   // its seeks do too: it has no twin
    bool stale_ = false;         // the decoder has no twin and rendered chunks that were dropped
    bool probed_ = false;        // the last request was a probe
    std::vector<std::int16_t> samples_;
};

bool isRequest(std::uint8_t kind) {
    return kind >= static_cast<std::uint8_t>(Request::PROBE) && kind <= static_cast<std::uint8_t>(Request::TAKEN);
}

bool readable(int socket) {
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

bool send(int socket, Writer& out) {
    const std::vector<std::uint8_t>& frame = out.frame();
    if (frame.size() - 4 > messages::MAX_REPLY_BYTES) {
        out = failure(messages::Failure::DECODE, api::FailureKind::UNREADABLE, "The file's description is too large");
    }
    return writeFully(socket, out.frame());
}

}  // namespace

int serveDecoders(int socket, ChunkRing& ring, api::AudioDecoderFactory& factory, api::AudioDecoderFactory* twinFactory,
                  const BeforeFirstRequest& beforeFirstRequest) {
    Service service(ring, factory, twinFactory);
    bool first = true;
    if (!writeFully(socket, reply(Reply::READY).frame())) {
        return 0;
    }
    std::vector<std::uint8_t> payload;
    for (;;) {
        // Chunks are rendered ahead only while no request waits, so a request is never kept waiting for more
        // than the chunk in hand.
        if (service.wantsToRenderAhead() && !readable(socket)) {
            // Each chunk is published as soon as it is rendered (what was published before a crash still counts);
            // a program waiting for it is woken.
            for (int i = 0; i < AHEAD_BATCH && service.wantsToRenderAhead(); ++i) {
                if (!service.renderAhead()) {
                    return 2;
                }
                if (ring.takeWaiting() && !writeFully(socket, reply(Reply::WAKE).frame())) {
                    return 0;
                }
            }
            continue;
        }
        if (const auto spin = service.nextRequestSoon(); spin.count() > 0) {
            // The next request is due soon (the word that chunks were taken, a scan's next probe); it costs the
            // program less when the helper is not asleep.
            const auto until = std::chrono::steady_clock::now() + spin;
            while (!readable(socket) && std::chrono::steady_clock::now() < until) {
            }
        }
        std::uint8_t header[messages::HEADER_BYTES];
        if (!readFully(socket, header, sizeof header)) {
            return 0;
        }
        messages::Header announced;
        try {
            announced = messages::readHeader(std::span<const std::uint8_t, messages::HEADER_BYTES>(header),
                                             messages::MAX_REQUEST_BYTES);
        } catch (const messages::MalformedMessage&) {
            return 2;
        }
        if (!isRequest(announced.kind)) {
            return 2;
        }
        try {
            payload.resize(announced.payloadBytes);
        } catch (const std::bad_alloc&) {
            return 2;
        }
        if (!readFully(socket, payload.data(), payload.size())) {
            return 0;
        }
        const auto kind = static_cast<Request>(announced.kind);
        if (std::exchange(first, false)) {
            // A file opened at once is the payload after the sample rate.
            beforeFirstRequest(kind == Request::OPEN && payload.size() >= 4
                                   ? std::optional(std::span<const std::uint8_t>(payload).subspan(4))
                                   : std::nullopt);
        }
        if (kind == Request::CANCEL) {
            service.cancelled();
            continue;
        }
        if (kind == Request::TAKEN) {
            if (payload.size() != 4 || !service.took(static_cast<std::int32_t>(platform::bytes::le32(payload, 0)))) {
                return 2;
            }
            continue;
        }
        Writer out = reply(Reply::FAILURE);
        try {
            messages::Reader in(payload);
            out = service.answer(kind, in, payload);
        } catch (const std::exception&) {
            out = failureOf(std::current_exception());
        }
        if (!send(socket, out)) {
            return 0;
        }
    }
}

std::function<bool()> requestWaiting(int socket) {
    return [socket] {
        if (DecoderTwin::onTwinThread()) {
            return DecoderTwin::discarded();
        }
        pollfd entry{socket, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    };
}

std::unique_ptr<ChunkRing> adoptChunkRing() {
    return ChunkRing::adopt(ChunkRing::RING_DESCRIPTOR);
}

void confineHelper(int socket) {
    const auto refuse = [](const char* what) {
        throw std::system_error(errno, std::generic_category(),
                                std::string("The decoder could not be confined (") + what + ")");
    };
    // Every descriptor but standard input, output and error and the socket.
    const auto kept = static_cast<unsigned>(socket);
    if ((kept > STDERR_FILENO + 1 && ::close_range(STDERR_FILENO + 1, kept - 1, 0) != 0) ||
        ::close_range(kept + 1, ~0u, 0) != 0) {
        refuse("closing descriptors");
    }
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        refuse("core files");
    }
    if (!UNDER_ADDRESS_SANITIZER) {
        constexpr rlim_t ADDRESS_SPACE_BYTES = rlim_t{1} << 30;
        const rlimit space{ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES};
        if (::setrlimit(RLIMIT_AS, &space) != 0) {
            refuse("address space");
        }
    }
    if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        refuse("SIGPIPE");
    }
    std::thread([socket] {
        // Reports the program's end of the socket closing (POLLHUP comes unasked); requests stay for the loop.
        pollfd entry{socket, POLLRDHUP, 0};
        for (;;) {
            const int ready = ::poll(&entry, 1, -1);
            if (ready > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                ::_exit(0);
            }
            if (ready < 0 && errno != EINTR) {
                ::_exit(0);
            }
        }
    }).detach();
}

}  // namespace orv::playback::isolated
