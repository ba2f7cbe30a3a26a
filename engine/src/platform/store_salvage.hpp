#pragma once
// Reading what is left of a damaged store file: the rows SQLite can still walk to, and the rows
// on every table page it cannot reach any more (a smashed root or inner page hides whole ranges
// of intact leaves from an ordinary query).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/store.hpp"

namespace engine::detail {

struct SalvagedRow {
    std::string ns, key;
    StoreValueType type = StoreValueType::Int;
    int64_t i = 0;
    double f = 0;
    std::string s;
};

// Every row of the key-value table in `file` (and its write-ahead log beside it, "-wal") that can
// still be read whole, one per namespace and key, sorted. Never writes to the file or its log.
std::vector<SalvagedRow> salvageStoreRows(const std::string& file);

// A "file:" URI for `path` with `query` (e.g. "mode=ro"): SQLite reads these only as URIs.
std::string sqliteUri(const std::string& path, const std::string& query);

}  // namespace engine::detail
