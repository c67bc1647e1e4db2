// Design note. The helper is a loop over requests: read one frame (blocking), answer it, repeat. Its state is the
// one open decoder (none before the first OPEN and after a failed one). A decoder's exception becomes a FAILURE
// reply and the loop goes on; the process itself ends only when the socket closes or a frame is no request.
#include "playback/isolated/DecoderService.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/isolated/DecoderMessages.hpp"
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

Writer failure(messages::Failure kind, const std::string& sentence) {
    return std::move(reply(Reply::FAILURE).u8(static_cast<std::uint8_t>(kind)).text(sentence));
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

class Service {
  public:
    explicit Service(api::AudioDecoderFactory& factory) : factory_(factory) {}

    Writer answer(Request kind, messages::Reader& in) {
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
                if (decoder_ != nullptr) {
                    decoder_->close();
                    decoder_.reset();
                }
                decoder_ = factory_.open(in.rest(), rate);
                Writer out = reply(Reply::OPENED);
                out.i32(decoder_->trackCount()).text(outOfRangePattern(*decoder_));
                return state(std::move(out));
            }
            case Request::START_TRACK:
                open().startTrack(in.i32());
                return state(reply(Reply::STATE));
            case Request::RENDER: {
                const std::int32_t count = in.i32();
                if (count < 2 || count > messages::MAX_RENDER_SAMPLES || count % 2 != 0) {
                    throw std::invalid_argument("A render of " + std::to_string(count) + " samples");
                }
                samples_.resize(static_cast<std::size_t>(count));
                const std::int32_t n = open().render(samples_, count);
                Writer out = state(reply(Reply::SAMPLES));
                out.samples(std::span<const std::int16_t>(samples_).first(static_cast<std::size_t>(n)));
                return out;
            }
            case Request::SEEK:
                open().seekTo(in.i64());
                return state(reply(Reply::STATE));
            case Request::SET_FADE: {
                const std::int64_t start = in.i64();
                open().setFade(start, in.i64());
                return state(reply(Reply::STATE));
            }
            case Request::TRACK_INFO:
                return std::move(reply(Reply::TRACK_INFO_REPLY).trackInfo(open().trackInfo(in.i32())));
            case Request::CANCEL:
                break;
        }
        throw std::logic_error("No answer to request " + std::to_string(static_cast<int>(kind)));
    }

  private:
    api::AudioDecoder& open() {
        if (decoder_ == nullptr) {
            throw api::AudioDecodeException("No file is open");
        }
        return *decoder_;
    }

    Writer state(Writer out) { return std::move(out.i64(decoder_->positionMs()).u8(decoder_->trackEnded() ? 1 : 0)); }

    api::AudioDecoderFactory& factory_;
    std::unique_ptr<api::AudioDecoder> decoder_;
    std::vector<std::int16_t> samples_;
};

bool isRequest(std::uint8_t kind) {
    return kind >= static_cast<std::uint8_t>(Request::PROBE) && kind <= static_cast<std::uint8_t>(Request::CANCEL);
}

}  // namespace

int serveDecoders(int socket, api::AudioDecoderFactory& factory) {
    Service service(factory);
    if (!writeFully(socket, reply(Reply::READY).frame())) {
        return 0;
    }
    std::vector<std::uint8_t> payload;
    for (;;) {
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
        if (kind == Request::CANCEL) {
            continue;
        }
        Writer out = reply(Reply::FAILURE);
        try {
            messages::Reader in(payload);
            out = service.answer(kind, in);
        } catch (const std::invalid_argument& error) {
            out = failure(messages::Failure::INVALID_ARGUMENT, error.what());
        } catch (const std::bad_alloc&) {
            out = failure(messages::Failure::DECODE, "Out of memory");
        } catch (const std::exception& error) {
            out = failure(messages::Failure::DECODE, error.what());
        }
        const std::vector<std::uint8_t>& frame = out.frame();
        if (frame.size() - 4 > messages::MAX_REPLY_BYTES) {
            out = failure(messages::Failure::DECODE, "The file's description is too large");
        }
        if (!writeFully(socket, out.frame())) {
            return 0;
        }
    }
}

std::function<bool()> requestWaiting(int socket) {
    return [socket] {
        pollfd entry{socket, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    };
}

void confineHelper(int socket) {
    ::close_range(STDERR_FILENO + 1, ~0u, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!UNDER_ADDRESS_SANITIZER) {
        constexpr rlim_t ADDRESS_SPACE_BYTES = rlim_t{1} << 30;
        const rlimit space{ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES};
        ::setrlimit(RLIMIT_AS, &space);
    }
    ::signal(SIGPIPE, SIG_IGN);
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
