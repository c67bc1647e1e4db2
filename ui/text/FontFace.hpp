#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct hb_face_t;
struct hb_font_t;

namespace orv::ui::text {

// A font that cannot be loaded: not a font FreeType reads, or a collection index it lacks.
class FontLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Vertical metrics of a face at a pixel size, in whole pixels (rounded, halves up): ascent above the
// baseline, descent below it (both positive).
struct FontMetrics {
    int ascent = 0;
    int descent = 0;

    bool operator==(const FontMetrics&) const = default;
};

// One font file held in memory: FreeType reads it (validation, rasterizing) and HarfBuzz shapes with it.
// Sizes are pixels per em, rounded to whole pixels so that pixel fonts stay crisp.
// Thread affinity: one thread at a time (FreeType faces are not thread-safe).
class FontFace {
  public:
    // Takes the file's bytes; throws FontLoadError when FreeType cannot read them.
    FontFace(std::string key, std::vector<std::uint8_t> bytes);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& key() const { return key_; }

    // True when the font maps the code point to a glyph other than .notdef.
    bool hasGlyph(char32_t codePoint) const;

    FontMetrics metrics(int pixelSize) const;

    // The HarfBuzz font scaled to `pixelSize` (26.6 units: 64 per pixel).
    hb_font_t* shapingFont(int pixelSize) const;

    // The FreeType face with its size set to `pixelSize`.
    FT_FaceRec_* rasterFace(int pixelSize) const;

  private:
    std::string key_;
    std::vector<std::uint8_t> bytes_;  // FreeType and HarfBuzz read from it; it outlives both
    FT_FaceRec_* face_ = nullptr;
    hb_face_t* hbFace_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    mutable int hbPixelSize_ = -1;
    mutable int ftPixelSize_ = -1;
};

// Rounds a pixel size to the whole pixels fonts are drawn at (halves up, at least 1).
int wholePixelSize(float pixels);

}  // namespace orv::ui::text
