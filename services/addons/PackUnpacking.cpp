// The checks every pack file passes, the zip path, and the frame around both kinds of pack (clear the folder,
// tell the kinds apart, write addon.json last, clean up after a refusal).
#include "core/archive/XzReader.hpp"
#include "core/archive/ZipArchive.hpp"
#include "core/catalog/CatalogManifest.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "core/model/SoundtrackSignatures.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf8.hpp"
#include "services/addons/AddOnDescriptor.hpp"
#include "services/addons/AddOnGuard.hpp"
#include "services/addons/PackUnpacker.hpp"
#include "services/library/AddOnFiles.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace orv::services::addons {
namespace {

using core::addons::AddOnException;
using core::addons::AddOnIndexEntry;
using core::addons::AddOnProblem;
using core::model::SoundtrackFormat;

// The view borrows the bytes without copying, so they must outlive it.
std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only the text is lowercased, so `suffix` must be given in lower case.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           platform::text::lowercase(text.substr(text.size() - suffix.size())) == suffix;
}

// The download as random-access bytes for the zip reader; every read goes to the storage.
class DownloadSource final : public core::archive::ZipSource {
  public:
    // The size comes from the index entry; verification has already matched it against the stored
    // download.
    DownloadSource(library::AddOnStorage& storage, std::string id, std::int64_t size)
        : storage_(storage), id_(std::move(id)), size_(size) {}
    std::int64_t size() override { return size_; }
    std::vector<std::uint8_t> read(std::int64_t offset, std::int32_t count) override {
        return storage_.readDownload(id_, offset, count);
    }

  private:
    library::AddOnStorage& storage_;
    std::string id_;
    std::int64_t size_;
};

}  // namespace

PackUnpacker::PackUnpacker(library::AddOnStorage& storage, core::archive::GzipFunction gzip,
                           platform::concurrent::DispatcherPtr background)
    : storage_(storage), gzip_(std::move(gzip)), background_(std::move(background)) {}

void PackUnpacker::unpack(const AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop) {
    const std::string& id = entry.id;
    // Removing the old folder first also removes its addon.json, so a pack being replaced does not
    // count as installed while its files are rewritten.
    guard(AddOnProblem::NO_SPACE, [&] { storage_.deletePack(id); });
    try {
        const std::vector<std::uint8_t> head =
            guard(AddOnProblem::INTERRUPTED, [&] { return storage_.readDownload(id, 0, 16); });
        const auto& magic = core::archive::XzReader::MAGIC;
        // The kind is told by content, not by name. A head shorter than the magic is taken for a
        // zip, and the zip reader then decides whether to refuse it.
        const bool xz = head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
        const std::vector<std::uint8_t> descriptor =
            xz ? unpackTarXz(entry, progress, stop) : unpackZip(entry, progress, stop);
        // Written after all other files, since its presence is what marks the folder as complete.
        write(id, library::AddOnFiles::descriptorFile, descriptor);
        progress.show(1.0);
    } catch (const AddOnException& failure) {
        // Only a damaged download is useless for a retry. After NO_SPACE or NEEDS_UPDATE it stays,
        // so a later install need not fetch it again. A stop is not caught here; the folder it
        // leaves has no addon.json and is removed by the start-up load.
        if (failure.problem() == AddOnProblem::DAMAGED)
            storage_.deleteDownload(id);
        storage_.deletePack(id);
        throw;
    }
}

std::vector<std::uint8_t> PackUnpacker::unpackZip(const AddOnIndexEntry& entry, InstallProgress& progress,
                                                  std::stop_token stop) {
    const std::string& id = entry.id;
    const auto archive = core::archive::ZipArchive::open(std::make_shared<DownloadSource>(storage_, id, entry.bytes));
    if (!archive)
        damaged(id + " is not a zip archive");

    // Path to entry in the order of first appearance; a later entry of the same path replaces the earlier one.
    std::vector<std::string> order;
    std::map<std::string, const core::archive::ZipArchive::Entry*> byPath;
    for (const auto& zipEntry : archive->entries()) {
        if (!zipEntry.path)
            damaged(id + " has a file whose name cannot be read");
        // Replacing an entry keeps its first position: the paths a, b, a give the order a, b, with
        // a read from its second entry.
        const auto [place, added] = byPath.insert_or_assign(*zipEntry.path, &zipEntry);
        if (added)
            order.push_back(place->first);
    }
    const auto descriptorEntry = byPath.find(std::string(library::AddOnFiles::descriptorFile));
    if (descriptorEntry == byPath.end())
        damaged(id + " has no addon.json");
    auto descriptor = archive->read(*descriptorEntry->second, maxDescriptorBytes);
    if (!descriptor)
        damaged(id + "'s addon.json cannot be read");
    // Checked before any file is placed, so a pack with the wrong id or too new a format is
    // refused without writing anything.
    checkDescriptor(id, *descriptor);

    const double count = static_cast<double>(order.size());
    double done = 0;
    for (const std::string& path : order) {
        platform::concurrent::throwIfStopped(stop);
        if (path != library::AddOnFiles::descriptorFile) {
            const auto* zipEntry = byPath.at(path);
            // Reading is left to place, which picks the size limit for the kind of file. Paths it
            // ignores are never unpacked.
            place(id, path, [&](std::int32_t limit) { return archive->read(*zipEntry, limit); });
        }
        ++done;
        // The first 0.15 belongs to verification. With four paths, the first one done gives 0.15 +
        // 0.85 / 4 = 0.3625. addon.json counts as a path too, so count is at least 1 here.
        progress.show(0.15 + 0.85 * done / count);
    }
    // Handed back unwritten, because unpack must write it after everything else.
    return std::move(*descriptor);
}

