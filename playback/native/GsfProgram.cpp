#include "playback/native/GsfProgram.hpp"
#include "platform/bytes/LittleEndian.hpp"
#include "playback/api/Psf.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace orv::playback::native::gsf {

namespace {

using platform::bytes::le32;

constexpr std::size_t PSF_HEADER = api::Psf::HEADER_SIZE;
constexpr std::size_t PROGRAM_HEADER = 12;  // entry point, load offset, code size
constexpr std::uint64_t MULTIBOOT_LIMIT = 0x40000;
constexpr std::uint64_t CARTRIDGE_LIMIT = 0x2000000;
constexpr std::uint32_t MULTIBOOT_BASE = 0x2000000;
constexpr std::size_t MAX_NAME_IN_MESSAGE = 80;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The zlib state of one program, ended on every path.
struct Inflater {
    z_stream stream{};
    bool open = false;
    ~Inflater() {
        if (open) {
            inflateEnd(&stream);
        }
    }
};

class Assembler {
  public:
    Assembler(std::span<const Entry> entries, Image& image, std::string& error)
        : entries_(entries), image_(image), error_(error) {}

    bool load(std::span<const std::uint8_t> file, int depth) {
        if (!api::Psf::isGsf(file)) {
            return fail("Not a Game Boy Advance music file");
        }
        const std::uint64_t reserved = le32(file, 4);
        const std::uint64_t programSize = le32(file, 8);
        if (PSF_HEADER + reserved + programSize > file.size()) {
            return fail("A GSF file is cut short");
        }
        if (depth > MAX_LIBRARY_DEPTH) {
            return fail("A GSF song's libraries name each other without end");
        }
        const std::span<const std::uint8_t> area = tagArea(file);
        const std::string_view tags(reinterpret_cast<const char*>(area.data()), area.size());
        if (!loadLibrary(tags, "_lib", depth)) {
            return false;
        }
        if (programSize > 0 && !loadProgram(file.subspan(PSF_HEADER + reserved, programSize))) {
            return false;
        }
        for (int n = 2; n <= MAX_LIBRARY_DEPTH; ++n) {
            const std::string key = "_lib" + std::to_string(n);
            if (!tagValue(tags, key)) {
                break;
            }
            if (!loadLibrary(tags, key, depth)) {
                return false;
            }
        }
        return true;
    }

  private:
    bool fail(std::string sentence) {
        error_ = std::move(sentence);
        return false;
    }

    // True when the tag is absent or its library loaded.
    bool loadLibrary(std::string_view tags, std::string_view key, int depth) {
        const std::optional<std::string_view> name = tagValue(tags, key);
        if (!name) {
            return true;
        }
        for (std::size_t i = 1; i < entries_.size(); ++i) {
            if (equalsIgnoringAsciiCase(entries_[i].name, *name)) {
                return load(entries_[i].data, depth + 1);
            }
        }
        return fail("The library this song is played with is missing: " +
                    std::string(name->substr(0, MAX_NAME_IN_MESSAGE)));
    }

    bool loadProgram(std::span<const std::uint8_t> compressed) {
        Inflater z;
        const int init = inflateInit(&z.stream);
        if (init == Z_MEM_ERROR) {
            return fail("Out of memory");
        }
        if (init != Z_OK) {
            return fail("A GSF file's program does not unpack");
        }
        z.open = true;
        std::uint8_t header[PROGRAM_HEADER];
        // The PSF reader bounds the program size below 2^31, so it fits zlib's 32-bit counts.
        z.stream.next_in = const_cast<Bytef*>(compressed.data());
        z.stream.avail_in = static_cast<uInt>(compressed.size());
        z.stream.next_out = header;
        z.stream.avail_out = PROGRAM_HEADER;
        const int first = inflate(&z.stream, Z_SYNC_FLUSH);
        if ((first != Z_OK && first != Z_STREAM_END) || z.stream.avail_out != 0) {
            return fail("A GSF file's program does not unpack");
        }
        const bool multiboot = (le32(header, 0) >> 24) == 2;
        const std::uint32_t offset = le32(header, 4);
        const std::uint64_t codeSize = le32(header, 8);
        const std::uint64_t limit = multiboot ? MULTIBOOT_LIMIT : CARTRIDGE_LIMIT;
        const std::uint64_t loadOffset =
            multiboot ? static_cast<std::uint32_t>(offset - MULTIBOOT_BASE) : (offset & (CARTRIDGE_LIMIT - 1));
        if (image_.loaded && image_.multiboot != multiboot) {
            return fail("A GSF song and its library are for different places in memory");
        }
        if (codeSize > limit || loadOffset > limit || loadOffset + codeSize > limit) {
            return fail("A GSF file's program is larger than a cartridge");
        }
        if (loadOffset + codeSize > image_.bytes.size()) {
            try {
                image_.bytes.resize(loadOffset + codeSize, 0);
            } catch (const std::bad_alloc&) {
                return fail("Out of memory");
            }
        }
        if (codeSize > 0) {
            z.stream.next_out = image_.bytes.data() + loadOffset;
            z.stream.avail_out = static_cast<uInt>(codeSize);
            inflate(&z.stream, Z_FINISH);
            if (z.stream.avail_out != 0) {
                return fail("A GSF file's program is shorter than it says");
            }
        }
        if (!image_.loaded) {
            image_.loaded = true;
            image_.multiboot = multiboot;
        }
        return true;
    }

