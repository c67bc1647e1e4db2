// Design note. The file as it is read here (every integer big-endian):
// - The header, the first 100 bytes of page 1: "SQLite format 3\0", the page size at 16 (1 standing for 65536),
//   the bytes reserved at the end of each page at 20, the free list's first trunk page at 32 and its page count
//   at 36. When it does not read, the page size is the one at which the most pages read as b-tree pages (a page
//   read at a size smaller than its own has its cells past the end, one read at a larger size is counted only
//   every other time), and no bytes are reserved.
// - A b-tree page: a header (at 100 on page 1, at 0 elsewhere) giving its type (2 index interior, 5 table
//   interior, 10 index leaf, 13 table leaf), its first free block, its cell count, where its cell area starts,
//   its fragmented bytes and, on an interior page, its right-most child; then the 2-byte offsets of its cells.
// - A cell: table leaf: payload size, rowid, payload; table interior: left child, rowid; index leaf: payload
//   size, payload; index interior: left child, payload size, payload. A payload too large for its page keeps a
//   part there (so much as the rule in payload() says) and the rest on a chain of overflow pages, each beginning
//   with the next one's number.
// - A record: the size of its header, each value's serial type, then the values.
// - The write-ahead log: a 32-byte header (magic, format, page size, checkpoint, two salts, checksum), then frames,
//   each a 24-byte header (page number; the page count after a commit, else 0; the salts; the running checksum)
//   and a page. Frames count while their salts and checksums match, up to the last commit among them.
#include "core/database/FilePages.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/text/Utf8.hpp"

namespace orv::core::database {

namespace {

constexpr std::uint32_t SMALLEST_PAGE = 512;
constexpr std::uint32_t LARGEST_PAGE = 65536;
constexpr std::uint32_t SMALLEST_USABLE = 480;
constexpr std::uint8_t INDEX_INTERIOR = 2;
constexpr std::uint8_t TABLE_INTERIOR = 5;
constexpr std::uint8_t INDEX_LEAF = 10;
constexpr std::uint8_t TABLE_LEAF = 13;

std::uint32_t u16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool isPageSize(std::uint32_t size) {
    return size >= SMALLEST_PAGE && size <= LARGEST_PAGE && (size & (size - 1)) == 0;
}

// A varint of 1 to 9 bytes that ends before `end`; `p` is moved past it.
bool varint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end)
            return false;
        const std::uint8_t byte = *p++;
        if (i == 8) {
            value = value << 8 | byte;
            return true;
        }
        value = value << 7 | (byte & 0x7f);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// A big-endian two's-complement integer of `size` bytes.
std::int64_t signedInteger(const std::uint8_t* p, std::size_t size) {
    std::uint64_t value = (p[0] & 0x80) ? ~std::uint64_t{0} : 0;
    for (std::size_t i = 0; i < size; ++i)
        value = value << 8 | p[i];
    return static_cast<std::int64_t>(value);
}

// The values of a record; false when its header and body do not agree or a value is of no type.
bool decodeRecord(const std::string& payload, std::vector<StoredValue>& values) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(payload.data());
    const std::uint8_t* end = begin + payload.size();
    const std::uint8_t* p = begin;
    std::uint64_t headerSize = 0;
    if (!varint(p, end, headerSize) || headerSize < static_cast<std::uint64_t>(p - begin) ||
        headerSize > payload.size())
        return false;
    const std::uint8_t* headerEnd = begin + headerSize;
    std::vector<std::uint64_t> types;
    while (p < headerEnd) {
        std::uint64_t type = 0;
        if (!varint(p, headerEnd, type))
            return false;
        types.push_back(type);
    }
    const std::uint8_t* body = headerEnd;
    values.clear();
    values.reserve(types.size());
    for (std::uint64_t type : types) {
        static constexpr std::size_t INTEGER_SIZES[] = {0, 1, 2, 3, 4, 6, 8};
        StoredValue value;
        std::uint64_t size = 0;
        if (type >= 1 && type <= 6) {
            size = INTEGER_SIZES[type];
        } else if (type == 7) {
            size = 8;
        } else if (type == 10 || type == 11) {
            return false;
        } else if (type >= 12) {
            size = (type - 12) / 2;
        }
        if (size > static_cast<std::uint64_t>(end - body))
            return false;
        if (type >= 1 && type <= 6) {
            value.kind = StoredValue::Kind::INTEGER;
            value.integer = signedInteger(body, size);
        } else if (type == 7) {
            const std::uint64_t bits = static_cast<std::uint64_t>(signedInteger(body, 8));
            value.kind = StoredValue::Kind::REAL;
            std::memcpy(&value.real, &bits, sizeof bits);
        } else if (type == 8 || type == 9) {
            value.kind = StoredValue::Kind::INTEGER;
            value.integer = type == 9 ? 1 : 0;
        } else if (type >= 12) {
            value.kind = type % 2 ? StoredValue::Kind::TEXT : StoredValue::Kind::BLOB;
            value.bytes.assign(reinterpret_cast<const char*>(body), static_cast<std::size_t>(size));
            if (value.kind == StoredValue::Kind::TEXT && !platform::text::isValidUtf8(value.bytes))
                return false;
        }
        body += size;
        values.push_back(std::move(value));
    }
    return body == end;
}

