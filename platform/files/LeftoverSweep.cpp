#include "platform/files/LeftoverSweep.hpp"

#include "platform/files/FileSystem.hpp"

namespace orv::platform::files {

LeftoverSweep::LeftoverSweep(std::shared_ptr<FileSystem> fileSystem, std::filesystem::path folder,
                             std::string_view tempSuffix)
    : fileSystem_(std::move(fileSystem)), folder_(std::move(folder)), tempSuffix_(tempSuffix) {}

void LeftoverSweep::sweep() {
    std::call_once(once_, [this] { fileSystem_->removeLeftovers(folder_, tempSuffix_); });
}

std::optional<std::vector<ListedEntry>> LeftoverSweep::listed() {
    std::optional<std::vector<ListedEntry>> entries;
    bool swept = false;
    std::call_once(once_, [&] {
        swept = true;
        entries = fileSystem_->listWithMetadata(folder_);
        if (entries)
            entries = fileSystem_->removeLeftoversAmong(folder_, std::move(*entries), tempSuffix_);
    });
    if (!swept)
        entries = fileSystem_->listWithMetadata(folder_);
    return entries;
}

}  // namespace orv::platform::files
