#include "ui/text/FontFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>

namespace orv::ui::text {
namespace {

// One FreeType library for the process, made on first use; faces are used from one thread at a time.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            throw FontLoadError("FreeType could not start");
        }
        return made;
    }();
    return library;
}

int roundHalfUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

}  // namespace

int wholePixelSize(float pixels) {
    if (!(pixels >= 1.0f)) {  // NaN too
        return 1;
    }
    return std::min(roundHalfUp(pixels), 4096);
}

FontFace::FontFace(std::string key, std::vector<std::uint8_t> bytes) : key_(std::move(key)), bytes_(std::move(bytes)) {
    if (FT_New_Memory_Face(freetype(), bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0) {
        throw FontLoadError("Not a font: " + key_);
    }
    if (!FT_IS_SCALABLE(face_)) {
        FT_Done_Face(face_);
        throw FontLoadError("Not a scalable font: " + key_);
    }
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes_.data()), static_cast<unsigned>(bytes_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hbFace_ = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hbFont_ = hb_font_create(hbFace_);
    hb_ot_font_set_funcs(hbFont_);
}

FontFace::~FontFace() {
    hb_font_destroy(hbFont_);
    hb_face_destroy(hbFace_);
    FT_Done_Face(face_);
}

bool FontFace::hasGlyph(char32_t codePoint) const {
    return FT_Get_Char_Index(face_, codePoint) != 0;
}

hb_font_t* FontFace::shapingFont(int pixelSize) const {
    if (hbPixelSize_ != pixelSize) {
        hb_font_set_scale(hbFont_, pixelSize * 64, pixelSize * 64);
        hb_font_set_ppem(hbFont_, static_cast<unsigned>(pixelSize), static_cast<unsigned>(pixelSize));
        hbPixelSize_ = pixelSize;
    }
    return hbFont_;
}

FT_FaceRec_* FontFace::rasterFace(int pixelSize) const {
    if (ftPixelSize_ != pixelSize) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
        ftPixelSize_ = pixelSize;
    }
    return face_;
}

FontMetrics FontFace::metrics(int pixelSize) const {
    hb_font_extents_t extents{};
    hb_font_get_h_extents(shapingFont(pixelSize), &extents);
    return {roundHalfUp(extents.ascender / 64.0), roundHalfUp(-extents.descender / 64.0)};
}

}  // namespace orv::ui::text
