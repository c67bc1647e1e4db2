#include "linux/EmblemPictures.hpp"

#include "design/component/Emblem.hpp"
#include "platform/hash/Sha256.hpp"
#include "ui/graphics/Canvas.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/layout/DrawScope.hpp"

namespace orv::linux {

EmblemPictures::EmblemPictures(std::shared_ptr<platform::files::FileSystem> files,
                               std::function<std::filesystem::path()> folder)
    : files_(std::move(files)), folder_(std::move(folder)) {}

std::filesystem::path EmblemPictures::fileFor(std::string_view seed) const {
    const std::filesystem::path file = folder_() / (platform::hash::Sha256::hex(seed) + ".png");
    if (!files_->metadata(file)) {
        files_->writeAtomically(file, png(seed), ".part");
    }
    return file;
}

std::vector<std::uint8_t> EmblemPictures::png(std::string_view seed) {
    ui::graphics::Canvas canvas(SIDE, SIDE);
    ui::layout::DrawScope scope(canvas, {SIDE, SIDE}, {});
    design::component::drawEmblem(scope, design::component::Emblem::of(seed));
    const auto pixels = canvas.image().rgba();
    return ui::image::encodePng({SIDE, SIDE, {pixels.begin(), pixels.end()}});
}

}  // namespace orv::linux
