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

// One unpack of a tar.xz pack: the readers over the download, what checksums.json lists, and the VGM files whose
// gzipped copies were written (their lines of checksums.json are written at the end). Not movable: the readers'
// sources point into it.
class PackUnpacker::TarXzRun {
  public:
    TarXzRun(PackUnpacker& unpacker, const AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop)
        : unpacker_(unpacker),
          entry_(entry),
          progress_(progress),
          stop_(std::move(stop)),
          xz_([this] { return readNextPart(); }, dictionaryLimit),
          tar_([this] { return xz_.next(); }) {}
    TarXzRun(const TarXzRun&) = delete;
    TarXzRun& operator=(const TarXzRun&) = delete;

    // Places every file but addon.json and returns that, already checked.
    Bytes run() {
        Bytes descriptor = readDescriptor();
        placeFilesBesideJobs();
        writeConvertedChecksums();
        return descriptor;
    }

  private:
    // The conversions and re-packs running beside the reading loop, and the permits that bound them.
    struct Jobs {
        Jobs(const concurrent::DispatcherPtr& background, std::stop_token parent)
            : group(background, std::move(parent)), stop(group.stopToken()) {}
        concurrent::CancellableSemaphore gzipSlots{gzipPermits};
        concurrent::CancellableSemaphore repackSlots{repackPermits};
        concurrent::TaskGroup group;
        const std::stop_token stop;
    };

    // The next part of the download, after showing how far the reading is.
    Bytes readNextPart() {
        progress_.show(0.15 + 0.85 * (static_cast<double>(offset_) / static_cast<double>(entry_.bytes)));
        concurrent::throwIfStopped(stop_);
        Bytes part = guard(AddOnProblem::INTERRUPTED,
                           [&] { return unpacker_.storage_.readDownload(entry_.id, offset_, readPartBytes); });
        offset_ += static_cast<std::int64_t>(part.size());
        return part;
    }

    Bytes readDescriptor() {
        const auto first = tar_.next();
        if (!first || first->path != library::AddOnFiles::descriptorFile)
            damaged(entry_.id + " does not begin with addon.json");
        if (first->size > maxDescriptorBytes)
            damaged(entry_.id + "'s addon.json cannot be read");
        Bytes descriptor = tar_.read();
        checkDescriptor(entry_.id, descriptor);
        return descriptor;
    }

    // Runs the reading loop with its jobs and waits for them. When the loop fails, the jobs are cancelled and
    // joined; a loop stopped by a failing job reports that job's failure.
    void placeFilesBesideJobs() {
        Jobs jobs(unpacker_.background_, stop_);
        try {
            placeFiles(jobs);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            jobs.group.cancel();
            std::exception_ptr jobFailure;
            try {
                jobs.group.join();
            } catch (...) {
                jobFailure = std::current_exception();
            }
            try {
                std::rethrow_exception(failure);
            } catch (const concurrent::CancelledError&) {
                if (jobFailure)
                    std::rethrow_exception(jobFailure);
                throw;
            }
        }
        jobs.group.join();
    }

    // Takes the files one by one until the archive ends or a job fails, then reads the xz stream to its end so
    // that its checks run.
    void placeFiles(Jobs& jobs) {
        while (!jobs.stop.stop_requested()) {
            const auto file = tar_.next();
            if (!file)
                break;
            placeFile(*file, jobs);
        }
        if (jobs.stop.stop_requested())
            return;
        while (xz_.next()) {
        }
    }

    void placeFile(const core::archive::TarReader::Entry& file, Jobs& jobs) {
        const std::string& path = file.path;
        if (path == library::AddOnFiles::descriptorFile)
            return;
        if (path == library::AddOnFiles::checksumsFile)
            readChecksums(file);
        else if (std::optional<std::string> convertedName = convertedNameOf(path))
            convertVgm(file, std::move(*convertedName), jobs);
        else if (isLibrary(path))
            placeLibrary(file, jobs);
        else
            unpacker_.place(entry_.id, path, [&](std::int32_t limit) -> std::optional<Bytes> {
                if (file.size > limit)
                    return std::nullopt;
                return tar_.read();
            });
    }

    void readChecksums(const core::archive::TarReader::Entry& file) {
        if (file.size > maxChecksumsBytes)
            damaged(entry_.id + "'s checksums.json cannot be read");
        const Bytes text = tar_.read();
        auto parsed = library::AddOnChecksums::parse(platform::text::toValidUtf8(textOf(text)));
        if (!parsed)
            damaged(entry_.id + "'s checksums.json is not one");
        checksums_ = std::move(*parsed);
    }