// The write-ahead log's committed pages, as SQLite reads them when it finds the log without its index.
struct CommittedLog {
    std::uint32_t pageSize = 0;  // 0: no log, or none that reads
    std::uint32_t pageCount = 0;
    std::map<std::uint32_t, const std::uint8_t*> pages;  // the newest committed frame of each page
};

void checksum(const std::uint8_t* data, std::size_t size, bool bigEndian, std::uint32_t& s0, std::uint32_t& s1) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint32_t x0 = u32(data + i);
        std::uint32_t x1 = u32(data + i + 4);
        if (!bigEndian) {
            x0 = __builtin_bswap32(x0);
            x1 = __builtin_bswap32(x1);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

CommittedLog readLog(const std::vector<std::uint8_t>& log) {
    CommittedLog committed;
    constexpr std::size_t HEADER = 32;
    constexpr std::size_t FRAME_HEADER = 24;
    if (log.size() < HEADER)
        return committed;
    const std::uint8_t* header = log.data();
    const std::uint32_t magic = u32(header);
    const std::uint32_t pageSize = u32(header + 8);
    if ((magic != 0x377f0682 && magic != 0x377f0683) || !isPageSize(pageSize))
        return committed;
    const bool bigEndian = magic & 1;
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    checksum(header, 24, bigEndian, s0, s1);
    if (s0 != u32(header + 24) || s1 != u32(header + 28))
        return committed;
    std::map<std::uint32_t, const std::uint8_t*> pending;
    for (std::size_t at = HEADER; at + FRAME_HEADER + pageSize <= log.size(); at += FRAME_HEADER + pageSize) {
        const std::uint8_t* frame = log.data() + at;
        if (u32(frame) == 0 || u32(frame + 8) != u32(header + 16) || u32(frame + 12) != u32(header + 20))
            break;
        checksum(frame, 8, bigEndian, s0, s1);
        checksum(frame + FRAME_HEADER, pageSize, bigEndian, s0, s1);
        if (s0 != u32(frame + 16) || s1 != u32(frame + 20))
            break;
        pending[u32(frame)] = frame + FRAME_HEADER;
        if (const std::uint32_t pageCount = u32(frame + 4)) {
            for (const auto& [number, page] : pending)
                committed.pages[number] = page;
            pending.clear();
            committed.pageCount = pageCount;
            committed.pageSize = pageSize;
        }
    }
    return committed;
}

// One b-tree page's header, read.
struct Page {
    const std::uint8_t* data = nullptr;  // the page's first byte
    std::uint8_t type = 0;
    std::uint32_t cells = 0;
    std::uint32_t pointers = 0;  // where the cells' offsets begin
    std::uint32_t rightChild = 0;
};

// The image's pages at one page size.
struct Pages {
    const std::vector<std::uint8_t>& image;
    std::uint32_t pageSize;
    std::uint32_t usable;  // the bytes of a page before those reserved at its end
    std::uint32_t count;
    std::vector<bool>* overflowed = nullptr;  // by page number: read as part of a chain before (none: no chains)

    const std::uint8_t* dataOf(std::uint32_t number) const {
        return image.data() + std::uint64_t{number - 1} * pageSize;
    }

    // The b-tree page header of page `number`; false when it is none.
    bool pageAt(std::uint32_t number, Page& page) const {
        if (pageSize == 0 || number == 0 || number > count || std::uint64_t{number} * pageSize > image.size())
            return false;
        const std::uint8_t* data = dataOf(number);
        const std::uint32_t at = number == 1 ? 100 : 0;
        const std::uint8_t type = data[at];
        if (type != INDEX_INTERIOR && type != TABLE_INTERIOR && type != INDEX_LEAF && type != TABLE_LEAF)
            return false;
        const bool interior = type == INDEX_INTERIOR || type == TABLE_INTERIOR;
        const std::uint32_t pointers = at + (interior ? 12 : 8);
        if (pointers > usable)
            return false;
        const std::uint32_t cells = u16(data + at + 3);
        std::uint32_t content = u16(data + at + 5);
        if (content == 0)
            content = 65536;
        const std::uint32_t firstCell = pointers + 2 * cells;
        if (firstCell > usable || content > usable || (cells > 0 && content < firstCell))
            return false;
        page.data = data;
        page.type = type;
        page.cells = cells;
        page.pointers = pointers;
        page.rightChild = interior ? u32(data + at + 8) : 0;
        return true;
    }

    // Whether every cell of the page begins inside its cell area: at a page size not its own, a page's header may
    // read, its cells hardly ever.
    bool cellsInPlace(const Page& page) const {
        const std::uint32_t firstCell = page.pointers + 2 * page.cells;
        for (std::uint32_t i = 0; i < page.cells; ++i) {
            const std::uint32_t offset = u16(page.data + page.pointers + 2 * i);
            if (offset < firstCell || offset + 4 > usable)
                return false;
        }
        return true;
    }

    // The payload of `size` bytes whose part on the page begins at `local`: all of it when it fits the page, else
    // the part the page keeps and the rest from the overflow chain.
    bool payload(const std::uint8_t* local, const std::uint8_t* end, std::uint64_t size, bool table,
                 std::string& out) const {
        const std::uint64_t u = usable;
        if (size > std::uint64_t{count} * u)
            return false;
        const std::uint64_t most = table ? u - 35 : (u - 12) * 64 / 255 - 23;
        if (size <= most) {
            if (size > static_cast<std::uint64_t>(end - local))
                return false;
            out.assign(reinterpret_cast<const char*>(local), static_cast<std::size_t>(size));
            return true;
        }
        const std::uint64_t least = (u - 12) * 32 / 255 - 23;
        const std::uint64_t fitted = least + (size - least) % (u - 4);
        const std::uint64_t kept = fitted <= most ? fitted : least;
        if (kept + 4 > static_cast<std::uint64_t>(end - local))
            return false;
        out.assign(reinterpret_cast<const char*>(local), static_cast<std::size_t>(kept));
        std::uint32_t next = u32(local + kept);
        std::uint64_t remaining = size - kept;
        while (remaining > 0) {
            // A page in a chain of its own or of another cell's is no overflow page of this one.
            if (!overflowed || next < 2 || next > count || (*overflowed)[next])
                return false;
            (*overflowed)[next] = true;
            const std::uint8_t* data = dataOf(next);
            const std::uint64_t take = std::min(remaining, u - 4);
            out.append(reinterpret_cast<const char*>(data + 4), static_cast<std::size_t>(take));
            remaining -= take;
            next = u32(data);
        }
        return true;
    }

    // The left child of cell `cell` of an interior page, without reading its payload; 0 when it does not read.
    std::uint32_t childAt(const Page& page, std::uint32_t cell) const {
        const std::uint32_t offset = u16(page.data + page.pointers + 2 * cell);
        if (offset < page.pointers + 2 * page.cells || offset + 4 > usable)
            return 0;
        return u32(page.data + offset);
    }

    // Cell `cell` of the page: its record (a table interior cell has none, only its rowid) and its left child (0
    // on a leaf).
    bool readCell(const Page& page, std::uint32_t cell, StoredRecord& record, std::uint32_t& child) const {
        const std::uint32_t offset = u16(page.data + page.pointers + 2 * cell);
        if (offset < page.pointers + 2 * page.cells || offset + 4 > usable)
            return false;
        const std::uint8_t* p = page.data + offset;
        const std::uint8_t* end = page.data + usable;
        record = {};
        child = 0;
        if (page.type == TABLE_INTERIOR || page.type == INDEX_INTERIOR) {
            child = u32(p);
            p += 4;
        }
        std::uint64_t value = 0;
        if (page.type == TABLE_INTERIOR)
            return varint(p, end, value);
        if (!varint(p, end, value))
            return false;
        const std::uint64_t size = value;
        if (page.type == TABLE_LEAF) {
            if (!varint(p, end, value))
                return false;
            record.rowid = static_cast<std::int64_t>(value);
        }
        std::string bytes;
        return payload(p, end, size, page.type == TABLE_LEAF, bytes) && decodeRecord(bytes, record.values);
    }
};

std::uint32_t pagesIn(std::size_t bytes, std::uint32_t pageSize) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / pageSize, 0x7fffffffu));
}

}  // namespace

