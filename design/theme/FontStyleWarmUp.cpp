// warmFontStyles: the files are opened and mapped off the fonts' thread (that waits on the disk); FreeType's faces
// and the glyph cache are touched only back on it. A face is added under a key no layout
// has asked for, so the font collection's generation stays and no cached layout or bitmap is dropped.
#include "design/theme/FontStyleWarmUp.hpp"

#include <algorithm>
#include <climits>
#include <optional>

#include "design/theme/OrvelTextFace.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "ui/text/FontCollection.hpp"

namespace orv::design::theme {

namespace concurrent = platform::concurrent;

namespace {

constexpr std::uint64_t MAX_FONT_BYTES = 64u << 20;  // as a font the screen loads itself
constexpr std::int64_t TURN_MS = 1;

}  // namespace

concurrent::Task<void> warmFontStyles(std::shared_ptr<ui::foundation::TextServices> services,
                                      std::shared_ptr<const ui::resources::ResourceLookup> lookup,
                                      ui::resources::ResourceEnvironment environment,
                                      std::vector<FontStylePreview> previews, ui::unit::Density density,
                                      concurrent::DispatcherPtr io) {
    std::vector<const ui::resources::FontResource*> fonts;
    for (const FontStylePreview& preview : previews) {
        const ui::resources::FontResource* font = preview.style->font();
        if (font != nullptr && std::find(fonts.begin(), fonts.end(), font) == fonts.end())
            fonts.push_back(font);
    }
    for (const ui::resources::FontResource* font : fonts) {
        if (services->fonts().contains(font->id))
            continue;
        std::optional<platform::files::FileBytes> bytes =
            co_await concurrent::withContext(io, [&] { return lookup->bytesOf(*font, environment, MAX_FONT_BYTES); });
        if (bytes && !services->fonts().contains(font->id)) {
            try {
                services->fonts().add(font->id, std::move(*bytes));
            } catch (const ui::text::FontLoadError&) {
                // The screen's own load fails the same way and draws the base font.
            }
        }
        co_await concurrent::delay(TURN_MS);
    }
    for (const FontStylePreview& preview : previews) {
        const ui::resources::FontResource* font = preview.style->font();
        OrvelTextFace face{preview.style, std::nullopt};
        if (font != nullptr && services->fonts().contains(font->id))
            face.family = font->id;
        const ui::text::AnnotatedString styled = face.styled(preview.text, preview.textStyle);
        const ui::foundation::BasicTextOptions options{
            .style = preview.textStyle, .overflow = ui::text::TextOverflow::ELLIPSIS, .maxLines = preview.maxLines};
        const auto layout =
            services->measurer().measure(ui::foundation::basicTextLayoutInput(styled, options, density, INT_MAX));
        services->rasterizer().mask(*layout);
        co_await concurrent::delay(TURN_MS);
    }
}

}  // namespace orv::design::theme
