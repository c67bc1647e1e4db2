/*
 * Checks how files offered for import are recognised and how a picked playlist becomes text.
 * Recognition looks at leading bytes alone, so the cases are short byte strings, next to a few
 * whole files from the music makers. Playlists come through PickedPlaylist, an in-memory file that
 * can also fail or be cancelled.
 */
#include "services/library/ImportFormats.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/VgmMaker.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orv::services::library {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ImportFormatsTest, ImportableExtensionsInOrder) {
    EXPECT_EQ(ImportFormats::importableExtensions(),
              (std::vector<std::string>{"nsf", "nsfe", "spc", "gbs", "vgm", "vgz", "hes", "gsf", "minigsf", "gsflib",
                                        "sgc", "kss", "zip", "m3u"}));
}

TEST(ImportFormatsTest, ExtensionByLeadingBytes) {
    struct Case {
        Bytes bytes;
        std::optional<std::string> extension;
    };
    // Near misses sit beside the hits: a signature cut one letter short, a wrong last byte, or a
    // gzip header whose method byte is 7 instead of 8. The KSS cases also pin a least size: 4
    // letters and 11 zeros make 15 bytes and are refused, while 16 are accepted.
    const std::vector<Case> cases = {
        {shared::music::makeNsf({}), ".nsf"},
        {bytesOf("NESM!rest of a header"), std::nullopt},
        {bytesOf("NSFE...."), ".nsfe"},
        {bytesOf("SNES-SPC700 Sound File Data v0.30"), ".spc"},
        {bytesOf("SNES-SPC700 Sound File Dat"), std::nullopt},
        {bytesOf("GBS\x01"), ".gbs"},
        {bytesOf("Vgm "), ".vgm"},
        {bytesOf("Vgm_"), std::nullopt},
        {shared::music::makeVgz({}), ".vgz"},
        {bytesOf("\x1F\x8B\x08 any gzip at all"), ".vgz"},
        {bytesOf("\x1F\x8B"), std::nullopt},
        {bytesOf("\x1F\x8B\x07 another method"), std::nullopt},
        {bytesOf("\x1F\x8C\x08"), std::nullopt},
        {bytesOf("HESM"), ".hes"},
        {bytesOf("PSF\x22"), ".gsf"},
        {bytesOf("PSF\x01...."), std::nullopt},
        {bytesOf("SGC\x1A"), ".sgc"},
        {bytesOf("KSCC" + std::string(11, '\0')), std::nullopt},
        {bytesOf("KSCC" + std::string(12, '\0')), ".kss"},
        {bytesOf("KSSX" + std::string(12, '\0')), ".kss"},
        {shared::music::makeKss({}), ".kss"},
        {bytesOf("NE"), std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportFormats::extensionOf(c.bytes), c.extension)
            << std::string(c.bytes.begin(), c.bytes.begin() + std::min<std::size_t>(c.bytes.size(), 8));
}

class PickedPlaylist final : public IncomingFile {
  public:
    enum class Fails { NO, IO, CANCEL };
    PickedPlaylist(Bytes bytes, Fails fails = Fails::NO) : bytes_(std::move(bytes)), fails_(fails) {}
    std::string name() const override { return "list.m3u"; }
    std::string place() const override { return "picked"; }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    // The chosen failure comes before the size check, so a failing file fails whatever the limit.
    // A file of exactly the limit is still returned whole.
    std::optional<Bytes> read(std::uint64_t limit) override {
        if (fails_ == Fails::IO)
            throw std::runtime_error("unreadable");
        if (fails_ == Fails::CANCEL)
            throw platform::concurrent::CancelledError{};
        if (bytes_.size() > limit)
            return std::nullopt;
        return bytes_;
    }

  private:
    Bytes bytes_;
    Fails fails_;
};

TEST(ImportFormatsTest, ReadsPickedPlaylistsUpToTheLimit) {
    // 262144 bytes is the largest playlist taken. One byte more gives no text at all, not a
    // shortened one.
    PickedPlaylist whole(Bytes(262144, 'a'));
    EXPECT_EQ(ImportFormats::readPlaylist(whole), std::string(262144, 'a'));
    PickedPlaylist tooLong(Bytes(262145, 'a'));
    EXPECT_EQ(ImportFormats::readPlaylist(tooLong), std::nullopt);
    // The byte E9 followed by a dot is not valid UTF-8, so it becomes the replacement character,
    // which is the three bytes EF BF BD. The rest of the line survives.
    PickedPlaylist latin1(bytesOf("Caf\xE9.nsf::NSF,1"));
    EXPECT_EQ(ImportFormats::readPlaylist(latin1), "Caf\xEF\xBF\xBD.nsf::NSF,1");
    PickedPlaylist broken({}, PickedPlaylist::Fails::IO);
    EXPECT_EQ(ImportFormats::readPlaylist(broken), std::nullopt);
    // An unreadable file just gives no playlist, but cancellation must get through so that the
    // surrounding work stops.
    PickedPlaylist cancelled({}, PickedPlaylist::Fails::CANCEL);
    EXPECT_THROW(ImportFormats::readPlaylist(cancelled), platform::concurrent::CancelledError);
}

}  // namespace
}  // namespace orv::services::library
