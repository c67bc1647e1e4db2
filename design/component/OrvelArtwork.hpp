#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "design/component/ArtworkLoader.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/graphics/ImageBitmap.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The seed of an emblem key ("emblem:" and the seed, case-sensitive); none for any other key.
std::optional<std::string> emblemSeedOf(std::string_view key);

// The size list rows and the mini player give their artwork.
struct ArtworkThumbnailSize {
    static constexpr ui::unit::Dp width{48.f};
    static constexpr ui::unit::Dp height{40.f};
};

using Bitmap = std::shared_ptr<const ui::graphics::ImageBitmap>;

// Decoded pictures by artwork key, the most recently used kept: at most `capacity` of them and `maxBytes` of
// pixels, the oldest out first; a picture larger than `maxBytes` is returned but not kept. The loader and the
// decoding run on `context`; none (never cached, so asked again next time) when the loader has no picture, fails
// or the bytes do not decode; a cancellation ends the load and reaches the caller.
// Thread affinity: the thread of the first load (the main thread in the app); asserted in debug builds.
class ArtworkImages {
  public:
    static constexpr int DEFAULT_CAPACITY = 64;
    static constexpr std::size_t DEFAULT_MAX_BYTES = std::size_t{256} << 20;

    explicit ArtworkImages(std::shared_ptr<ArtworkLoader> loader, int capacity = DEFAULT_CAPACITY,
                           platform::concurrent::DispatcherPtr context = nullptr,
                           std::size_t maxBytes = DEFAULT_MAX_BYTES);

    platform::concurrent::Task<Bitmap> load(std::string key);
    // The kept picture, without loading and without counting as a use.
    Bitmap peek(const std::string& key) const;
    std::size_t keptBytes() const { return bytes_; }

  private:
    using Entry = std::pair<std::string, Bitmap>;
    void keep(const std::string& key, Bitmap bitmap);
    void forget(std::list<Entry>::iterator at);
    void checkThread();

    std::shared_ptr<ArtworkLoader> loader_;
    int capacity_;
    platform::concurrent::DispatcherPtr context_;
    std::size_t maxBytes_;
    // Oldest first.
    std::list<Entry> order_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
    platform::concurrent::Dispatcher* owner_ = nullptr;
};

// The app's picture cache; by default one whose loader has no pictures, so every picture ends as the placeholder.
inline const ui::runtime::CompositionLocal<std::shared_ptr<ArtworkImages>> LocalArtworkImages =
    ui::runtime::staticCompositionLocalOf<std::shared_ptr<ArtworkImages>>([] {
        struct NoPictures final : ArtworkLoader {
            std::optional<std::vector<std::uint8_t>> load(const std::string&) override { return std::nullopt; }
        };
        static const auto images = std::make_shared<ArtworkImages>(std::make_shared<NoPictures>());
        return images;
    });

// One artwork key shown in the caller's size: none as the placeholder (the Note icon in the dimmed text colour
// on the surface), an emblem key as its emblem, any other key as its picture from LocalArtworkImages, scaled to
// fit on black (black while it loads, the placeholder when there is none). Composable.
void OrvelArtwork(const std::optional<std::string>& url, const ui::layout::Modifier& modifier = {},
                  const std::optional<std::string>& contentDescription = std::nullopt,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

// Where a picture of `image` pixels is drawn in an area of `area` pixels: scaled to fit, centred.
ui::unit::IntRect pictureRect(ui::unit::IntSize image, ui::unit::IntSize area);

}  // namespace orv::design::component
