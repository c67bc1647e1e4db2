#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform::bytes {

// Records written as a run of fields that reads back unambiguously: a text as a mark, its length (8 bytes,
// little-endian) and its bytes; a number as a mark and 8 bytes; an absent value as a mark alone. No two different
// runs of fields write the same bytes. Value types; any thread.
class FieldWriter {
  public:
    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }
    void clear() { bytes_.clear(); }

    FieldWriter& text(std::string_view value) {
        bytes_ += TEXT;
        eight(static_cast<std::uint64_t>(value.size()));
        bytes_ += value;
        return *this;
    }
    FieldWriter& text(const std::string& value) { return text(std::string_view(value)); }
    FieldWriter& text(const std::optional<std::string>& value) {
        if (!value)
            return absent();
        return text(std::string_view(*value));
    }
    FieldWriter& integer(std::int64_t value) {
        bytes_ += NUMBER;
        eight(static_cast<std::uint64_t>(value));
        return *this;
    }
    template <typename I>
    FieldWriter& integer(const std::optional<I>& value) {
        if (!value)
            return absent();
        return integer(static_cast<std::int64_t>(*value));
    }
    FieldWriter& absent() {
        bytes_ += ABSENT;
        return *this;
    }

  private:
    friend class FieldReader;
    static constexpr char ABSENT = '\0';
    static constexpr char TEXT = '\1';
    static constexpr char NUMBER = '\2';

    void eight(std::uint64_t value) {
        char little[8];
        for (int i = 0; i < 8; ++i)
            little[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        bytes_.append(little, sizeof little);
    }
    std::string bytes_;
};

// Reads what a FieldWriter wrote, field by field in the same order. A field of another kind than asked, or bytes
// that end early, make the reader fail: every later read gives nothing and ok() turns false.
class FieldReader {
  public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }

    std::optional<std::string> text() {
        if (takeAbsent())
            return std::nullopt;
        const auto length = mark(FieldWriter::TEXT) ? eight() : std::nullopt;
        if (!length || *length > bytes_.size() - at_)
            return fail<std::string>();
        std::string value(bytes_.substr(at_, static_cast<std::size_t>(*length)));
        at_ += static_cast<std::size_t>(*length);
        return value;
    }
    std::optional<std::int64_t> integer() {
        if (takeAbsent())
            return std::nullopt;
        const auto value = mark(FieldWriter::NUMBER) ? eight() : std::nullopt;
        if (!value)
            return fail<std::int64_t>();
        return static_cast<std::int64_t>(*value);
    }

  private:
    template <typename T>
    std::optional<T> fail() {
        ok_ = false;
        return std::nullopt;
    }
    bool takeAbsent() {
        if (!ok_ || at_ >= bytes_.size()) {
            ok_ = false;
            return true;
        }
        if (bytes_[at_] != FieldWriter::ABSENT)
            return false;
        ++at_;
        return true;
    }
    bool mark(char kind) {
        if (bytes_[at_] != kind)
            return false;
        ++at_;
        return true;
    }
    std::optional<std::uint64_t> eight() {
        if (bytes_.size() - at_ < 8)
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 8;
        return value;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace orv::platform::bytes