FilePages::FilePages(std::vector<std::uint8_t> file, const std::vector<std::uint8_t>& log) : image_(std::move(file)) {
    const CommittedLog committed = readLog(log);
    if (committed.pageSize) {
        // The log gives the page size (its header is checked) and the page count of its last commit.
        pageSize_ = committed.pageSize;
        // Every page of a commit is in the file or in the log: the pages past the file's end are all in the log.
        const std::uint32_t inFile = pagesIn(image_.size(), pageSize_);
        const std::uint32_t highest = committed.pages.empty() ? 0 : committed.pages.rbegin()->first;
        const auto most = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{inFile} + committed.pages.size(), 0x7fffffffu));
        pageCount_ = std::min({committed.pageCount, std::max(inFile, highest), most});
        image_.resize(std::uint64_t{pageCount_} * pageSize_);
        for (const auto& [number, page] : committed.pages) {
            if (number <= pageCount_)
                std::memcpy(image_.data() + std::uint64_t{number - 1} * pageSize_, page, pageSize_);
        }
    }
    std::uint32_t stated = 0;
    std::uint32_t reserved = 0;
    if (image_.size() >= 100 && std::memcmp(image_.data(), "SQLite format 3", 16) == 0) {
        stated = u16(image_.data() + 16);
        stated = stated == 1 ? LARGEST_PAGE : stated;
        reserved = image_[20];
    }
    Page page;
    if (isPageSize(stated) && stated - reserved >= SMALLEST_USABLE && (!pageSize_ || pageSize_ == stated) &&
        Pages{image_, stated, stated - reserved, pagesIn(image_.size(), stated)}.pageAt(1, page)) {
        pageSize_ = stated;
        usable_ = stated - reserved;
        headerRead_ = true;
    }
    if (!pageSize_) {
        std::uint32_t best = 0;
        for (std::uint32_t size = SMALLEST_PAGE; size <= LARGEST_PAGE; size *= 2) {
            const Pages pages{image_, size, size, pagesIn(image_.size(), size)};
            std::uint32_t score = 0;
            for (std::uint32_t number = 1; number <= pages.count; ++number) {
                if (pages.pageAt(number, page) && pages.cellsInPlace(page))
                    ++score;
            }
            if (score > best) {
                best = score;
                pageSize_ = size;
            }
        }
    }
    if (!pageSize_)
        return;
    if (!usable_)
        usable_ = pageSize_;
    if (!committed.pageSize)
        pageCount_ = pagesIn(image_.size(), pageSize_);
    reached_.assign(std::size_t{pageCount_} + 1, false);
    overflowed_.assign(std::size_t{pageCount_} + 1, false);
    free_.assign(std::size_t{pageCount_} + 1, false);
    if (headerRead_)
        markFreeList(u32(image_.data() + 32), u32(image_.data() + 36));
}

