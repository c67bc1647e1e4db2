#include "playback/isolated/DecoderMessages.hpp"

#include <bit>
#include <cstring>

#include "platform/bytes/LittleEndian.hpp"

namespace orv::playback::isolated::messages {

namespace {

template <typename T>
void putLittleEndian(std::vector<std::uint8_t>& out, T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

}  // namespace

Writer::Writer(std::uint8_t kind) : out_(HEADER_BYTES, 0) {
    out_[4] = kind;
}

Writer& Writer::u8(std::uint8_t value) {
    out_.push_back(value);
    return *this;
}

Writer& Writer::i32(std::int32_t value) {
    putLittleEndian(out_, value);
    return *this;
}

Writer& Writer::i64(std::int64_t value) {
    putLittleEndian(out_, value);
    return *this;
}

Writer& Writer::text(std::string_view value) {
    i32(static_cast<std::int32_t>(value.size()));
    out_.insert(out_.end(), value.begin(), value.end());
    return *this;
}

Writer& Writer::bytes(std::span<const std::uint8_t> value) {
    out_.insert(out_.end(), value.begin(), value.end());
    return *this;
}

Writer& Writer::samples(std::span<const std::int16_t> value) {
    const std::size_t at = out_.size();
    out_.resize(at + value.size() * 2);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out_.data() + at, value.data(), value.size() * 2);
        return *this;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto bits = static_cast<std::uint16_t>(value[i]);
        out_[at + 2 * i] = static_cast<std::uint8_t>(bits);
        out_[at + 2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return *this;
}

Writer& Writer::optionalText(const std::optional<std::string>& value) {
    u8(value ? 1 : 0);
    if (value) {
        text(*value);
    }
    return *this;
}

Writer& Writer::optionalI64(const std::optional<std::int64_t>& value) {
    u8(value ? 1 : 0);
    if (value) {
        i64(*value);
    }
    return *this;
}

Writer& Writer::trackInfo(const api::DecoderTrackInfo& info) {
    for (const auto* field : {&info.title, &info.album, &info.author, &info.system, &info.copyright, &info.comment}) {
        optionalText(*field);
    }
    for (const auto* field : {&info.lengthMs, &info.introMs, &info.loopMs, &info.fadeMs}) {
        optionalI64(*field);
    }
    return *this;
}

const std::vector<std::uint8_t>& Writer::frame() {
    platform::bytes::putLe32(out_, 0, static_cast<std::uint32_t>(out_.size() - 4));
    return out_;
}

std::span<const std::uint8_t> Reader::take(std::size_t count) {
    if (count > in_.size()) {
        throw MalformedMessage("A message ends early");
    }
    const std::span<const std::uint8_t> taken = in_.first(count);
    in_ = in_.subspan(count);
    return taken;
}

std::uint8_t Reader::u8() {
    return take(1)[0];
}

std::int32_t Reader::i32() {
    return static_cast<std::int32_t>(platform::bytes::le32(take(4), 0));
}

std::int64_t Reader::i64() {
    return static_cast<std::int64_t>(platform::bytes::le64(take(8), 0));
}

bool Reader::flag() {
    const std::uint8_t value = u8();
    if (value > 1) {
        throw MalformedMessage("A message holds a flag of " + std::to_string(value));
    }
    return value == 1;
}

std::string Reader::text() {
    const std::int32_t length = i32();
    if (length < 0) {
        throw MalformedMessage("A message holds a text of negative length");
    }
    const std::span<const std::uint8_t> bytes = take(static_cast<std::size_t>(length));
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<std::string> Reader::optionalText() {
    return flag() ? std::optional<std::string>(text()) : std::nullopt;
}

std::optional<std::int64_t> Reader::optionalI64() {
    return flag() ? std::optional<std::int64_t>(i64()) : std::nullopt;
}

api::DecoderTrackInfo Reader::trackInfo() {
    api::DecoderTrackInfo info;
    for (auto* field : {&info.title, &info.album, &info.author, &info.system, &info.copyright, &info.comment}) {
        *field = optionalText();
    }
    for (auto* field : {&info.lengthMs, &info.introMs, &info.loopMs, &info.fadeMs}) {
        *field = optionalI64();
    }
    return info;
}

std::span<const std::uint8_t> Reader::rest() {
    return take(in_.size());
}

void Reader::end() const {
    if (!in_.empty()) {
        throw MalformedMessage("A message holds " + std::to_string(in_.size()) + " bytes too many");
    }
}

Header readHeader(std::span<const std::uint8_t, HEADER_BYTES> header, std::uint32_t maxFrame) {
    const std::uint32_t length = platform::bytes::le32(header, 0);
    if (length == 0 || length > maxFrame) {
        throw MalformedMessage("A message announces " + std::to_string(length) + " bytes");
    }
    return {header[4], length - 1};
}

}  // namespace orv::playback::isolated::messages
