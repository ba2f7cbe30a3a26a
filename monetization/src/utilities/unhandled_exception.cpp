/*
 * Hands an exception to the reporter the app has set, or, without one, records it in the current
 * world's trace; with neither, it is dropped. The reporter is one per process, guarded by a mutex
 * and cleared by a process reset.
 */
#include "monetization/utilities/unhandled_exception.hpp"

#include <mutex>

#include "engine/core/process.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/utilities/monetization_constants.hpp"

namespace Monetization::Runtime::Utilities {

namespace {
struct ReporterSlot {
    std::mutex mutex;
    UnhandledExceptionReporter reporter;
};
// Built on first use, so it is ready for whichever caller comes first, even during static
// initialisation.
ReporterSlot& slot() {
    static ReporterSlot s;
    return s;
}
// A reporter bound by one app instance must not outlive it.
const bool registered = [] {
    engine::ProcessRegistry::registerReset("Utilities.UnhandledExceptionReporter", [] {
        std::lock_guard lock(slot().mutex);
        slot().reporter = nullptr;
    });
    return true;
}();
}  // namespace

void SetUnhandledExceptionReporter(UnhandledExceptionReporter reporter) {
    std::lock_guard lock(slot().mutex);
    slot().reporter = std::move(reporter);
}

void ReportUnhandledException(const Exception& e) {
    UnhandledExceptionReporter reporter;
    {
        // Copied under the lock but called outside it, so a reporter can itself call
        // SetUnhandledExceptionReporter without deadlocking.
        std::lock_guard lock(slot().mutex);
        reporter = slot().reporter;
    }
    if (reporter) {
        reporter(e);
        return;
    }
    if (auto* w = engine::World::current())
        w->trace().record("unhandled_exception", {{"message", e.Message()}, {"stackTrace", e.StackTrace()}});
}

void ReportActionError(const Exception& e) {
    if (MonetizationConstants::UseLogs())
        Logger::Message::LogException(Logger::Tag::Dispatcher, e);
    else
        ReportUnhandledException(e);
}

}  // namespace Monetization::Runtime::Utilities
