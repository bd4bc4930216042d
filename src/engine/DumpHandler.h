#pragma once
// What the three dump handlers share: the kind probe names a dump's kind,
// the structure extractor writes one row per category, the content
// extractor one row per link. Each receives the reader's document events
// and error reports, keeps the run's counts and the last problem the reader
// reported, and calls back into whatever front end runs it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SaxReader.h"

namespace tallowby {

// One output column: its name ("title", or "{source}" for a constant field)
// and its default value (the constant's value; empty for built-in fields).
struct FieldDef {
    std::string name;
    std::string defaultValue;
    bool operator==(const FieldDef&) const = default;
};
using FieldList = std::vector<FieldDef>;

// A constant field's name is written between braces.
inline bool isConstantField(std::string_view name) { return !name.empty() && name.front() == '{'; }

// What the handlers ask of the window or program that runs them.
class JobCallbacks {
public:
    virtual ~JobCallbacks() = default;
    // Refresh the progress display (called as a run's document starts).
    virtual void refreshProgress() {}
    // Let the user interface run; called after every element an extractor finishes.
    virtual void pumpEvents() {}
    // The probe's verdict: "ISCONTENT", "ISSTRUCTURE" or "ISUNKNOWN". The
    // desktop program hands the job over and ends inside this call; a front
    // end that keeps running throws to end the parse.
    virtual void onVerdict(const std::string& reason) = 0;
};

// Thrown by a front end from a JobCallbacks call to end a parse on purpose.
struct ParseStopped {};

// The counts a run shows while it goes and leaves behind.
struct RunCounts {
    std::uint64_t recordsFound = 0; // rows written (the probe: start tags seen)
    std::uint64_t recordsTotal = 0; // records read
    std::uint64_t filesCreated = 0; // data files made; the last is being written
    bool operator==(const RunCounts&) const = default;
};

// The most recent problem the reader reported during this document.
enum class ReportLevel { None, Warning, Error, Fatal };

class DumpHandler : public ContentHandler, public ErrorHandler {
public:
    const RunCounts& counts() const { return m_counts; }
    std::uint64_t recordsFound() const { return m_counts.recordsFound; }
    std::uint64_t recordsTotal() const { return m_counts.recordsTotal; }
    std::uint64_t filesCreated() const { return m_counts.filesCreated; }

    ReportLevel reportLevel() const { return m_reportLevel; }
    bool hasReport() const { return m_reportLevel != ReportLevel::None; }
    // The text of the last report, as the run's error message shows it.
    const std::string& errorMessage() const { return m_errorMessage; }
    // The parser's code for that report (libxml2's error number).
    std::int32_t errorCode() const { return m_errorCode; }

    // Closes whatever output the handler holds, keeping every row written.
    virtual void finish() {}

    void setCallbacks(JobCallbacks* callbacks) { m_callbacks = callbacks; }

    void documentLocator(const Locator&) override { m_reportLevel = ReportLevel::None; }

protected:
    void setReport(ReportLevel level, std::string message, std::int32_t code) {
        m_reportLevel = level;
        m_errorMessage = std::move(message);
        m_errorCode = code;
    }

    RunCounts m_counts;
    JobCallbacks* m_callbacks = nullptr;

private:
    ReportLevel m_reportLevel = ReportLevel::None;
    std::string m_errorMessage;
    std::int32_t m_errorCode = 0;
};

} // namespace tallowby
