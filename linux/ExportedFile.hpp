#pragma once

#include <memory>
#include <string>

#include "core/userdata/BackupFile.hpp"
#include "platform/files/FileSystem.hpp"
#include "platform/portal/FileChooser.hpp"

namespace orv::linux {

// A file the user saves (a favorites backup, the exported playlist): write asks the desktop's save dialog for the
// place, offering `request.currentName`, then writes the bytes beside the chosen path as a new
// "<name>.<random>.part" (never following or opening what someone left there) and renames that over it, so a
// failed save never damages the file it would replace. A dismissed dialog is CancelledError;
// no chooser is FavoritesBackupException(NO_FILE_MANAGER, "No file chooser on this desktop"); a failed write
// "<file name> could not be written": a FavoritesBackupException NO_SPACE for a full disk or quota, NO_PERMISSION
// for a place the user may not write (or a read-only one), else an IoError.
// Never read. Thread affinity: any thread; write blocks (the IO pool).
class ExportedFile final : public core::userdata::BackupFile {
  public:
    ExportedFile(platform::portal::SaveRequest request, std::shared_ptr<platform::portal::FileChooser> chooser,
                 std::shared_ptr<platform::files::FileSystem> files);

    std::vector<std::uint8_t> read(std::size_t maxBytes, std::stop_token stop) override;
    void write(std::span<const std::uint8_t> bytes, std::stop_token stop) override;

  private:
    platform::portal::SaveRequest request_;
    std::shared_ptr<platform::portal::FileChooser> chooser_;
    std::shared_ptr<platform::files::FileSystem> files_;
};

// A file the user picked to read (a restore, a playlist import): its bytes through readUrl; none is an IoError
// "The file could not be read". Never written. Thread affinity: any thread; read blocks (the IO pool).
class PickedBackupFile final : public core::userdata::BackupFile {
  public:
    PickedBackupFile(std::filesystem::path path, std::shared_ptr<platform::files::FileSystem> files);

    std::vector<std::uint8_t> read(std::size_t maxBytes, std::stop_token stop) override;
    void write(std::span<const std::uint8_t> bytes, std::stop_token stop) override;

  private:
    std::filesystem::path path_;
    std::shared_ptr<platform::files::FileSystem> files_;
};

}  // namespace orv::linux
