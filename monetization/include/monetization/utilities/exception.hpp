#pragma once
// The runtime's error object: a message and a stack-trace text. Callbacks the runtime runs may
// throw anything; what they throw is turned into one of these before it is logged or reported.
#include <exception>
#include <stdexcept>
#include <string>

namespace Monetization::Runtime::Utilities {

class Exception : public std::runtime_error {
public:
    Exception(std::string message, std::string stackTrace = {});

    const std::string& Message() const { return message_; }
    const std::string& StackTrace() const { return stackTrace_; }

    // From an error caught at `where` (for instance "CustomDispatcher.Tick"). C++ keeps no
    // stack of the throw, so the trace names the thrown type and the place that caught it.
    static Exception FromException(const std::exception& e, std::string_view where);
    // From a throw of something that is not a std::exception.
    static Exception Unknown(std::string_view where);

private:
    std::string message_;
    std::string stackTrace_;
};

}  // namespace Monetization::Runtime::Utilities
