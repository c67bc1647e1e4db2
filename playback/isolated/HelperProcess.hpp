#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/isolated/ChunkRing.hpp"
#include "playback/isolated/DecoderMessages.hpp"

namespace orv::playback::isolated {

// How long one request may take before the helper counts as stuck.
struct Wait {
    // What happens when a newer command is waiting (the decoder thread's rule for long calls).
    enum class OnNewerCommand {
        KEEP_WAITING,  // the call runs to its bound
        CANCEL,        // the helper is told to stop early (a seek); it then has `afterNewerCommand`
        CUT,           // the call has at most `afterNewerCommand` more
    };
    std::chrono::milliseconds bound;
    OnNewerCommand onNewerCommand = OnNewerCommand::KEEP_WAITING;
    std::chrono::milliseconds afterNewerCommand{0};
    // How long the reply is looked for without sleeping before waiting for it (for a reply that is known to be
    // on its way: waking up takes longer than it does to come).
    std::chrono::microseconds spin{0};
};

// One running decoder helper: a child process with one end of a socket pair as its descriptor SOCKET_DESCRIPTOR and
// the shared ring of chunks rendered ahead (ChunkRing) as its descriptor ChunkRing::RING_DESCRIPTOR. Its standard
// input and output are /dev/null, so that what a decoder's library prints never reaches the socket; its standard
// error is ours.
// Nothing it sends is trusted: a reply longer than messages::MAX_REPLY_BYTES, a helper that closes the socket,
// dies, or does not answer in time is killed and reaped, and every later request fails with the same sentence
// "The player for this file stopped working (<reason>)" (PLAYER_NO_ANSWER when it did not answer in time, else
// PLAYER_STOPPED).
// Thread affinity: one thread at a time.
class HelperProcess {
  public:
    struct Reply {
        std::uint8_t kind = 0;
        std::vector<std::uint8_t> payload;
    };

    // What a helper is started for: playing one file (no argument), probing file after file of every kind but GSF
    // (PROBES_ARGUMENT), or probing GSF songs (GSF_PROBES_ARGUMENT: it loads the GSF player's library before it
    // says it is ready, which takes a few hundred milliseconds that the other probe helpers are spared).
    enum class Role { PLAYS, PROBES, GSF_PROBES };
    // The helper's descriptor of its end of the socket.
    static constexpr int SOCKET_DESCRIPTOR = 4;
    static constexpr const char* PROBES_ARGUMENT = "--probes";
    static constexpr const char* GSF_PROBES_ARGUMENT = "--probes-gsf";

    // Starts `program` with the argument of `role`, a minimal environment and no descriptor of ours but the socket,
    // and waits up to `startup` for it to say it is ready (its start counts against no request's bound).
    // `newerCommandWaiting` (may be empty) is asked while a reply is awaited.
    // Throws AudioDecodeException "The player for this file could not be started (<reason>)" (PLAYER_NOT_STARTED),
    // or our sentence when it fails while starting.
    HelperProcess(const std::filesystem::path& program, std::chrono::milliseconds startup,
                  std::function<bool()> newerCommandWaiting = {}, Role role = Role::PLAYS);
    // Closes the socket, kills the helper and reaps it.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends the frames and waits for the reply to the last, skipping the WAKE frames that come before it. Throws
    // AudioDecodeException when the helper fails (see above).
    Reply exchange(const std::vector<std::uint8_t>& frames, const Wait& wait);
    // exchange() expecting a reply of kind `expected` (see expect()).
    Reply request(const std::vector<std::uint8_t>& frames, const Wait& wait, messages::Reply expected);
    // A reply of kind `expected` as it is; a FAILURE reply is thrown as the decoder threw it (AudioDecodeException
    // with its kind, or std::invalid_argument, the helper staying alive); another kind is malformed.
    Reply expect(Reply reply, messages::Reply expected);
    // Sends frames that have no reply. A helper found gone here fails the call that reads past what it sent.
    void post(const std::vector<std::uint8_t>& frames, const Wait& wait);
    // Waits for the next frame the helper sends, whatever its kind, into `into` (whose storage is reused).
    void next(Reply& into, const Wait& wait);
    // Reads a reply's payload with `read` (which takes a messages::Reader&) and checks that all of it was read;
    // a payload that does not read so is a malformed reply.
    template <typename Read>
    auto readReply(const Reply& reply, Read&& read) {
        return readPayload(reply.payload, std::forward<Read>(read));
    }
    template <typename Read>
    auto readPayload(std::span<const std::uint8_t> payload, Read&& read) {
        try {
            messages::Reader reader(payload);
            auto value = read(reader);
            reader.end();
            return value;
        } catch (const messages::MalformedMessage&) {
            refuse("a malformed reply");
        }
    }
    // Kills the helper for a reply the caller finds malformed and throws AudioDecodeException.
    [[noreturn]] void refuse(const std::string& reason);

    // False once the helper has failed.
    bool alive() const { return !failure_.has_value(); }
    // The helper's process id (for diagnostics and tests).
    pid_t pid() const { return pid_; }
    // What it was started for.
    Role role() const { return role_; }
    // The ring the helper writes its chunks rendered ahead to (still readable after the helper failed: what it
    // published before counts).
    ChunkRing& ring() { return *ring_; }

  private:
    using Clock = std::chrono::steady_clock;

    // Waits until the socket is ready for `events` or the deadline passes, following the newer-command rule.
    void awaitReady(short events, Clock::time_point& deadline, const Wait& wait, bool& noticed);
    // False when the helper is gone and `dieWhenGone` is false.
    bool sendAll(const std::vector<std::uint8_t>& frame, Clock::time_point& deadline, const Wait& wait, bool& noticed,
                 bool dieWhenGone = true);
    Reply receive(Clock::time_point& deadline, const Wait& wait, bool& noticed);
    void receive(Reply& into, Clock::time_point& deadline, const Wait& wait, bool& noticed);
    void receiveExactly(std::uint8_t* into, std::size_t count, Clock::time_point& deadline, const Wait& wait,
                        bool& noticed);
    // The reason a helper that closed its socket gives: its exit status or signal.
    std::string reasonOfEnd();
    [[noreturn]] void die(const std::string& reason, api::FailureKind kind = api::FailureKind::PLAYER_STOPPED);
    void killAndReap();
    // Debug builds: stops the program unless the helper is alive with its socket open, or failed with the socket
    // closed and the process reaped. Called where a request begins.
    void checkInvariants() const;

    std::unique_ptr<ChunkRing> ring_;
    int socket_ = -1;
    pid_t pid_ = -1;
    Role role_;
    bool reaped_ = false;
    std::function<bool()> newerCommandWaiting_;
    std::optional<api::AudioDecodeException> failure_;
    std::vector<std::uint8_t> inbox_;  // read from the socket, not yet taken: inbox_[inboxBegin_, inboxEnd_)
    std::size_t inboxBegin_ = 0;
    std::size_t inboxEnd_ = 0;
};

// The decoder helper installed beside the running program ("orveltide-decoder" in the program's folder).
std::filesystem::path helperBesideProgram();

}  // namespace orv::playback::isolated
