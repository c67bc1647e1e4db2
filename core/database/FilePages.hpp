#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::core::database {

// One value of a stored record, of the type the file gives it.
struct StoredValue {
    enum class Kind { NUL, INTEGER, REAL, TEXT, BLOB };
    Kind kind = Kind::NUL;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string bytes{};  // a text's or a blob's bytes, as stored
    bool operator==(const StoredValue&) const = default;
};

// One cell's record: a table's row under its rowid, or an index's entry (the indexed values, then the rowid; its
// `rowid` field stays 0).
struct StoredRecord {
    std::int64_t rowid = 0;
    std::vector<StoredValue> values{};
    bool operator==(const StoredRecord&) const = default;
};

enum class TreeKind { TABLE, INDEX };

// The records a b-tree, or one page of one, still holds.
struct StoredTree {
    std::vector<StoredRecord> records{};
    bool whole = false;  // every page and cell under the root read as part of this tree
    bool operator==(const StoredTree&) const = default;
};

// A b-tree that no readTree reached, found from its pages alone: `root` is its top page, one that no other such
// page links to (or, among pages that only link to each other, the lowest).
struct FoundTree {
    std::uint32_t root = 0;
    StoredTree tree{};
    bool operator==(const FoundTree&) const = default;
};

// An SQLite database file read as its pages, without SQLite, so that what a damaged file still holds can be read
// past the parts that do not read: a damaged header (the page size is then found from the pages themselves), a
// damaged interior page (the pages under it are still found), a file cut short. The committed pages of its
// write-ahead log stand in for the file's, as SQLite reads them. Every offset, size and page number read is
// checked against the bytes at hand; what does not check out is left unread. Text is taken as UTF-8. A page is
// read as one overflow chain's at most once, so the whole reading is linear in the file's pages however its cells
// link them.
// Thread affinity: one thread at a time.
class FilePages {
  public:
    FilePages(std::vector<std::uint8_t> file, const std::vector<std::uint8_t>& log);

    std::uint32_t pageSize() const { return pageSize_; }  // 0 when no page size fits the bytes
    std::uint32_t pageCount() const { return pageCount_; }
    bool headerRead() const { return headerRead_; }  // the file's own header gave the page size
    // The user version the header holds (the log's newest committed page 1 standing in); none when it does not read.
    std::optional<std::int32_t> userVersion() const;

    // The records of the b-tree rooted at page `root` (page 1 is the schema table's); its pages count as reached.
    StoredTree readTree(std::uint32_t root, TreeKind kind);
    // The trees of `kind` made of the pages no readTree reached and the free list does not hold, each read from
    // its top page down as readTree reads (and its pages then reached), in the order of their top pages: the trees
    // the schema table no longer names, and the parts of trees below a damaged page. A tree's top page may be a
    // leaf alone; one holding no records is among them.
    std::vector<FoundTree> unreachedTrees(TreeKind kind);

  private:
    void markFreeList(std::uint32_t trunk, std::uint32_t count);

    std::vector<std::uint8_t> image_;
    std::uint32_t pageSize_ = 0;
    std::uint32_t usable_ = 0;
    std::uint32_t pageCount_ = 0;
    bool headerRead_ = false;
    std::vector<bool> reached_;  // by page number
    std::vector<bool> free_;
    std::vector<bool> overflowed_;  // pages read as part of an overflow chain
};

}  // namespace orv::core::database
