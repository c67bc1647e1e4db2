#pragma once

#include "platform/files/FileBytes.hpp"

namespace orv::ui::text {
class FontCollection;
}

namespace orv::design::theme {

// The font key Unifont is added under.
inline constexpr const char* UNIFONT_KEY = "font:unifont";

// Sets the chain every text falls back on for a character its own fonts lack: the base design font (loaded with
// the first text set in it; it covers kana and the common kanji), then Unifont, which has a glyph for every
// character the string tables use (Hangul and simplified Chinese among them), added from `unifont` unless empty.
// Throws ui::text::FontLoadError when the bytes are no font (the chain is set all the same).
void setFallbackFonts(ui::text::FontCollection& fonts, platform::files::FileBytes unifont);

}  // namespace orv::design::theme
