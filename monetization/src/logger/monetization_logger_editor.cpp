/*
 * Sends the same formatted lines to the engine's own log, one engine call per severity; exceptions
 * are turned into text first and then take the error path, so they carry the tag prefix too.
 */
#include "monetization/logger/monetization_logger_editor.hpp"

#include "engine/core/log.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Logger {

void MonetizationLoggerEditor::Log(Tag tag, std::string_view message) { engine::logInfo(FormatLine(tag, message)); }
void MonetizationLoggerEditor::LogWarning(Tag tag, std::string_view message) {
    engine::logWarning(FormatLine(tag, message));
}
void MonetizationLoggerEditor::LogError(Tag tag, std::string_view message) {
    engine::logError(FormatLine(tag, message));
}
void MonetizationLoggerEditor::LogException(Tag tag, const Utilities::Exception& e) { LogError(tag, ExceptionText(e)); }

}  // namespace Monetization::Runtime::Logger
