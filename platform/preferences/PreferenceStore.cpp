// States: unread (loaded_ false; the snapshot holds an empty map), read (loaded_ true; the snapshot is the file).
// data() and edit() read the file once under the mutex. A damaged file is renamed aside and counts as read and
// empty, so settings keep working. A file that could not be read stays unread: the next edit tries again and
// fails rather than overwrite settings it could not see. An edit writes the new map before publishing it.
#include "platform/preferences/PreferenceStore.hpp"

#include "platform/files/IoError.hpp"
#include "platform/preferences/PreferenceCodec.hpp"

namespace orv::platform::preferences {

PreferenceStore::PreferenceStore(std::shared_ptr<files::FileSystem> fileSystem, std::filesystem::path file, Warn warn)
    : fileSystem_(std::move(fileSystem)), file_(std::move(file)), warn_(std::move(warn)) {}

concurrent::StateFlow<PreferenceMap> PreferenceStore::data() {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        try {
            loadLocked();
        } catch (const files::IoError& e) {
            if (warn_) warn_(std::string("The preferences could not be read: ") + e.what());
        }
    }
    return snapshot_;
}

void PreferenceStore::loadLocked() {
    if (loaded_) return;
    std::vector<uint8_t> bytes;
    try {
        bytes = fileSystem_->read(file_, MAX_FILE_BYTES);
    } catch (const files::IoError& e) {
        if (!e.isNotFound()) throw;
        loaded_ = true;
        return;
    }
    try {
        snapshot_.setValue(PreferenceCodec::decode(bytes));
    } catch (const PreferenceFileCorrupt& e) {
        std::filesystem::path aside = file_;
        aside += ".corrupt";
        fileSystem_->atomicMove(file_, aside);
        if (warn_) {
            warn_("The preferences file " + file_.string() + " is damaged (" + e.what() + "); it was kept as " +
                  aside.string() + " and the defaults are used");
        }
        snapshot_.setValue({});
    }
    loaded_ = true;
}

PreferenceMap PreferenceStore::edit(const std::function<void(PreferenceMap&)>& change) {
    std::lock_guard lock(mutex_);
    loadLocked();
    PreferenceMap current = snapshot_.value();
    PreferenceMap next = current;
    change(next);
    if (next == current) return current;
    fileSystem_->writeAtomically(file_, PreferenceCodec::encode(next), ".new");
    snapshot_.setValue(next);
    return next;
}

}  // namespace orv::platform::preferences
