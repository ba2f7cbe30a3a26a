#pragma once
// A mutator for targets whose input is a JSON document. Byte flips rarely turn "@spot" into null
// or 0.5 into 1e-30 and keep the text valid, so most of the time one value of the parsed document
// is changed as a writer of the file might get it wrong: another type in its place, a number at the
// edge of what a field can hold, a reference to another object, a member dropped or copied. The
// rest of the time (and for text that does not parse) libFuzzer's own byte mutations run.
//
//   extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* d, size_t n, size_t max, unsigned seed) {
//       return fuzz_json::mutate(d, n, max, seed);
//   }
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz_json {

using nlohmann::json;

struct Node {
    json* value;
    json* parent;  // null for the root
};

inline void collect(json& j, json* parent, std::vector<Node>& out, std::vector<std::string>& refs, int depth) {
    out.push_back({&j, parent});
    if (depth > 64) return;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "id" && it->is_string()) refs.push_back("@" + it->get<std::string>());
            collect(*it, &j, out, refs, depth + 1);
        }
    } else if (j.is_array()) {
        for (auto& e : j) collect(e, &j, out, refs, depth + 1);
    } else if (j.is_string() && !j.get_ref<const std::string&>().empty() && j.get_ref<const std::string&>()[0] == '@') {
        refs.push_back(j.get<std::string>());
    }
}

// Values that sit at the edges of what fields and arguments take.
inline json edgeValue(std::minstd_rand& rng, const std::vector<std::string>& refs) {
    static const json values[] = {nullptr,
                                  true,
                                  false,
                                  0,
                                  -1,
                                  1,
                                  0.5,
                                  -0.5,
                                  1e-30,
                                  -1e-30,
                                  1e-6,
                                  1e6,
                                  1e9,
                                  1e38,
                                  -1e38,
                                  3.4e38,
                                  1e300,
                                  2147483647,
                                  -2147483647 - 1,
                                  2147483648LL,
                                  4294967296LL,
                                  9223372036854775807LL,
                                  18446744073709551615ULL,
                                  "",
                                  "@",
                                  "@nosuch",
                                  "x",
                                  json::array(),
                                  json::object(),
                                  json::array({0, 0}),
                                  json::array({1e38, -1e38}),
                                  json::array({0, 0, 0, 0})};
    constexpr size_t n = sizeof(values) / sizeof(values[0]);
    const size_t pick = rng() % (n + (refs.empty() ? 0 : 4));
    if (pick >= n) return refs[rng() % refs.size()];
    return values[pick];
}

inline void mutateNumber(json& v, std::minstd_rand& rng) {
    const double d = v.get<double>();
    switch (rng() % 5) {
        case 0:
            v = -d;
            break;
        case 1:
            v = d * std::pow(10.0, static_cast<int>(rng() % 61) - 30);
            break;
        case 2:
        case 3: {
            // One either side, in whole numbers while they stay well inside int64.
            const int step = (rng() & 1) ? 1 : -1;
            if (v.is_number_integer() && std::fabs(d) < 4e18)
                v = v.get<int64_t>() + step;
            else
                v = d + step;
            break;
        }
        default:
            v = d + 0.5;
            break;
    }
}

inline size_t mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand rng(seed);
    if (rng() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    json doc = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
        std::vector<Node> nodes;
        std::vector<std::string> refs;
        collect(doc, nullptr, nodes, refs, 0);
        const Node& at = nodes[rng() % nodes.size()];
        json& v = *at.value;
        switch (rng() % 6) {
            case 0:
            case 1:
                v = edgeValue(rng, refs);
                break;
            case 2:
                if (v.is_number())
                    mutateNumber(v, rng);
                else
                    v = edgeValue(rng, refs);
                break;
            case 3: {
                // Another part of the document in this place (a whole object, a list of calls).
                const json copy = *nodes[rng() % nodes.size()].value;
                v = copy;
                break;
            }
            case 4:
                // Drop a member or an element of the enclosing value.
                if (at.parent && at.parent->is_object() && !at.parent->empty()) {
                    auto it = at.parent->begin();
                    std::advance(it, rng() % at.parent->size());
                    at.parent->erase(it);
                } else if (at.parent && at.parent->is_array() && !at.parent->empty()) {
                    at.parent->erase(at.parent->begin() + static_cast<long>(rng() % at.parent->size()));
                }
                break;
            default:
                // One more element, or a member a reader does not expect.
                if (v.is_array() && !v.empty())
                    v.push_back(v[rng() % v.size()]);
                else if (v.is_object())
                    v["x" + std::to_string(rng() % 8)] = edgeValue(rng, refs);
                else
                    v = edgeValue(rng, refs);
                break;
        }
    }
    const std::string text = doc.dump();
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

}  // namespace fuzz_json
