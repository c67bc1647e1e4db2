// The tar.xz path: the download streams through the xz and tar readers in parts of 1 MiB. The loop checks each
// file as it comes by; VGM files that checksums.json lists go to gzip jobs, stored GSF libraries to re-pack jobs,
// both on the background dispatcher and bounded by two semaphores of this unpack; everything else to place().
#include "core/archive/PackFormatException.hpp"
#include "core/archive/TarReader.hpp"
#include "core/archive/XzReader.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "platform/concurrent/CancellableSemaphore.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/TaskGroup.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf8.hpp"
#include "services/addons/AddOnGuard.hpp"
#include "services/addons/PackUnpacker.hpp"
#include "services/library/AddOnChecksums.hpp"
#include "services/library/AddOnFiles.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace orv::services::addons {
namespace {

namespace concurrent = platform::concurrent;
using core::addons::AddOnIndexEntry;
using core::addons::AddOnProblem;
using core::archive::StoredPsf;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t dictionaryLimit = 64 * 1024 * 1024;
constexpr std::string_view nsfPrefix = "nsf/";

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A path directly in nsf/: what follows "nsf/", else none.
std::optional<std::string_view> nsfName(std::string_view path) {
    if (!path.starts_with(nsfPrefix))
        return std::nullopt;
    const std::string_view rest = path.substr(nsfPrefix.size());
    if (rest.find('/') != std::string_view::npos)
        return std::nullopt;
    return rest;
}

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

std::uint32_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}

}  // namespace

std::optional<StoredPsf::Parts> PackUnpacker::splitStoredPsf(std::span<const std::uint8_t> bytes) {
    const std::int64_t reserved = StoredPsf::int32(bytes, 4);
    const std::int64_t programSize = StoredPsf::int32(bytes, 8);
    const std::int64_t start = 16 + reserved;
    const std::int64_t end = start + programSize;
    std::int64_t position = start + 2;
    std::int64_t total = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;  // data offset and length
    for (;;) {
        if (position + 5 > end)
            return std::nullopt;
        const std::uint8_t header = bytes[static_cast<std::size_t>(position)];
        if ((header & 0x06) != 0)
            return std::nullopt;
        const std::uint32_t length = littleEndian16(bytes, static_cast<std::size_t>(position + 1));
        const std::uint32_t inverse = littleEndian16(bytes, static_cast<std::size_t>(position + 3));
        if ((length ^ inverse) != 0xFFFF)
            return std::nullopt;
        blocks.emplace_back(position + 5, length);
        position += 5 + length;
        if (position > end)
            return std::nullopt;
        total += length;
        if (total > maxStoredProgramBytes)
            return std::nullopt;
        if ((header & 0x01) != 0)
            break;
    }
    if (position + 4 != end)
        return std::nullopt;
    StoredPsf::Parts parts;
    parts.program.reserve(static_cast<std::size_t>(total));
    for (const auto& [offset, length] : blocks)
        parts.program.insert(parts.program.end(), bytes.begin() + offset, bytes.begin() + offset + length);
    if (static_cast<std::int32_t>(bigEndian32(bytes, static_cast<std::size_t>(position))) !=
        StoredPsf::adler32(parts.program))
        return std::nullopt;
    parts.reserved.assign(bytes.begin() + 16, bytes.begin() + start);
    parts.tail.assign(bytes.begin() + end, bytes.end());
    parts.version = bytes[3];
    return parts;
}

std::size_t PackUnpacker::repackUnits(std::int64_t programBytes) {
    const std::int64_t units = programBytes / repackUnitBytes + (programBytes % repackUnitBytes != 0 ? 1 : 0);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(units, 1, static_cast<std::int64_t>(repackPermits)));
}

