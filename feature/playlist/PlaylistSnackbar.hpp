#pragma once

#include <functional>
#include <memory>

#include "core/userdata/PlaylistEntry.hpp"
#include "core/userdata/PlaylistOutcome.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "services/playlistfiles/PlaylistTransfer.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::playlist {

// The app-wide bar of what happened to the playlist: tracks added or taken out by a playlist button anywhere (shown
// 2000 ms from the latest change, or until closed) and the outcome of a file job (until acknowledged: after 4000 ms,
// 8000 ms for a failure, or by its close button). Both can show at once, the notice above the change, 8 dp apart;
// nothing is laid out when there is neither. Changes made while it is not composed are never shown; a notice whose
// timer was cut short by leaving shows again, with a full timer, when it comes back. Composable.
void PlaylistSnackbar(std::shared_ptr<core::userdata::PlaylistRepository> repository,
                      std::shared_ptr<orv::services::playlistfiles::PlaylistTransfer> transfer,
                      const ui::layout::Modifier& modifier = {},
                      const ui::runtime::Site& site = ui::runtime::Site::current());

// The bar of one file job's outcome; its close button calls `onDismiss`. Composable.
void PlaylistNoticeBar(const core::userdata::PlaylistNotice& notice, std::function<void()> onDismiss,
                       const ui::layout::Modifier& modifier = {},
                       const ui::runtime::Site& site = ui::runtime::Site::current());

// The bar of one change of the playlist; its close button calls `onDismiss`. Composable.
void ChangeBar(const core::userdata::PlaylistChange& change, std::function<void()> onDismiss,
               const ui::layout::Modifier& modifier = {}, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::playlist
