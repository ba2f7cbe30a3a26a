/*
 * Reads a vendor's per-format section of the profile into an AdFormatProfile and settles which
 * loads in a row fill. A section that is not an object counts as empty, and a field that is
 * missing, null or not convertible gives its fallback.
 */
#include "sandbox_ad_network.hpp"

#include <cmath>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ads.hpp"

namespace clients::sandbox {

namespace {

nlohmann::json section(const SandboxHub& hub, const char* vendor, const std::string& format) {
    nlohmann::json v = hub.setting(vendor, format.c_str(), nlohmann::json::object());
    return v.is_object() ? v : nlohmann::json::object();
}

template <class T>
T field(const nlohmann::json& j, const char* name, T fallback) {
    auto f = j.find(name);
    if (f == j.end() || f->is_null()) return fallback;
    try {
        return f->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

}  // namespace

// Spreads fills evenly instead of drawing at random: load n (from 0) fills when the ceiling of n *
// fill steps up. With 0.25, loads 0, 4 and 8 fill. The 1e-9 stops rounding error from lifting a
// whole product to the next integer.
bool FillsAt(double fill, int n) {
    if (fill >= 1.0) return true;
    if (fill <= 0.0) return false;
    return std::ceil((n + 1) * fill - 1e-9) > std::ceil(n * fill - 1e-9);
}

AdFormatProfile FormatProfile(const SandboxHub& hub, const char* vendor, const std::string& format) {
    const nlohmann::json s = section(hub, vendor, format);
    AdFormatProfile p;
    const bool isMax = std::string(vendor) == kMax;
    p.fill = field<double>(s, "fill", 1.0);
    p.latency = std::max(0.0, field<double>(s, "latency", format == "banner" || format == "mrec" ? 0.8 : 1.2));
    p.revenue = field<double>(s, "revenue", format == "banner" || format == "mrec" ? 0.0004 : 0.012);
    p.errorCode = field<int>(s, "errorCode", isMax ? max::ErrorCode::NO_FILL : gma::ErrorCode::NO_FILL);
    p.errorMessage = field<std::string>(s, "errorMessage", isMax ? "No Fill" : "No fill.");
    p.showError = field<std::string>(s, "showError", "");
    p.refresh = std::max(1.0, field<double>(s, "refresh", 30.0));
    p.collapsible = field<bool>(s, "collapsible", true);
    return p;
}

}  // namespace clients::sandbox