    std::span<const Entry> entries_;
    Image& image_;
    std::string& error_;
};

}  // namespace

std::optional<std::vector<Entry>> readEntries(std::span<const std::uint8_t> input, std::string& error) {
    std::vector<Entry> entries;
    if (input.size() <= 4 || std::memcmp(input.data(), "FTSB", 4) != 0 || input[4] != 1) {
        entries.push_back({{}, input});
        return entries;
    }
    std::size_t at = 5;
    const auto cutShort = [&error]() {
        error = "A song's files are cut short";
        return std::nullopt;
    };
    if (at == input.size()) {
        return cutShort();
    }
    while (at < input.size()) {
        if (entries.size() == MAX_ENTRIES || input.size() - at < 2) {
            return cutShort();
        }
        const std::size_t nameLength = input[at] | static_cast<std::size_t>(input[at + 1]) << 8;
        at += 2;
        if (input.size() - at < nameLength || input.size() - at - nameLength < 4) {
            return cutShort();
        }
        const std::string_view name(reinterpret_cast<const char*>(input.data() + at), nameLength);
        at += nameLength;
        const std::size_t dataLength = le32(input, at);
        at += 4;
        if (input.size() - at < dataLength) {
            return cutShort();
        }
        entries.push_back({name, input.subspan(at, dataLength)});
        at += dataLength;
    }
    return entries;
}

bool assemble(std::span<const Entry> entries, Image& image, std::string& error) {
    Assembler assembler(entries, image, error);
    return assembler.load(entries[0].data, 0);
}

std::span<const std::uint8_t> tagArea(std::span<const std::uint8_t> file) {
    if (file.size() < PSF_HEADER) {
        return {};
    }
    const std::uint64_t start = PSF_HEADER + std::uint64_t{le32(file, 4)} + le32(file, 8);
    return start <= file.size() ? file.subspan(start) : std::span<const std::uint8_t>{};
}

std::optional<std::string_view> tagValue(std::string_view area, std::string_view key) {
    constexpr std::string_view MARKER = "[TAG]";
    if (area.size() <= MARKER.size() || !area.starts_with(MARKER)) {
        return std::nullopt;
    }
    std::size_t lineStart = MARKER.size();
    while (lineStart < area.size()) {
        std::size_t lineEnd = area.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = area.size();
        }
        std::string_view line = area.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.size() <= key.size() || !equalsIgnoringAsciiCase(line.substr(0, key.size()), key)) {
            continue;
        }
        line.remove_prefix(key.size());
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line.front() != '=') {
            continue;
        }
        line.remove_prefix(1);
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            return std::nullopt;
        }
        return line;
    }
    return std::nullopt;
}

std::int32_t volumeGain(std::string_view value) {
    constexpr std::int32_t UNITY = 256;
    std::int64_t integer = 0;
    std::size_t at = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        if (integer > 999) {
            return UNITY;
        }
        integer = integer * 10 + (value[at] - '0');
    }
    std::int64_t fraction = 0;
    std::int64_t scale = 1;
    if (at < value.size() && value[at] == '.') {
        if (value.size() == 1) {
            return UNITY;
        }
        int digits = 0;
        for (++at; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
            if (digits < 5) {
                fraction = fraction * 10 + (value[at] - '0');
                scale *= 10;
                ++digits;
            }
        }
    }
    if (at != value.size()) {
        return UNITY;
    }
    const std::int64_t gain = integer * 256 + (fraction * 256 + scale / 2) / scale;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(gain, 16, 4096));
}

}  // namespace orv::playback::native::gsf
