#include "store_salvage.hpp"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace engine::detail {
namespace fs = std::filesystem;

std::string sqliteUri(const std::string& path, const std::string& query) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
            c == '_' || c == '-' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (!query.empty()) out += "?" + query;
    return out;
}

namespace {

using Rows = std::map<std::pair<std::string, std::string>, SalvagedRow>;

// The value column matches the row's type code (as this store writes them).
bool typeMatches(int code, int sqliteType) {
    switch (code) {
        case 0:
            return sqliteType == SQLITE_INTEGER;
        case 1:
            return sqliteType == SQLITE_FLOAT || sqliteType == SQLITE_INTEGER;
        case 2:
            return sqliteType == SQLITE_TEXT;
        default:
            return false;
    }
}

// What SQLite can still walk to: the table in key order from both ends, so damage in the middle
// of the walk still leaves the rows before it and after it.
void queryRows(const std::string& file, Rows& rows) {
    std::error_code ec;
    // Without a log beside it the file is read as it lies (no "-shm" is made next to the copy).
    const bool hasLog = fs::exists(file + "-wal", ec);
    sqlite3* db = nullptr;
    const std::string uri = sqliteUri(file, hasLog ? "mode=ro" : "mode=ro&immutable=1");
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 1000);
    for (const char* order : {"ASC", "DESC"}) {
        const std::string sql =
            std::string("SELECT ns, key, type, value FROM kv ORDER BY ns ") + order + ", key " + order;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            break;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_TEXT) continue;
            const int code = sqlite3_column_int(st, 2);
            if (sqlite3_column_type(st, 2) != SQLITE_INTEGER || !typeMatches(code, sqlite3_column_type(st, 3)))
                continue;
            SalvagedRow row;
            row.ns.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            row.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                           static_cast<size_t>(sqlite3_column_bytes(st, 1)));
            row.type = static_cast<StoreValueType>(code);
            if (code == 0) row.i = sqlite3_column_int64(st, 3);
            if (code == 1) row.f = sqlite3_column_double(st, 3);
            if (code == 2)
                row.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                             static_cast<size_t>(sqlite3_column_bytes(st, 3)));
            auto k = std::make_pair(row.ns, row.key);
            rows.emplace(std::move(k), std::move(row));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// ---- the file's pages, read directly -----------------------------------------------------------
// The table is a b-tree of index pages (WITHOUT ROWID): each cell holds one whole row. Reading
// every such page finds the rows of leaves that no longer hang from the tree.

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// SQLite's variable-length integer; false when it runs past `end`.
bool varint(const uint8_t*& p, const uint8_t* end, uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        if (i == 8) {
            out = out << 8 | b;
            return true;
        }
        out = out << 7 | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    return true;
}

