/*
 * Turns caught errors into one exception type that carries a message and a text trace, adding a
 * line for each place that wraps it.
 */
#include "monetization/utilities/exception.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Monetization::Runtime::Utilities {

namespace {
std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. A failed call
    // falls back to the raw name.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}
}  // namespace

Exception::Exception(std::string message, std::string stackTrace)
    : std::runtime_error(message), message_(std::move(message)), stackTrace_(std::move(stackTrace)) {}

Exception Exception::FromException(const std::exception& e, std::string_view where) {
    // An error already of this type keeps its message and trace and gains one line: "  at A"
    // wrapped at B becomes "  at A", then "  at B".
    if (auto* own = dynamic_cast<const Exception*>(&e)) {
        std::string trace = own->StackTrace();
        if (!trace.empty()) trace += "\n";
        trace += "  at " + std::string(where);
        return Exception(own->Message(), std::move(trace));
    }
    return Exception(e.what(), demangle(typeid(e).name()) + "\n  at " + std::string(where));
}

Exception Exception::Unknown(std::string_view where) {
    return Exception("unknown error", "  at " + std::string(where));
}

}  // namespace Monetization::Runtime::Utilities
