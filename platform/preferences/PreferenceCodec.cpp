#include "platform/preferences/PreferenceCodec.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Utf8.hpp"

namespace orv::platform::preferences {
namespace {

enum WireType : uint8_t { VARINT = 0, FIXED64 = 1, LENGTH_DELIMITED = 2, FIXED32 = 5 };

constexpr uint32_t FILE_ENTRY = 1;
constexpr uint32_t ENTRY_KEY = 1;
constexpr uint32_t ENTRY_VALUE = 2;
constexpr uint32_t VALUE_BOOLEAN = 1;
constexpr uint32_t VALUE_INTEGER = 2;
constexpr uint32_t VALUE_TEXT = 3;

void putVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

void putTag(std::vector<uint8_t>& out, uint32_t field, WireType type) {
    putVarint(out, (uint64_t{field} << 3) | type);
}

void putBytes(std::vector<uint8_t>& out, uint32_t field, std::span<const uint8_t> bytes) {
    putTag(out, field, LENGTH_DELIMITED);
    putVarint(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void putText(std::vector<uint8_t>& out, uint32_t field, std::string_view text) {
    putBytes(out, field, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::vector<uint8_t> encodeValue(const PreferenceValue& value) {
    std::vector<uint8_t> out;
    if (const bool* flag = std::get_if<bool>(&value)) {
        putTag(out, VALUE_BOOLEAN, VARINT);
        putVarint(out, *flag ? 1 : 0);
    } else if (const int64_t* number = std::get_if<int64_t>(&value)) {
        putTag(out, VALUE_INTEGER, VARINT);
        putVarint(out, static_cast<uint64_t>(*number));
    } else {
        putText(out, VALUE_TEXT, std::get<std::string>(value));
    }
    return out;
}

// Reads one message's fields, bounds-checked; every failure names what was wrong.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ == bytes_.size(); }

    uint64_t varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd())
                fail("a number runs past the end");
            uint8_t byte = bytes_[position_++];
            if (shift == 63 && byte > 1)
                fail("a number is longer than 64 bits");
            value |= uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        fail("a number is longer than 64 bits");
    }

    std::pair<uint32_t, WireType> tag() {
        uint64_t tag = varint();
        uint64_t field = tag >> 3;
        if (field == 0 || field > 0x1FFFFFFF)
            fail("a field number is out of range");
        return {static_cast<uint32_t>(field), static_cast<WireType>(tag & 7)};
    }

    std::span<const uint8_t> lengthDelimited() {
        uint64_t length = varint();
        if (length > bytes_.size() - position_)
            fail("a field runs past the end");
        auto part = bytes_.subspan(position_, static_cast<size_t>(length));
        position_ += static_cast<size_t>(length);
        return part;
    }

    void skip(WireType type) {
        switch (type) {
            case VARINT:
                varint();
                return;
            case LENGTH_DELIMITED:
                lengthDelimited();
                return;
            case FIXED64:
                advance(8);
                return;
            case FIXED32:
                advance(4);
                return;
            default:
                fail("a field has an unknown wire type");
        }
    }

    [[noreturn]] static void fail(const std::string& reason) { throw PreferenceFileCorrupt(reason); }

  private:
    void advance(size_t count) {
        if (count > bytes_.size() - position_)
            fail("a field runs past the end");
        position_ += count;
    }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

std::string textOf(std::span<const uint8_t> bytes) {
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::isValidUtf8(text))
        Reader::fail("a text is not valid UTF-8");
    return text;
}

PreferenceValue decodeValue(std::span<const uint8_t> bytes) {
    Reader reader(bytes);
    std::optional<PreferenceValue> value;
    while (!reader.atEnd()) {
        auto [field, type] = reader.tag();
        if (field == VALUE_BOOLEAN && type == VARINT) {
            value = reader.varint() != 0;
        } else if (field == VALUE_INTEGER && type == VARINT) {
            value = static_cast<int64_t>(reader.varint());
        } else if (field == VALUE_TEXT && type == LENGTH_DELIMITED) {
            value = textOf(reader.lengthDelimited());
        } else {
            reader.skip(type);
        }
    }
    if (!value)
        Reader::fail("an entry has no value");
    return *value;
}

}  // namespace

namespace PreferenceCodec {

std::vector<uint8_t> encode(const PreferenceMap& map) {
    std::vector<uint8_t> out;
    for (const auto& [key, value] : map) {
        std::vector<uint8_t> entry;
        putText(entry, ENTRY_KEY, key);
        putBytes(entry, ENTRY_VALUE, encodeValue(value));
        putBytes(out, FILE_ENTRY, entry);
    }
    return out;
}

PreferenceMap decode(std::span<const uint8_t> bytes) {
    PreferenceMap map;
    Reader file(bytes);
    while (!file.atEnd()) {
        auto [field, type] = file.tag();
        if (field != FILE_ENTRY || type != LENGTH_DELIMITED) {
            file.skip(type);
            continue;
        }
        Reader entry(file.lengthDelimited());
        std::optional<std::string> key;
        std::optional<PreferenceValue> value;
        while (!entry.atEnd()) {
            auto [entryField, entryType] = entry.tag();
            if (entryField == ENTRY_KEY && entryType == LENGTH_DELIMITED) {
                key = textOf(entry.lengthDelimited());
            } else if (entryField == ENTRY_VALUE && entryType == LENGTH_DELIMITED) {
                value = decodeValue(entry.lengthDelimited());
            } else {
                entry.skip(entryType);
            }
        }
        if (!key)
            Reader::fail("an entry has no key");
        if (!value)
            Reader::fail("the entry '" + *key + "' has no value");
        map.insert_or_assign(std::move(*key), std::move(*value));
    }
    return map;
}

}  // namespace PreferenceCodec
}  // namespace orv::platform::preferences