std::string readAll(const std::string& path) {
    // A store is small; anything past this is not worth holding in memory for a salvage.
    constexpr std::streamsize kMax = 256ll << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string out(static_cast<size_t>(kMax), '\0');
    in.read(out.data(), kMax);
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

class PageImage {
public:
    PageImage(const std::string& main, const std::string& wal, uint32_t pageSize, uint32_t reserved)
        : main_(main), wal_(wal), pageSize_(pageSize), usable_(pageSize - reserved) {
        pageCount_ = static_cast<uint32_t>(main.size() / pageSize);
        readLog();
    }
    uint32_t pageCount() const { return pageCount_; }
    uint32_t usable() const { return usable_; }
    // Page `n` (from 1) as the last committed transaction left it; null when there is none.
    const uint8_t* page(uint32_t n) const {
        if (n == 0 || n > pageCount_) return nullptr;
        if (auto it = logged_.find(n); it != logged_.end())
            return reinterpret_cast<const uint8_t*>(wal_.data()) + it->second;
        const size_t at = static_cast<size_t>(n - 1) * pageSize_;
        if (at + pageSize_ > main_.size()) return nullptr;
        return reinterpret_cast<const uint8_t*>(main_.data()) + at;
    }

private:
    // Frames of committed transactions in the write-ahead log replace the file's pages.
    // As SQLite reads it: frames whose salts and running checksum hold, up to the last commit.
    void readLog() {
        const auto* w = reinterpret_cast<const uint8_t*>(wal_.data());
        if (wal_.size() < 32) return;
        const uint32_t magic = be32(w);
        if ((magic != 0x377f0682 && magic != 0x377f0683) || be32(w + 8) != pageSize_) return;
        const bool bigEndian = magic & 1;
        uint32_t sum[2] = {0, 0};
        checksum(w, 24, bigEndian, sum);
        if (sum[0] != be32(w + 24) || sum[1] != be32(w + 28)) return;
        const uint32_t salt1 = be32(w + 16), salt2 = be32(w + 20);
        std::map<uint32_t, size_t> pending;
        for (size_t at = 32; at + 24 + pageSize_ <= wal_.size(); at += 24 + pageSize_) {
            const uint8_t* f = w + at;
            if (be32(f + 8) != salt1 || be32(f + 12) != salt2) break;
            checksum(f, 8, bigEndian, sum);
            checksum(f + 24, pageSize_, bigEndian, sum);
            if (sum[0] != be32(f + 16) || sum[1] != be32(f + 20)) break;  // torn: never committed
            const uint32_t n = be32(f);
            if (n == 0) break;
            pending[n] = at + 24;
            if (be32(f + 4) != 0) {  // a commit: the database is this many pages long
                for (auto& [page, offset] : pending) logged_[page] = offset;
                pending.clear();
                pageCount_ = std::max(pageCount_, be32(f + 4));
            }
        }
    }

    // The log's running checksum over `n` bytes (a multiple of 8), in the log's byte order.
    static void checksum(const uint8_t* p, size_t n, bool bigEndian, uint32_t sum[2]) {
        auto word = [bigEndian](const uint8_t* q) {
            return bigEndian ? be32(q)
                             : static_cast<uint32_t>(q[3]) << 24 | static_cast<uint32_t>(q[2]) << 16 |
                                   static_cast<uint32_t>(q[1]) << 8 | q[0];
        };
        for (size_t i = 0; i + 8 <= n; i += 8) {
            sum[0] += word(p + i) + sum[1];
            sum[1] += word(p + i + 4) + sum[0];
        }
    }

    const std::string& main_;
    const std::string& wal_;
    uint32_t pageSize_, usable_, pageCount_ = 0;
    std::map<uint32_t, size_t> logged_;
};

// Serial type to byte length (-1: not a type a row can hold).
int64_t serialSize(uint64_t t) {
    static const int64_t fixed[10] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (t < 10) return fixed[t];
    if (t < 12) return -1;
    return static_cast<int64_t>((t - 12) / 2);
}

int64_t readInt(uint64_t t, const uint8_t* p) {
    if (t == 8) return 0;
    if (t == 9) return 1;
    const int64_t n = serialSize(t);
    uint64_t v = (p[0] & 0x80) ? ~uint64_t{0} : 0;  // sign-extended big-endian
    for (int64_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

bool isInt(uint64_t t) { return (t >= 1 && t <= 6) || t == 8 || t == 9; }
bool isText(uint64_t t) { return t >= 13 && t % 2 == 1; }

// A record of exactly this table's shape: ns text, key text, a known type code, a value of it.
bool parseRow(const std::string& rec, SalvagedRow& row) {
    const auto* begin = reinterpret_cast<const uint8_t*>(rec.data());
    const uint8_t* end = begin + rec.size();
    const uint8_t* p = begin;
    uint64_t headerSize = 0;
    if (!varint(p, end, headerSize) || headerSize > rec.size() || headerSize < 5) return false;
    const uint8_t* headerEnd = begin + headerSize;
    uint64_t types[4];
    int columns = 0;
    while (p < headerEnd) {
        if (columns == 4) return false;
        if (!varint(p, headerEnd, types[columns])) return false;
        ++columns;
    }
    if (columns != 4 || p != headerEnd) return false;
    int64_t bodySize = 0;
    for (const uint64_t t : types) {
        const int64_t n = serialSize(t);
        if (n < 0) return false;
        bodySize += n;
    }
    if (bodySize != static_cast<int64_t>(rec.size() - headerSize)) return false;
    if (!isText(types[0]) || !isText(types[1]) || !isInt(types[2])) return false;
    const uint8_t* v = headerEnd;
    row.ns.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(serialSize(types[0])));
    v += serialSize(types[0]);
    row.key.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(serialSize(types[1])));
    v += serialSize(types[1]);
    const int64_t code = readInt(types[2], v);
    v += serialSize(types[2]);
    const uint64_t t = types[3];
    switch (code) {
        case 0:
            if (!isInt(t)) return false;
            row.i = readInt(t, v);
            break;
        case 1:
            if (t == 7) {
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = bits << 8 | v[i];
                std::memcpy(&row.f, &bits, sizeof bits);
            } else if (isInt(t)) {
                row.f = static_cast<double>(readInt(t, v));
            } else {
                return false;
            }
            break;
        case 2:
            if (!isText(t)) return false;
            row.s.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(serialSize(t)));
            break;
        default:
            return false;
    }
    row.type = static_cast<StoreValueType>(code);
    return !row.ns.empty();
}

// The pages on the free list hold nothing live (and may hold deleted rows).
std::set<uint32_t> freePages(const PageImage& img, const uint8_t* header) {
    std::set<uint32_t> out;
    uint32_t trunk = be32(header + 32);
    const uint32_t usable = img.usable();
    for (uint32_t hops = 0; trunk != 0 && hops < img.pageCount() && !out.count(trunk); ++hops) {
        const uint8_t* p = img.page(trunk);
        if (!p) break;
        out.insert(trunk);
        const uint32_t leaves = be32(p + 4);
        for (uint32_t i = 0; i < leaves && 8 + 4 * (i + 1) <= usable; ++i) out.insert(be32(p + 8 + 4 * i));
        trunk = be32(p);
    }
    return out;
}

