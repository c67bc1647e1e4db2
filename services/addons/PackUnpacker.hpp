#pragma once

#include "core/addons/AddOnIndex.hpp"
#include "core/archive/StoredPsf.hpp"
#include "core/archive/ZlibGlue.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "services/addons/AddOnStates.hpp"
#include "services/library/AddOnStorage.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace orv::services::addons {

// Turns a verified download into its pack folder: a zip pack read in place through the download, or a tar.xz pack
// streamed through the xz and tar readers with its VGM files gzipped and its stored GSF libraries re-packed on the
// background dispatcher. Every file is checked before it is written, and "addon.json" is written last, so a folder
// without it is an unfinished pack. Refusals are AddOnException (DAMAGED, NEEDS_UPDATE, NO_SPACE, INTERRUPTED)
// with a sentence for the log; a stop ends the work with CancelledError.
// Blocking: runs on the install job's IO thread, one unpack at a time (the installer's lock).
class PackUnpacker {
  public:
    // Gives all bytes of the file in hand, or none when it is larger than the limit or cannot be read whole.
    using Reader = std::function<std::optional<std::vector<std::uint8_t>>(std::int32_t limit)>;

    // Per-file limits, in bytes.
    static constexpr std::int32_t maxDescriptorBytes = 65'536;
    static constexpr std::int32_t maxManifestBytes = 64 * 1024 * 1024;
    static constexpr std::int32_t maxFileBytes = 8 * 1024 * 1024;
    static constexpr std::int64_t maxChecksumsBytes = 64 * 1024 * 1024;
    static constexpr std::int64_t maxConvertedBytes = 64 * 1024 * 1024;
    static constexpr std::int64_t maxLibraryBytes = 32 * 1024 * 1024 + 1024 * 1024 + 4096;
    static constexpr std::int64_t maxCompressedLibraryBytes = 32 * 1024 * 1024;
    // The largest program a stored library may unpack to.
    static constexpr std::int64_t maxStoredProgramBytes = 32 * 1024 * 1024 + 4096;
    // Conversions running at once, and the re-packs' budget of program memory in units of 8 MiB.
    static constexpr std::size_t gzipPermits = 4;
    static constexpr std::size_t repackPermits = 6;
    static constexpr std::int64_t repackUnitBytes = 8 * 1024 * 1024;
    // The share of the download read per step of the tar.xz path.
    static constexpr std::int32_t readPartBytes = 1024 * 1024;

    PackUnpacker(library::AddOnStorage& storage, core::archive::GzipFunction gzip,
                 platform::concurrent::DispatcherPtr background);

    // Clears the pack folder, unpacks the download (a tar.xz pack when it begins with the xz magic, else a zip)
    // and writes "addon.json" last, reporting 0.15 to 1. After an AddOnException the folder is removed, for
    // DAMAGED the download too; other failures leave both as they are.
    void unpack(const core::addons::AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop);
    // Each places every file of the pack but "addon.json" and returns the bytes of that, already checked.
    std::vector<std::uint8_t> unpackZip(const core::addons::AddOnIndexEntry& entry, InstallProgress& progress,
                                        std::stop_token stop);
    std::vector<std::uint8_t> unpackTarXz(const core::addons::AddOnIndexEntry& entry, InstallProgress& progress,
                                          std::stop_token stop);

    // Accepts an addon.json that names pack `id` in a pack format this app reads; throws otherwise.
    static void checkDescriptor(std::string_view id, std::span<const std::uint8_t> bytes);
    // Copies one file of the pack when its path is one a pack may hold, after its checks; ignores other paths.
    void place(std::string_view id, std::string_view path, const Reader& read);
    // Writes one file of the pack folder; a storage failure is NO_SPACE.
    void write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes);
    // Whether the bytes begin as the music format that the name's extension names.
    static bool isMusicAsNamed(std::string_view name, std::span<const std::uint8_t> bytes);
    // The pieces of a library that StoredPsf::isStored accepted, when its zlib program is stored blocks only, with
    // nothing after the last block but a correct Adler-32, and unpacks to at most maxStoredProgramBytes.
    static std::optional<core::archive::StoredPsf::Parts> splitStoredPsf(std::span<const std::uint8_t> bytes);
    // Units of repackUnitBytes a program of that size holds while it is re-packed: 1 to 6.
    static std::size_t repackUnits(std::int64_t programBytes);

  private:
    class TarXzRun;

    library::AddOnStorage& storage_;
    core::archive::GzipFunction gzip_;
    platform::concurrent::DispatcherPtr background_;
};

}  // namespace orv::services::addons
