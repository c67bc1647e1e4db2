#pragma once

#include "core/apps/MorvaneAppsRepository.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "platform/concurrent/Dispatcher.hpp"

#include <memory>

namespace orv::feature::apps {

// The apps' icons, decoded and kept for the process: at most CAPACITY of them, the oldest out first. An icon is
// downloaded through the apps repository (its bytes or none) and decoded on `context` (the background pool by
// default). Thread affinity: `images` on the main thread.
class AppIcons {
  public:
    static constexpr int CAPACITY = 32;

    explicit AppIcons(std::shared_ptr<core::apps::MorvaneAppsRepository> repository,
                      platform::concurrent::DispatcherPtr context = nullptr);

    design::component::ArtworkImages& images() const { return *images_; }

  private:
    std::shared_ptr<design::component::ArtworkImages> images_;
};

}  // namespace orv::feature::apps