// Appends the rest of a row from its chain of overflow pages, starting at `next`. Each page
// names the next one; the chain must end exactly where the row does (the last page names none),
// so a page of the chain that was overwritten does not pass its bytes off as the row's.
bool readOverflow(const PageImage& img, uint32_t next, uint64_t size, std::string& rec) {
    const uint32_t u = img.usable();
    std::set<uint32_t> seen;
    while (rec.size() < size) {
        const uint8_t* o = img.page(next);
        if (!o || !seen.insert(next).second) return false;
        const uint64_t take = std::min<uint64_t>(size - rec.size(), u - 4);
        rec.append(reinterpret_cast<const char*>(o + 4), static_cast<size_t>(take));
        next = be32(o);
        if ((rec.size() == size) != (next == 0)) return false;
    }
    return true;
}

// Every whole row on the index pages of the image.
size_t scanPages(const PageImage& img, const std::set<uint32_t>& skip, Rows& rows, bool keep) {
    const uint32_t u = img.usable();
    if (u < 480) return 0;
    const uint64_t maxLocal = (u - 12) * 64 / 255 - 23, minLocal = (u - 12) * 32 / 255 - 23;
    size_t found = 0;
    for (uint32_t n = 1; n <= img.pageCount(); ++n) {
        if (skip.count(n)) continue;
        const uint8_t* page = img.page(n);
        if (!page) continue;
        const uint32_t h = n == 1 ? 100 : 0;
        const uint8_t kind = page[h];
        if (kind != 0x0a && kind != 0x02) continue;  // index leaf, index interior
        const uint32_t headerLen = kind == 0x02 ? 12 : 8;
        const uint32_t cells = be16(page + h + 3);
        const uint32_t firstCell = h + headerLen + 2 * cells;
        if (firstCell > u) continue;
        for (uint32_t c = 0; c < cells; ++c) {
            uint32_t at = be16(page + h + headerLen + 2 * c);
            if (at < firstCell || at >= u) continue;
            if (kind == 0x02) at += 4;  // the left child's page number
            const uint8_t* p = page + at;
            uint64_t size = 0;
            if (!varint(p, page + u, size) || size == 0 || size > static_cast<uint64_t>(img.pageCount()) * u) continue;
            uint64_t local = size;
            if (size > maxLocal) {
                const uint64_t k = minLocal + (size - minLocal) % (u - 4);
                local = k <= maxLocal ? k : minLocal;
            }
            if (static_cast<uint64_t>(p - page) + local + (local < size ? 4 : 0) > u) continue;
            std::string rec(reinterpret_cast<const char*>(p), static_cast<size_t>(local));
            if (local < size && !readOverflow(img, be32(p + local), size, rec)) continue;
            SalvagedRow row;
            if (!parseRow(rec, row)) continue;
            ++found;
            if (!keep) continue;
            auto k = std::make_pair(row.ns, row.key);
            rows.emplace(std::move(k), std::move(row));
        }
    }
    return found;
}

// Answers the largest row that always sits whole on its page (nothing on overflow pages), or 0
// when the file's header is gone.
uint64_t readPages(const std::string& file, Rows& rows) {
    const std::string main = readAll(file);
    const std::string wal = readAll(file + "-wal");
    const auto* h = reinterpret_cast<const uint8_t*>(main.data());
    const bool headerOk = main.size() >= 100 && std::memcmp(main.data(), "SQLite format 3", 16) == 0;
    if (headerOk) {
        uint32_t pageSize = be16(h + 16);
        if (pageSize == 1) pageSize = 65536;
        const uint32_t reserved = h[20];
        if (pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0 && reserved < pageSize) {
            PageImage img(main, wal, pageSize, reserved);
            scanPages(img, freePages(img, img.page(1) ? img.page(1) : h), rows, true);
            return (pageSize - reserved - 12) * 64 / 255 - 23;
        }
    }
    // The header is gone: the page size is the one under which the most rows read whole (the log
    // names it when there is one).
    uint32_t best = 0;
    size_t bestRows = 0;
    for (uint32_t size = 512; size <= 65536; size *= 2) {
        PageImage img(main, wal, size, 0);
        Rows none;
        const size_t n = scanPages(img, {}, none, false);
        if (n > bestRows) {
            bestRows = n;
            best = size;
        }
    }
    if (best) {
        PageImage img(main, wal, best, 0);
        scanPages(img, {}, rows, true);
    }
    return 0;
}

}  // namespace

std::vector<SalvagedRow> salvageStoreRows(const std::string& file) {
    Rows rows;
    // The pages first: each row is checked whole there, its chain of overflow pages too.
    const uint64_t maxLocal = readPages(file, rows);
    // The query adds what the page reader could not take, but only rows held whole on one page:
    // SQLite follows an overflow chain without checking where it ends, so a long value whose
    // last overflow page was overwritten would come back with the junk in it.
    Rows queried;
    queryRows(file, queried);
    for (auto& [k, row] : queried) {
        const uint64_t size = row.ns.size() + row.key.size() + row.s.size() + 8 + 24;
        if (size <= maxLocal) rows.emplace(k, std::move(row));
    }
    std::vector<SalvagedRow> out;
    out.reserve(rows.size());
    for (auto& [k, row] : rows) out.push_back(std::move(row));
    return out;
}

}  // namespace engine::detail