void PackUnpacker::checkDescriptor(std::string_view id, std::span<const std::uint8_t> bytes) {
    const auto descriptor = AddOnDescriptor::parse(platform::text::toValidUtf8(textOf(bytes)));
    if (!descriptor)
        damaged(std::string(id) + "'s addon.json is not one");
    // The id must match exactly, or one pack's files would end up in the folder and under the
    // state of another.
    if (descriptor->id != id)
        damaged("The pack says it is " + descriptor->id + ", not " + std::string(id));
    // Older formats pass. A newer one is not damage, so it gets its own problem and the download
    // is kept.
    if (descriptor->format > AddOnDescriptor::supportedFormat)
        throw AddOnException(AddOnProblem::NEEDS_UPDATE,
                             std::string(id) + " is in pack format " + std::to_string(descriptor->format));
}

void PackUnpacker::place(std::string_view id, std::string_view path, const Reader& read) {
    const std::string where = std::string(path) + " in " + std::string(id);
    // Tested before the path is sorted into a kind, so an unsafe path refuses the whole pack even
    // if its file would have been ignored.
    if (!library::AddOnFiles::isSafePath(path))
        damaged(std::string(id) + " has a file outside its folder: " + std::string(path));
    const std::size_t slash = path.find('/');
    // For "x/y/z.png" the folder is "x" and the rest "y/z.png", which is not flat. Such nested
    // files match no branch below and are skipped without an error.
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const bool flat = rest.find('/') == std::string_view::npos;

    if (path == library::AddOnFiles::manifestFile) {
        const auto bytes = read(maxManifestBytes);
        if (!bytes)
            damaged(std::string(id) + "'s manifest cannot be read");
        try {
            // Parsed only to see whether it is accepted; the result is dropped and the original
            // bytes are written.
            core::catalog::CatalogManifest::parse(platform::text::toValidUtf8(textOf(*bytes)));
        } catch (const std::invalid_argument& refused) {
            damaged(std::string(id) + "'s manifest is not one: " + refused.what());
        }
        write(id, path, *bytes);
    } else if (folder == library::AddOnFiles::nsfFolder && flat) {
        const auto bytes = read(maxFileBytes);
        if (!bytes)
            damaged(where + " cannot be read");
        // The content is compared with the extension before writing, so a mislabelled file refuses
        // the pack instead of reaching the folder.
        if (!isMusicAsNamed(rest, *bytes))
            damaged(where + " is not the music its name says");
        write(id, path, *bytes);
    } else if (folder == library::AddOnFiles::artworkFolder && flat) {
        const bool picture =
            std::any_of(library::AddOnFiles::pictureExtensions.begin(), library::AddOnFiles::pictureExtensions.end(),
                        [&](std::string_view extension) { return endsWithIgnoringCase(rest, extension); });
        // The name is judged before the bytes are read, so a file with another extension is
        // refused without unpacking it. Picture content itself is not examined.
        if (!picture)
            damaged(where + " is not a picture");
        const auto bytes = read(maxFileBytes);
        if (!bytes)
            damaged(where + " cannot be read");
        write(id, path, *bytes);
    }
}

void PackUnpacker::write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes) {
    guard(AddOnProblem::NO_SPACE, [&] { storage_.write(id, path, bytes); });
}

bool PackUnpacker::isMusicAsNamed(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::optional<SoundtrackFormat> format = core::model::ofFileName(name);
    // Names that are not tracks may still be the libraries that tracks depend on, so those are
    // tried second. A name that fits neither is refused.
    if (!format)
        format = core::model::ofLibraryName(name);
    if (!format)
        return false;
    const auto packed = core::model::compressedExtension(*format);
    // A format may have a second extension for its compressed form, whose files begin with
    // different bytes; this flag selects which beginning is expected.
    const bool compressed = packed && endsWithIgnoringCase(name, "." + std::string(*packed));
    return core::model::hasSignatureOf(*format, compressed, bytes);
}

}  // namespace orv::services::addons
