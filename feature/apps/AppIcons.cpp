#include "feature/apps/AppIcons.hpp"

namespace orv::feature::apps {

namespace {

// Exactly what the repository answers for an icon address.
class IconLoader final : public design::component::ArtworkLoader {
  public:
    explicit IconLoader(std::shared_ptr<core::apps::MorvaneAppsRepository> repository)
        : repository_(std::move(repository)) {}

    std::optional<std::vector<std::uint8_t>> load(const std::string& url) override {
        return repository_->icon(url, {});
    }

  private:
    std::shared_ptr<core::apps::MorvaneAppsRepository> repository_;
};

}  // namespace

AppIcons::AppIcons(std::shared_ptr<core::apps::MorvaneAppsRepository> repository,
                   platform::concurrent::DispatcherPtr context)
    : images_(std::make_shared<design::component::ArtworkImages>(std::make_shared<IconLoader>(std::move(repository)),
                                                                 CAPACITY, std::move(context))) {}

}  // namespace orv::feature::apps
