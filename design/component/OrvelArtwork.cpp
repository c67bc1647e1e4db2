/*
 * Shows an artwork key as a placeholder, an emblem or a picture, and keeps decoded pictures in a
 * cache bounded by count and by bytes. A picture is looked up in the cache while composing, then
 * loaded by a launched effect: the cache answers at once or fetches and decodes on its context,
 * and the result goes into remembered state that the composable reads to choose between picture,
 * black and placeholder. The cache's list, index and byte total have no lock, so they are touched
 * only on the owner thread, before and after the switch to the context. Drawing scales the picture
 * to fit and reuses a shrunken copy while the size stays the same.
 */
#include "design/component/OrvelArtwork.hpp"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <exception>
#include <tuple>

#include "design/component/Emblem.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/ThreadAffinity.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/image/ImageDecoder.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using ui::graphics::Color;
using ui::graphics::ImageBitmap;
using ui::layout::DrawScope;
using ui::layout::Modifier;
using ui::unit::IntRect;
using ui::unit::IntSize;

namespace {

constexpr std::string_view EMBLEM_PREFIX = "emblem:";
constexpr Color PICTURE_BACKGROUND = Color::BLACK;

std::size_t bytesOf(const ImageBitmap& bitmap) {
    return bitmap.rgba().size();
}

// The loader's bytes decoded, or none; runs on the artwork context.
Bitmap loadAndDecode(ArtworkLoader& loader, const std::string& key) {
    // Exceptions derived from std::exception end here as none; anything else thrown passes on to
    // the caller.
    try {
        auto bytes = loader.load(key);
        if (!bytes)
            return nullptr;
        auto image = ui::image::tryDecodeImage(*bytes);
        if (!image)
            return nullptr;
        return std::make_shared<const ImageBitmap>(image->width, image->height, std::move(image->pixels));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Rounds halves upwards (19.5 gives 20, -2.5 gives -2). The clamp comes before the cast because
// converting a double outside int's range is undefined.
int nearest(double v) {
    double r = std::floor(v + 0.5);
    return static_cast<int>(std::clamp(r, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// The bare prefix gives an empty seed, not none, so "emblem:" still shows an emblem.
std::optional<std::string> emblemSeedOf(std::string_view key) {
    if (!key.starts_with(EMBLEM_PREFIX))
        return std::nullopt;
    return std::string(key.substr(EMBLEM_PREFIX.size()));
}

// A null context falls back to the io dispatcher. The loader must not be null, since each cache
// miss dereferences it.
ArtworkImages::ArtworkImages(std::shared_ptr<ArtworkLoader> loader, int capacity,
                             platform::concurrent::DispatcherPtr context, std::size_t maxBytes)
    : loader_(std::move(loader)),
      capacity_(capacity),
      context_(context ? std::move(context) : platform::concurrent::Dispatchers::io()),
      maxBytes_(maxBytes) {}

// The first call made on a dispatcher makes it the owner for good. Without a current dispatcher
// the owner stays unset and nothing is checked.
void ArtworkImages::checkThread() {
    platform::concurrent::Dispatcher* current = platform::concurrent::currentDispatcher();
    if (!owner_)
        owner_ = current;
    if (owner_)
        platform::concurrent::assertOn(*owner_, "ArtworkImages");
}

Bitmap ArtworkImages::peek(const std::string& key) const {
    auto at = index_.find(key);
    return at == index_.end() ? nullptr : at->second->second;
}

// Takes one entry out of the total, the index and the list. The list node goes last, because the
// byte count and the index lookup both read from it.
void ArtworkImages::forget(std::list<Entry>::iterator at) {
    bytes_ -= bytesOf(*at->second);
    index_.erase(at->first);
    order_.erase(at);
}

// Stores a decoded picture, which must not be null, and then evicts until both limits hold.
void ArtworkImages::keep(const std::string& key, Bitmap bitmap) {
    // A second load of a key that came in meanwhile replaces the picture in its place.
    if (auto at = index_.find(key); at != index_.end()) {
        // Added before the old size is taken off, so the unsigned total does not pass below zero
        // on the way.
        bytes_ += bytesOf(*bitmap);
        bytes_ -= bytesOf(*at->second->second);
        at->second->second = std::move(bitmap);
    } else {
        // Turned away before insertion: once in the list, it would push out every older picture
        // and then itself.
        if (bytesOf(*bitmap) > maxBytes_)
            return;
        bytes_ += bytesOf(*bitmap);
        index_[key] = order_.insert(order_.end(), {key, std::move(bitmap)});
    }
    // With capacity 2 and A, B kept, loading A again makes the order B, A; storing C then evicts
    // B. A capacity of 0 empties the list again at once, while load still returns the picture
    // through its own pointer.
    while (!order_.empty() && (static_cast<long>(order_.size()) > capacity_ || bytes_ > maxBytes_))
        forget(order_.begin());
}

// Two loads of the same missing key are not merged: both run the loader, and the later one
// replaces the picture. The cache must outlive the suspended call, which uses its members after
// resuming.
platform::concurrent::Task<Bitmap> ArtworkImages::load(std::string key) {
    checkThread();
    if (auto at = index_.find(key); at != index_.end()) {
        // Marks the entry as the newest. Splicing moves the node without invalidating the iterator
        // held by the index.
        order_.splice(order_.end(), order_, at->second);
        co_return at->second->second;
    }
    // The task gets its own key and a share of the loader, so it reads no cache member from the
    // other thread.
    Bitmap bitmap = co_await platform::concurrent::withContext(
        context_, [loader = loader_, key] { return loadAndDecode(*loader, key); });
    checkThread();
    if (bitmap)
        keep(key, bitmap);
    co_return bitmap;
}

// The smaller of the two ratios wins: 600 x 600 in 48 x 40 scales by 1/15 to 40 x 40 at x = 4, y =
// 0. Both image sides must be positive because they are divisors. A side that rounds to 0 becomes
// 1, so 1000 x 1 in the same area is 48 x 1.
IntRect pictureRect(IntSize image, IntSize area) {
    double scale =
        std::min(static_cast<double>(area.width) / image.width, static_cast<double>(area.height) / image.height);
    int w = std::max(1, nearest(scale * image.width)), h = std::max(1, nearest(scale * image.height));
    int x = nearest((area.width - w) / 2.0), y = nearest((area.height - h) / 2.0);
    return {x, y, x + w, y + h};
}

namespace {

void Placeholder(const Modifier& modifier) {
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    // The key pairs the two colours the drawing captures, so it changes whenever they do.
    ui::foundation::Canvas(modifier, ui::runtime::AnyKey::of(std::make_pair(colors.surface, colors.textDim)),
                           [surface = colors.surface, dim = colors.textDim](DrawScope& scope) {
                               scope.drawRect(surface);
                               const auto w = static_cast<float>(scope.size().width),
                                          h = static_cast<float>(scope.size().height);
                               // The icon is a square of half the shorter side: in 48 x 40 it is
                               // 20 wide, at (14, 10).
                               const float s = std::min(w, h) / 2;
                               drawPixelIcon(scope, PixelIcons::Note(), dim, {(w - s) / 2, (h - s) / 2}, {s, s});
                           });
}

// A picture shrunk by area averaging once per bitmap and size, so redrawing it is a plain copy.
struct Shrunk {
    IntSize size;
    ImageBitmap image;
};

void drawPicture(DrawScope& scope, const ImageBitmap& bitmap, std::optional<Shrunk>& shrunk) {
    scope.drawRect(PICTURE_BACKGROUND);
    // Leaves plain black for an empty bitmap and keeps zero divisors out of pictureRect.
    if (bitmap.width() < 1 || bitmap.height() < 1)
        return;
    const IntRect at = pictureRect({bitmap.width(), bitmap.height()}, scope.size());
    const IntRect whole{0, 0, bitmap.width(), bitmap.height()};
    // Enlarged or unscaled pictures are drawn straight from the source; one side reaching its
    // source length is enough, as with a 1 pixel high strip.
    if (at.width() >= bitmap.width() || at.height() >= bitmap.height()) {
        scope.canvas().drawImage(bitmap, whole, at, ui::graphics::FilterQuality::NEAREST);
        return;
    }
    const IntSize size{at.width(), at.height()};
    // Redone only when the target size changes. The bitmap is not compared, so the caller must
    // pass a separate slot for each bitmap.
    if (!shrunk || shrunk->size != size) {
        ui::graphics::Canvas small(size.width, size.height);
        small.drawImage(bitmap, whole, {0, 0, size.width, size.height}, ui::graphics::FilterQuality::AREA);
        shrunk = Shrunk{size, small.image()};
    }
    scope.canvas().drawImage(shrunk->image, {0, 0, size.width, size.height}, at, ui::graphics::FilterQuality::NEAREST);
}

struct PictureState {
    ui::runtime::MutableState<Bitmap> image;
    ui::runtime::MutableState<bool> failed{false};
};

// The parameters are taken by value so that they live in the coroutine across the wait; the shared
// pointer also keeps the cache alive. Setting the copied state reaches the composable only because
// copies of a MutableState share one value.
platform::concurrent::Task<void> loadPicture(std::shared_ptr<ArtworkImages> images, std::string url,
                                             PictureState state) {
    Bitmap bitmap = co_await images->load(std::move(url));
    state.image.setValue(bitmap);
    state.failed.setValue(bitmap == nullptr);
}

void Picture(const std::string& url, const Modifier& modifier) {
    const std::shared_ptr<ArtworkImages> images = LocalArtworkImages.current();
    const auto keys = std::make_tuple(url, images.get());
    // A new url or another cache starts a fresh state, so the previous picture is not shown under
    // the new key. Starting from peek shows a kept picture without a black phase; the load below
    // then counts as its use.
    PictureState& state = ui::runtime::remember(ui::runtime::Keys(url, images.get()), [&] {
        return PictureState{ui::runtime::MutableState<Bitmap>(images->peek(url))};
    });
    ui::runtime::LaunchedEffect(keys, loadPicture(images, url, state));
    if (Bitmap image = state.image.value()) {
        // Keyed by the bitmap, so a new picture starts with an empty slot. The slot is shared with
        // the drawing, which fills it after composition.
        auto& shrunk = ui::runtime::remember(ui::runtime::Keys(image.get()),
                                             [] { return std::make_shared<std::optional<Shrunk>>(); });
        // The bitmap is held by the drawing, so its place names it while an element compared with it lives.
        ui::foundation::Canvas(modifier, ui::runtime::AnyKey::of(image.get()),
                               [image, shrunk](DrawScope& scope) { drawPicture(scope, *image, *shrunk); });
    } else if (state.failed.value()) {
        Placeholder(modifier);
    } else {
        ui::foundation::Canvas(modifier, ui::runtime::AnyKey::of(PICTURE_BACKGROUND),
                               [](DrawScope& scope) { scope.drawRect(PICTURE_BACKGROUND); });
    }
}

}  // namespace

// Only a missing url goes straight to the placeholder; an empty string is an ordinary key and is
// asked of the loader.
void OrvelArtwork(const std::optional<std::string>& url, const Modifier& modifier,
                  const std::optional<std::string>& contentDescription, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        Modifier element = modifier;
        if (contentDescription) {
            element = element.semantics([description = *contentDescription](ui::layout::SemanticsConfiguration& c) {
                c.contentDescription = description;
                c.role = ui::layout::Role::IMAGE;
            });
        }
        if (!url) {
            Placeholder(element);
        } else if (auto seed = emblemSeedOf(*url)) {
            const Emblem& emblem = ui::runtime::remember(ui::runtime::Keys(*seed), [&] { return Emblem::of(*seed); });
            // An emblem is made from its seed alone.
            ui::foundation::Canvas(element, ui::runtime::AnyKey::of(*seed),
                                   [emblem](DrawScope& scope) { drawEmblem(scope, emblem); });
        } else {
            Picture(*url, element);
        }
    });
}

}  // namespace orv::design::component