void FilePages::markFreeList(std::uint32_t trunk, std::uint32_t count) {
    const Pages pages{image_, pageSize_, usable_, pageCount_};
    for (std::uint32_t steps = 0; trunk != 0 && count != 0 && steps < pageCount_; ++steps) {
        if (trunk > pageCount_ || free_[trunk])
            return;
        free_[trunk] = true;
        const std::uint8_t* data = pages.dataOf(trunk);
        const std::uint32_t leaves = u32(data + 4);
        if (leaves > usable_ / 4 - 2)
            return;
        for (std::uint32_t i = 0; i < leaves; ++i) {
            const std::uint32_t leaf = u32(data + 8 + 4 * i);
            if (leaf >= 1 && leaf <= pageCount_)
                free_[leaf] = true;
        }
        trunk = u32(data);
    }
}

std::optional<std::int32_t> FilePages::userVersion() const {
    if (!headerRead_)
        return std::nullopt;
    return static_cast<std::int32_t>(u32(image_.data() + 60));
}

StoredTree FilePages::readTree(std::uint32_t root, TreeKind kind) {
    const Pages pages{image_, pageSize_, usable_, pageCount_, &overflowed_};
    const std::uint8_t leaf = kind == TreeKind::TABLE ? TABLE_LEAF : INDEX_LEAF;
    const std::uint8_t interior = kind == TreeKind::TABLE ? TABLE_INTERIOR : INDEX_INTERIOR;
    StoredTree tree;
    tree.whole = true;
    std::vector<std::uint32_t> pending{root};
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        Page page;
        if (number == 0 || number > pageCount_ || reached_[number] || !pages.pageAt(number, page) ||
            (page.type != leaf && page.type != interior)) {
            tree.whole = false;
            continue;
        }
        reached_[number] = true;
        for (std::uint32_t i = 0; i < page.cells; ++i) {
            StoredRecord record;
            std::uint32_t child = 0;
            if (!pages.readCell(page, i, record, child)) {
                tree.whole = false;
                continue;
            }
            if (page.type == interior)
                pending.push_back(child);
            if (page.type != TABLE_INTERIOR)
                tree.records.push_back(std::move(record));
        }
        if (page.type == interior)
            pending.push_back(page.rightChild);
    }
    return tree;
}

