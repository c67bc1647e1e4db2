#include "core/preferences/PreferencesRepository.hpp"

#include <filesystem>
#include <stdexcept>

#include "core/preferences/DataStorePreferencesRepository.hpp"
#include "platform/files/PosixFileSystem.hpp"

namespace orv::core::preferences {

std::shared_ptr<PreferencesRepository> createPreferencesRepository(std::string_view path,
                                                                   std::function<void(const std::string&)> warn) {
    std::filesystem::path file(path);
    if (!file.filename().string().ends_with(".preferences_pb")) {
        throw std::invalid_argument("Preferences file name must end in .preferences_pb");
    }
    auto store = std::make_shared<platform::preferences::PreferenceStore>(
        std::make_shared<platform::files::PosixFileSystem>(), file, std::move(warn));
    return std::make_shared<DataStorePreferencesRepository>(std::move(store));
}

}  // namespace orv::core::preferences
