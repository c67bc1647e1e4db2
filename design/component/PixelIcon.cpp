#include "design/component/PixelIcon.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "design/theme/OrveltideTheme.hpp"
#include "platform/text/Utf16.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

PixelIcon::PixelIcon(std::initializer_list<std::string> rows) : PixelIcon(std::vector<std::string>(rows)) {}

PixelIcon::PixelIcon(std::vector<std::string> rows) : rows_(std::move(rows)) {
    for (const std::string& row : rows_) {
        width_ = std::max(width_, static_cast<int>(platform::text::utf16Length(row)));
    }
    if (width_ == 0) {
        throw std::invalid_argument("A PixelIcon needs at least one pixel");
    }
}

namespace {

// The pictures as the icons table writes them: rows separated by "/".
std::vector<std::string> rowsOf(std::string_view picture) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start <= picture.size()) {
        const std::size_t end = std::min(picture.find('/', start), picture.size());
        rows.emplace_back(picture.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

std::vector<std::string> mirrored(const PixelIcon& icon) {
    std::vector<std::string> rows = icon.rows();
    for (std::string& row : rows) {
        std::reverse(row.begin(), row.end());  // the built-in rows are ASCII
    }
    return rows;
}

struct BuiltIn {
#define ORV_ICON(name, picture) const PixelIcon name{rowsOf(picture)};
    ORV_ICON(play,
             "............/..##......../..####....../..######..../..########../..##########/"
             "..##########/..########../..######..../..####....../..##......../............")
    ORV_ICON(pause,
             "............/............/..###..###../..###..###../..###..###../..###..###../"
             "..###..###../..###..###../..###..###../..###..###../............/............")
    ORV_ICON(stop,
             "............/............/..########../..########../..########../..########../"
             "..########../..########../..########../..########../............/............")
    ORV_ICON(next,
             "............/............/.##......##./.####....##./.######..##./.##########./"
             ".##########./.######..##./.####....##./.##......##./............/............")
    const PixelIcon previous{mirrored(next)};
    ORV_ICON(repeat,
             "............/........#.../..#########./.#......#.#./.#........#./.#........#./"
             ".#........#./.#.#......#./.#########../...#......../............/............")
    ORV_ICON(repeatOne,
             "............/........#.../..#########./.#......#.#./.#...##...#./.#....#...#./"
             ".#....#...#./.#.#.###..#./.#########../...#......../............/............")
    ORV_ICON(back,
             "............/.......##.../......##..../.....##...../....##....../...##......./"
             "...##......./....##....../.....##...../......##..../.......##.../............")
    ORV_ICON(note,
             "............/.....######./.....######./.....#....#./.....#....#./.....#....#./"
             ".....#....#./..####..###./.#####.####./.#####.####./..###...##../............")
    ORV_ICON(gear,
             ".....##...../.##.####.##./.##########./..###..###../.###....###./###......###/"
             "###......###/.###....###./..###..###../.##########./.##.####.##./.....##.....")
    ORV_ICON(plus,
             "............/.....##...../.....##...../.....##...../.....##...../.##########./"
             ".##########./.....##...../.....##...../.....##...../.....##...../............")
    ORV_ICON(minus,
             "............/............/............/............/............/.##########./"
             ".##########./............/............/............/............/............")
    ORV_ICON(heart,
             "............/..###..###../.##########./.##########./.##########./.##########./"
             "..########../...######.../....####..../.....##...../............/............")
    ORV_ICON(heartOutline,
             "............/..###..###../.#...##...#./.#........#./.#........#./.#........#./"
             "..#......#../...#....#.../....#..#..../.....##...../............/............")
    ORV_ICON(shuffle,
             "............/.........#../###....####./...#..#..#../....##....../....##....../"
             "...#..#..#../###....####./.........#../............/............/............")
    ORV_ICON(search,
             "............/...####...../..#....#..../.#......#.../.#......#.../.#......#.../"
             "..#....#..../...####.#.../.........#../..........#./............/............")
    ORV_ICON(close,
             "............/............/..##....##../...##..##.../....####..../.....##...../"
             ".....##...../....####..../...##..##.../..##....##../............/............")
    ORV_ICON(grid,
             "............/.##..##..##./.##..##..##./............/............/.##..##..##./"
             ".##..##..##./............/............/.##..##..##./.##..##..##./............")
    ORV_ICON(info,
             "....####..../..##....##../.#...##...#./.#...##...#./#..........#/#...###....#/"
             "#....##....#/#....##....#/.#...##...#./.#..####..#./..##....##../....####....")
    ORV_ICON(gamepad,
             "............/............/............/............/.##########./##.#########/"
             "#...####.#.#/##.#########/.##########./............/............/............")
    ORV_ICON(folder,
             "............/.#######..../.########.../.#########../.##########./.#........#./"
             ".#........#./.#........#./.#........#./.##########./.##########./............")
    ORV_ICON(check,
             "............/............/.........##./........###./.......###../.##...###.../"
             ".###.###..../..#####...../...###....../....#......./............/............")
    ORV_ICON(warning,
             "............/.....##...../....####..../....#..#..../...##..##.../...##..##.../"
             "..###..###../..########../.####..####./.##########./............/............")
    ORV_ICON(more,
             "............/.....##...../.....##...../............/............/.....##...../"
             ".....##...../............/............/.....##...../.....##...../............")
    ORV_ICON(reorder,
             "............/.....##...../....####..../...######.../............/.##########./"
             ".##########./............/...######.../....####..../.....##...../............")
    ORV_ICON(list,
             "............/.##.#######./.##.#######./............/............/.##.#######./"
             ".##.#######./............/............/.##.#######./.##.#######./............")
    ORV_ICON(speaker,
             "............/.....#....../....##....#./...###.#...#/######..#..#/######..#..#/"
             "######..#..#/######..#..#/...###.#...#/....##....#./.....#....../............")
    ORV_ICON(cursor, "#......./###...../#####.../#######./#######./#####.../###...../#.......")
#undef ORV_ICON
};

const BuiltIn& builtIn() {
    static const BuiltIn icons;
    return icons;
}

}  // namespace

const PixelIcon& PixelIcons::Play() {
    return builtIn().play;
}
const PixelIcon& PixelIcons::Pause() {
    return builtIn().pause;
}
const PixelIcon& PixelIcons::Stop() {
    return builtIn().stop;
}
const PixelIcon& PixelIcons::Next() {
    return builtIn().next;
}
const PixelIcon& PixelIcons::Previous() {
    return builtIn().previous;
}
const PixelIcon& PixelIcons::Repeat() {
    return builtIn().repeat;
}
const PixelIcon& PixelIcons::RepeatOne() {
    return builtIn().repeatOne;
}
const PixelIcon& PixelIcons::Back() {
    return builtIn().back;
}
const PixelIcon& PixelIcons::Note() {
    return builtIn().note;
}
const PixelIcon& PixelIcons::Gear() {
    return builtIn().gear;
}
const PixelIcon& PixelIcons::Plus() {
    return builtIn().plus;
}
const PixelIcon& PixelIcons::Minus() {
    return builtIn().minus;
}
const PixelIcon& PixelIcons::Heart() {
    return builtIn().heart;
}
const PixelIcon& PixelIcons::HeartOutline() {
    return builtIn().heartOutline;
}
const PixelIcon& PixelIcons::Shuffle() {
    return builtIn().shuffle;
}
const PixelIcon& PixelIcons::Search() {
    return builtIn().search;
}
const PixelIcon& PixelIcons::Close() {
    return builtIn().close;
}
const PixelIcon& PixelIcons::Grid() {
    return builtIn().grid;
}
const PixelIcon& PixelIcons::Info() {
    return builtIn().info;
}
const PixelIcon& PixelIcons::Gamepad() {
    return builtIn().gamepad;
}
const PixelIcon& PixelIcons::Folder() {
    return builtIn().folder;
}
const PixelIcon& PixelIcons::Check() {
    return builtIn().check;
}
const PixelIcon& PixelIcons::Warning() {
    return builtIn().warning;
}
const PixelIcon& PixelIcons::More() {
    return builtIn().more;
}
const PixelIcon& PixelIcons::Reorder() {
    return builtIn().reorder;
}
const PixelIcon& PixelIcons::List() {
    return builtIn().list;
}
const PixelIcon& PixelIcons::Speaker() {
    return builtIn().speaker;
}
const PixelIcon& PixelIcons::Cursor() {
    return builtIn().cursor;
}

void drawPixelIcon(ui::layout::DrawScope& scope, const PixelIcon& icon, ui::graphics::Color color,
                   ui::input::Offset topLeft, ui::input::Offset size) {
    const float fit = std::min(size.x / static_cast<float>(icon.width()), size.y / static_cast<float>(icon.height()));
    const int pixel = std::max(1, static_cast<int>(std::floor(fit)));
    const int x0 = static_cast<int>(std::floor(topLeft.x + std::floor((size.x - float(pixel * icon.width())) / 2)));
    const int y0 = static_cast<int>(std::floor(topLeft.y + std::floor((size.y - float(pixel * icon.height())) / 2)));
    for (int i = 0; i < icon.height(); ++i) {
        const std::u16string row = platform::text::toUtf16(icon.rows()[static_cast<std::size_t>(i)]);
        const int length = static_cast<int>(row.size());
        int j = 0;
        while (j < length) {
            if (row[static_cast<std::size_t>(j)] != u'#') {
                ++j;
                continue;
            }
            int k = j;
            while (k < length && row[static_cast<std::size_t>(k)] == u'#') {
                ++k;
            }
            scope.drawRect(color, ui::unit::IntRect::of({x0 + pixel * j, y0 + pixel * i}, {pixel * (k - j), pixel}));
            j = k;
        }
    }
}

void PixelIconImage(const PixelIcon& icon, const std::optional<std::string>& contentDescription,
                    const PixelIconImageOptions& options, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ui::graphics::Color tint = options.tint.value_or(theme::OrvelTheme::colors().text);
    ui::layout::Modifier modifier = options.modifier.size(options.size);
    if (contentDescription) {
        modifier = modifier.semantics([description = *contentDescription](ui::layout::SemanticsConfiguration& c) {
            c.contentDescription = description;
            c.role = ui::layout::Role::IMAGE;
        });
    }
    // The icon lives as long as its drawing (it is drawn by reference), so its place names it.
    ui::foundation::Canvas(
        modifier, ui::runtime::AnyKey::of(std::make_pair(&icon, tint)), [&icon, tint](ui::layout::DrawScope& scope) {
            drawPixelIcon(scope, icon, tint, {0.f, 0.f},
                          {static_cast<float>(scope.size().width), static_cast<float>(scope.size().height)});
        });
}

}  // namespace orv::design::component