Bytes PackUnpacker::unpackTarXz(const AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop) {
    const std::string id = entry.id;
    std::int64_t offset = 0;
    auto source = [&]() -> Bytes {
        progress.show(0.15 + 0.85 * (static_cast<double>(offset) / static_cast<double>(entry.bytes)));
        concurrent::throwIfStopped(stop);
        Bytes part = guard(AddOnProblem::INTERRUPTED, [&] { return storage_.readDownload(id, offset, readPartBytes); });
        offset += static_cast<std::int64_t>(part.size());
        return part;
    };
    try {
        core::archive::XzReader xz(source, dictionaryLimit);
        core::archive::TarReader tar([&xz] { return xz.next(); });

        const auto first = tar.next();
        if (!first || first->path != library::AddOnFiles::descriptorFile)
            damaged(id + " does not begin with addon.json");
        if (first->size > maxDescriptorBytes)
            damaged(id + "'s addon.json cannot be read");
        Bytes descriptor = tar.read();
        checkDescriptor(id, descriptor);

        std::map<std::string, std::string> checksums;
        std::set<std::string> converted;
        {
            concurrent::CancellableSemaphore gzipSlots(gzipPermits);
            concurrent::CancellableSemaphore repackSlots(repackPermits);
            concurrent::TaskGroup jobs(background_, stop);
            const std::stop_token jobsStop = jobs.stopToken();

            auto loop = [&] {
                while (!jobsStop.stop_requested()) {
                    const auto file = tar.next();
                    if (!file)
                        break;
                    const std::string& path = file->path;
                    const std::string where = path + " in " + id;
                    const std::optional<std::string_view> name = nsfName(path);
                    const bool safe = library::AddOnFiles::isSafePath(path);
                    const bool library = name && core::model::ofLibraryName(path) && safe;
                    std::optional<std::string> conversion;
                    if (name && safe &&
                        platform::text::lowercase(
                            name->substr(name->size() - std::min<std::size_t>(4, name->size()))) ==
                            library::AddOnChecksums::vgmSuffix) {
                        std::string candidate = std::string(name->substr(0, name->size() - 4)) + ".vgz";
                        if (checksums.contains(candidate))
                            conversion = std::move(candidate);
                    }

                    if (path == library::AddOnFiles::descriptorFile) {
                        continue;
                    } else if (path == library::AddOnFiles::checksumsFile) {
                        if (file->size > maxChecksumsBytes)
                            damaged(id + "'s checksums.json cannot be read");
                        const Bytes text = tar.read();
                        auto parsed = library::AddOnChecksums::parse(platform::text::toValidUtf8(textOf(text)));
                        if (!parsed)
                            damaged(id + "'s checksums.json is not one");
                        checksums = std::move(*parsed);
                    } else if (conversion) {
                        if (file->size > maxConvertedBytes)
                            damaged(where + " cannot be read");
                        auto vgm = std::make_shared<Bytes>(tar.read());
                        if (!isMusicAsNamed(path, *vgm))
                            damaged(where + " is not the music its name says");
                        converted.insert(*conversion);
                        auto held = std::make_shared<concurrent::CancellableSemaphore::Held>(gzipSlots);
                        held->take(jobsStop);
                        jobs.spawn([this, id, target = std::string(nsfPrefix) + *conversion, vgm = std::move(vgm),
                                    held = std::move(held)](std::stop_token jobStop) mutable {
                            const auto permit = std::move(held);
                            const auto bytes = std::move(vgm);
                            concurrent::throwIfStopped(jobStop);
                            const Bytes gzipped = gzip_(*bytes);
                            concurrent::throwIfStopped(jobStop);
                            write(id, target, gzipped);
                        });
                    } else if (library) {
                        if (file->size > maxLibraryBytes)
                            damaged(where + " cannot be read");
                        Bytes bytes = tar.read();
                        if (!isMusicAsNamed(path, bytes))
                            damaged(where + " is not the music its name says");
                        if (StoredPsf::isStored(bytes)) {
                            auto parts = splitStoredPsf(bytes);
                            if (!parts)
                                damaged(where + " is not whole");
                            bytes = {};
                            auto held = std::make_shared<concurrent::CancellableSemaphore::Held>(repackSlots);
                            const std::size_t units = repackUnits(static_cast<std::int64_t>(parts->program.size()));
                            while (held->count() < units)
                                held->take(jobsStop);
                            jobs.spawn([this, id, path, pieces = std::make_shared<StoredPsf::Parts>(std::move(*parts)),
                                        held = std::move(held)](std::stop_token jobStop) mutable {
                                const auto permits = std::move(held);
                                const auto mine = std::move(pieces);
                                concurrent::throwIfStopped(jobStop);
                                const Bytes packed = StoredPsf::packed(*mine, gzip_);
                                concurrent::throwIfStopped(jobStop);
                                write(id, path, packed);
                            });
                        } else {
                            if (static_cast<std::int64_t>(bytes.size()) > maxCompressedLibraryBytes)
                                damaged(where + " cannot be read");
                            write(id, path, bytes);
                        }
                    } else {
                        place(id, path, [&](std::int32_t limit) -> std::optional<Bytes> {
                            if (file->size > limit)
                                return std::nullopt;
                            return tar.read();
                        });
                    }
                }
                if (jobsStop.stop_requested())
                    return;
                while (xz.next()) {
                }
            };

            try {
                loop();
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                jobs.cancel();
                std::exception_ptr jobFailure;
                try {
                    jobs.join();
                } catch (...) {
                    jobFailure = std::current_exception();
                }
                // A loop stopped by a failing job reports that job's failure.
                try {
                    std::rethrow_exception(failure);
                } catch (const concurrent::CancelledError&) {
                    if (jobFailure)
                        std::rethrow_exception(jobFailure);
                    throw;
                }
            }
            jobs.join();
        }

        if (!converted.empty()) {
            std::map<std::string, std::string> listed;
            for (const auto& [name, digest] : checksums) {
                if (converted.contains(name))
                    listed.emplace(name, digest);
            }
            const std::string text = library::AddOnChecksums::write(listed);
            write(id, library::AddOnFiles::checksumsFile,
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        }
        return descriptor;
    } catch (const core::archive::PackFormatException& failure) {
        damaged(id + " cannot be unpacked: " + failure.what());
    }
}

}  // namespace orv::services::addons
