#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/isolated/ChunkRing.hpp"

namespace orv::playback::isolated {

// What a helper does once, before it answers its first request: `openedFile` is that request's file when it opens
// one (a helper that plays a file is given that file only), none for a probe or anything else. What it throws
// (the helper must not go on) leaves serveDecoders.
using BeforeFirstRequest = std::function<void(std::optional<std::span<const std::uint8_t>> openedFile)>;

// The helper's side: answers the program's requests read from `socket` with the decoders of `factory`, one open
// decoder at a time, until the socket closes; chunks rendered ahead go to `ring`. Returns the helper's exit status: 0
// when the program closed the socket, 2 when it sent something that is no request. `twinFactory` (usually `factory`, or
// null for none) opens the twins that chunks rendered ahead need; without it nothing is rendered ahead.
int serveDecoders(int socket, ChunkRing& ring, api::AudioDecoderFactory& factory, api::AudioDecoderFactory* twinFactory,
                  const BeforeFirstRequest& beforeFirstRequest);

// The seek stop of the helper's decoders: on the request loop's thread, true while a request is waiting on
// `socket` (the program sends CANCEL when a newer command waits for the decoder); on a twin's thread, true once
// that twin is being discarded (a twin's decoder may become the loop's, so one factory serves both).
std::function<bool()> requestWaiting(int socket);

// The ring the program handed the helper at its start (ChunkRing::RING_DESCRIPTOR); null when there is none.
// Called before confineHelper, which closes that descriptor.
std::unique_ptr<ChunkRing> adoptChunkRing();

// What the helper does first (after adoptChunkRing): closes every descriptor but standard input, output and error
// and `socket`, allows no core file and (outside sanitizer builds) at most 1 GiB of address space, ignores SIGPIPE,
// and starts a watcher that ends the process at once when the program's end of `socket` closes, even while a decoder is
// busy. Throws std::system_error (a sentence) when any of it fails: the helper must then not go on.
void confineHelper(int socket);

}  // namespace orv::playback::isolated