    // For a VGM file directly in nsf/ whose gzipped name ("x.vgm" -> "x.vgz") checksums.json lists: that name.
    std::optional<std::string> convertedNameOf(std::string_view path) const {
        const std::optional<std::string_view> name = nsfName(path);
        if (!name || !library::AddOnFiles::isSafePath(path))
            return std::nullopt;
        if (platform::text::lowercase(name->substr(name->size() - std::min<std::size_t>(4, name->size()))) !=
            library::AddOnChecksums::vgmSuffix)
            return std::nullopt;
        std::string candidate = std::string(name->substr(0, name->size() - 4)) + ".vgz";
        if (!checksums_.contains(candidate))
            return std::nullopt;
        return candidate;
    }

    // A GSF library directly in nsf/.
    static bool isLibrary(std::string_view path) {
        return nsfName(path) && core::model::ofLibraryName(path) && library::AddOnFiles::isSafePath(path);
    }

    // Checks the VGM file and hands it to a gzip job that writes it under its converted name.
    void convertVgm(const core::archive::TarReader::Entry& file, std::string convertedName, Jobs& jobs) {
        const std::string where = file.path + " in " + entry_.id;
        if (file.size > maxConvertedBytes)
            damaged(where + " cannot be read");
        auto vgm = std::make_shared<Bytes>(tar_.read());
        if (!isMusicAsNamed(file.path, *vgm))
            damaged(where + " is not the music its name says");
        converted_.insert(convertedName);
        auto held = std::make_shared<concurrent::CancellableSemaphore::Held>(jobs.gzipSlots);
        held->take(jobs.stop);
        jobs.group.spawn([&unpacker = unpacker_, id = entry_.id, target = std::string(nsfPrefix) + convertedName,
                          vgm = std::move(vgm), held = std::move(held)](std::stop_token jobStop) mutable {
            const auto permit = std::move(held);
            const auto bytes = std::move(vgm);
            concurrent::throwIfStopped(jobStop);
            const Bytes gzipped = unpacker.gzip_(*bytes);
            concurrent::throwIfStopped(jobStop);
            unpacker.write(id, target, gzipped);
        });
    }

    // Checks the library; a stored one goes to a re-pack job, a compressed one is written as it is.
    void placeLibrary(const core::archive::TarReader::Entry& file, Jobs& jobs) {
        const std::string where = file.path + " in " + entry_.id;
        if (file.size > maxLibraryBytes)
            damaged(where + " cannot be read");
        Bytes bytes = tar_.read();
        if (!isMusicAsNamed(file.path, bytes))
            damaged(where + " is not the music its name says");
        if (!StoredPsf::isStored(bytes)) {
            if (static_cast<std::int64_t>(bytes.size()) > maxCompressedLibraryBytes)
                damaged(where + " cannot be read");
            unpacker_.write(entry_.id, file.path, bytes);
            return;
        }
        auto parts = splitStoredPsf(bytes);
        if (!parts)
            damaged(where + " is not whole");
        bytes = {};
        repackLibrary(file.path, std::move(*parts), jobs);
    }

    // Takes the re-pack budget the program needs, then hands the pieces to a job that packs and writes them.
    void repackLibrary(const std::string& path, StoredPsf::Parts parts, Jobs& jobs) {
        auto held = std::make_shared<concurrent::CancellableSemaphore::Held>(jobs.repackSlots);
        const std::size_t units = repackUnits(static_cast<std::int64_t>(parts.program.size()));
        while (held->count() < units)
            held->take(jobs.stop);
        jobs.group.spawn([&unpacker = unpacker_, id = entry_.id, path,
                          pieces = std::make_shared<StoredPsf::Parts>(std::move(parts)),
                          held = std::move(held)](std::stop_token jobStop) mutable {
            const auto permits = std::move(held);
            const auto mine = std::move(pieces);
            concurrent::throwIfStopped(jobStop);
            const Bytes packed = StoredPsf::packed(*mine, unpacker.gzip_);
            concurrent::throwIfStopped(jobStop);
            unpacker.write(id, path, packed);
        });
    }

    // The converted files' lines of checksums.json, which replace the pack's own.
    void writeConvertedChecksums() {
        if (converted_.empty())
            return;
        std::map<std::string, std::string> listed;
        for (const auto& [name, digest] : checksums_) {
            if (converted_.contains(name))
                listed.emplace(name, digest);
        }
        const std::string text = library::AddOnChecksums::write(listed);
        unpacker_.write(entry_.id, library::AddOnFiles::checksumsFile,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    PackUnpacker& unpacker_;
    const AddOnIndexEntry& entry_;
    InstallProgress& progress_;
    const std::stop_token stop_;
    std::int64_t offset_ = 0;  // bytes of the download read so far
    core::archive::XzReader xz_;
    core::archive::TarReader tar_;
    std::map<std::string, std::string> checksums_;  // what checksums.json lists, name to digest
    std::set<std::string> converted_;               // names of the VGM files written gzipped
};

Bytes PackUnpacker::unpackTarXz(const AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop) {
    try {
        return TarXzRun(*this, entry, progress, std::move(stop)).run();
    } catch (const core::archive::PackFormatException& failure) {
        damaged(entry.id + " cannot be unpacked: " + failure.what());
    }
}

}  // namespace orv::services::addons
