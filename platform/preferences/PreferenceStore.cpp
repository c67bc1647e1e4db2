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

namespace {

// Subscribing reads the file first, so the first value a collector sees is the stored one.
class SnapshotSource final : public concurrent::detail::FlowSource<PreferenceMap> {
  public:
    SnapshotSource(std::function<void()> load, concurrent::StateFlow<PreferenceMap> snapshots)
        : load_(std::move(load)), snapshots_(std::move(snapshots)) {}
    concurrent::Subscription subscribe(concurrent::DispatcherPtr dispatcher,
                                       concurrent::Collector<PreferenceMap> collector) override {
        load_();
        return snapshots_.collect(std::move(dispatcher), std::move(collector));
    }

  private:
    std::function<void()> load_;
    concurrent::StateFlow<PreferenceMap> snapshots_;
};

}  // namespace

void PreferenceStore::loadForReading() {
    std::lock_guard lock(mutex_);
    if (loaded_)
        return;
    try {
        loadLocked();
    } catch (const files::IoError& e) {
        if (warn_)
            warn_(std::string("The preferences could not be read: ") + e.what());
    }
}

concurrent::Flow<PreferenceMap> PreferenceStore::data() {
    return concurrent::Flow<PreferenceMap>(
        std::make_shared<SnapshotSource>([self = shared_from_this()] { self->loadForReading(); }, snapshot_));
}

PreferenceMap PreferenceStore::current() {
    loadForReading();
    return snapshot_.value();
}

void PreferenceStore::loadLocked() {
    if (loaded_)
        return;
    // A temporary left by a process killed while replacing the file holds nothing the file lacks.
    fileSystem_->removeLeftoversOf(file_, ".new");
    std::vector<uint8_t> bytes;
    try {
        bytes = fileSystem_->read(file_, MAX_FILE_BYTES);
    } catch (const files::IoError& e) {
        if (!e.isNotFound())
            throw;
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
    if (next == current)
        return current;
    fileSystem_->writeAtomically(file_, PreferenceCodec::encode(next), ".new");
    snapshot_.setValue(next);
    return next;
}

}  // namespace orv::platform::preferences