std::vector<FoundTree> FilePages::unreachedTrees(TreeKind kind) {
    const Pages pages{image_, pageSize_, usable_, pageCount_};
    const std::uint8_t leaf = kind == TreeKind::TABLE ? TABLE_LEAF : INDEX_LEAF;
    const std::uint8_t interior = kind == TreeKind::TABLE ? TABLE_INTERIOR : INDEX_INTERIOR;
    // The pages of such trees, and which of them another one links to.
    std::vector<std::uint32_t> found;
    std::vector<bool> linked(std::size_t{pageCount_} + 1, false);
    for (std::uint32_t number = 1; number <= pageCount_; ++number) {
        Page page;
        if (reached_[number] || free_[number] || overflowed_[number] || !pages.pageAt(number, page) ||
            (page.type != leaf && page.type != interior))
            continue;
        found.push_back(number);
        if (page.type != interior)
            continue;
        for (std::uint32_t i = 0; i <= page.cells; ++i) {
            const std::uint32_t child = i < page.cells ? pages.childAt(page, i) : page.rightChild;
            if (child != number && child <= pageCount_)
                linked[child] = true;
        }
    }
    std::vector<FoundTree> trees;
    // The top pages first, then what is left of pages that only link to each other.
    for (bool top : {true, false}) {
        for (std::uint32_t number : found) {
            if (reached_[number] || (top && linked[number]))
                continue;
            trees.push_back({number, readTree(number, kind)});
        }
    }
    std::sort(trees.begin(), trees.end(), [](const FoundTree& a, const FoundTree& b) { return a.root < b.root; });
    return trees;
}

}  // namespace orv::core::database
