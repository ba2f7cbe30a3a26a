// spotless --report: one self-contained HTML page of a trace file.
#include <cstdio>
#include <fstream>

#include "app.hpp"
#include "session/trace_report.hpp"

namespace app {

int runReport(const std::string& traceFile, const std::string& outFile) {
    std::ifstream in(traceFile, std::ios::binary);
    if (!in) {
        fail("cannot read the trace " + traceFile);
        return kFailed;
    }
    TraceReport report;
    report.read(in);
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    if (out) report.writeHtml(out, traceFile);
    // Closing flushes what is still buffered, so a write that fails only at the end, as on a full
    // disk, is also caught by the check below. A failed open ends at the same check, since writing
    // was skipped.
    out.close();
    if (!out) {
        fail("cannot write the report to " + outFile);
        return kFailed;
    }
    std::printf("report: %s (%llu lines, %llu unreadable)\n", outFile.c_str(),
                static_cast<unsigned long long>(report.lines()), static_cast<unsigned long long>(report.badLines()));
    return kOk;
}

}  // namespace app
