#include "playback/api/PlaybackItem.hpp"

namespace orv::playback::api {
namespace {

template <typename V>
void writeOptional(std::ostream& out, const std::optional<V>& value) {
    if (value) {
        out << *value;
    } else {
        out << "null";
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PlaybackMetadata& metadata) {
    out << "PlaybackMetadata(title=" << metadata.title << ", album=";
    writeOptional(out, metadata.album);
    out << ", artist=";
    writeOptional(out, metadata.artist);
    out << ", artworkUri=";
    writeOptional(out, metadata.artworkUri);
    out << ", year=";
    writeOptional(out, metadata.year);
    return out << ')';
}

std::ostream& operator<<(std::ostream& out, const PlaybackItem& item) {
    return out << "PlaybackItem(id=" << item.id << ", metadata=" << item.metadata << ')';
}

}  // namespace orv::playback::api
