#pragma once

// Tar archives made in code for the tests of the tar reader and of tar.xz packs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "testing/BytesOf.hpp"

namespace orv::testing {

// One 512-byte header. `sizeField` replaces the octal size when not empty; `ustar` writes the magic and the prefix.
struct TarHeader {
    std::string name;
    int64_t size = 0;
    char type = '0';
    bool ustar = true;
    std::string prefix;
    std::string sizeField;
    bool signedChecksum = false;  // as old writers summed the bytes
    std::string extraAt345;       // written at 345 even without the ustar magic

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> h(512, 0);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 100), h.begin());
        std::memcpy(h.data() + 100, "0000644", 7);
        std::memcpy(h.data() + 108, "0001750", 7);
        std::memcpy(h.data() + 116, "0001750", 7);
        if (sizeField.empty()) {
            char field[13];
            std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(size));
            std::memcpy(h.data() + 124, field, 11);
        } else {
            std::copy_n(sizeField.begin(), std::min<size_t>(sizeField.size(), 12), h.begin() + 124);
        }
        std::memcpy(h.data() + 136, "14547140671", 11);
        h[156] = static_cast<uint8_t>(type);
        if (ustar) {
            std::memcpy(h.data() + 257,
                        "ustar\0"
                        "00",
                        8);
            std::copy_n(prefix.begin(), std::min<size_t>(prefix.size(), 155), h.begin() + 345);
        }
        std::copy_n(extraAt345.begin(), std::min<size_t>(extraAt345.size(), 155), h.begin() + 345);
        std::fill(h.begin() + 148, h.begin() + 156, ' ');
        int64_t sum = 0;
        for (const uint8_t b : h) {
            sum += signedChecksum ? static_cast<int8_t>(b) : b;
        }
        char field[9];
        std::snprintf(field, sizeof field, "%06llo", static_cast<unsigned long long>(sum));
        std::memcpy(h.data() + 148, field, 7);  // six digits, NUL, and the space stays
        return h;
    }
};

// Appends a header and its data padded to 512 bytes.
inline void addEntry(std::vector<uint8_t>& tar, const TarHeader& header, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> h = header.bytes();
    tar.insert(tar.end(), h.begin(), h.end());
    tar.insert(tar.end(), data.begin(), data.end());
    tar.insert(tar.end(), (512 - data.size() % 512) % 512, 0);
}

inline void addFile(std::vector<uint8_t>& tar, const std::string& name, const std::vector<uint8_t>& data) {
    addEntry(tar, TarHeader{.name = name, .size = static_cast<int64_t>(data.size())}, data);
}

// A pax record "<length> <key>=<value>\n" whose length counts itself.
inline std::string paxRecord(const std::string& key, const std::string& value) {
    const std::string body = " " + key + "=" + value + "\n";
    size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) {
        ++length;
    }
    return std::to_string(length) + body;
}

inline void addPax(std::vector<uint8_t>& tar, const std::string& records, char type = 'x') {
    addEntry(tar, TarHeader{.name = "PaxHeaders/x", .size = static_cast<int64_t>(records.size()), .type = type},
             bytesOf(records));
}

inline void addLongName(std::vector<uint8_t>& tar, const std::string& name) {
    addEntry(tar, TarHeader{.name = "././@LongLink", .size = static_cast<int64_t>(name.size()), .type = 'L'},
             bytesOf(name));
}

inline void addEnd(std::vector<uint8_t>& tar) {
    tar.insert(tar.end(), 1024, 0);
}

}  // namespace orv::testing
