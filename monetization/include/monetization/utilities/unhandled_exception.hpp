#pragma once
// Where errors thrown by queued and delayed actions go when the log switch is off: the analytics
// layer binds its crash reporter here (AppMetrica's unhandled-exception report). Until then, and
// again in every new app instance, the default records a trace entry of kind
// "unhandled_exception" {"message", "stackTrace"}.
#include <functional>

#include "monetization/utilities/exception.hpp"

namespace Monetization::Runtime::Utilities {

using UnhandledExceptionReporter = std::function<void(const Exception&)>;

// Null restores the default.
void SetUnhandledExceptionReporter(UnhandledExceptionReporter reporter);
void ReportUnhandledException(const Exception& e);

// How the dispatcher and the delayed-action list report an action that threw: with logs on
// (MonetizationConstants::UseLogs) as an exception line under Tag::Dispatcher, otherwise to the
// unhandled-exception reporter.
void ReportActionError(const Exception& e);

}  // namespace Monetization::Runtime::Utilities
