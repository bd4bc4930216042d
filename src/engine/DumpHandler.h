#pragma once
// What the three dump handlers share: the kind probe names a dump's kind,
// the structure extractor writes one row per category, the content
// extractor one row per link. Each receives the reader's document events
// and error reports, keeps the run's counts and the last problem the reader
// reported. Another thread may read the counts while the run goes.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SaxReader.h"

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
inline bool isConstantField(std::string_view name) {
    return !name.empty() && name.front() == '{';
}

// The counts a run shows while it goes and leaves behind.
struct RunCounts {
    std::uint64_t recordsFound = 0; // rows written (the probe: start tags seen)
    std::uint64_t recordsTotal = 0; // records read
    std::uint64_t filesCreated = 0; // data files made; the last is being written
    bool operator==(const RunCounts&) const = default;
};

// The counts as another thread reads them while the run goes: the run
// publishes them with relaxed stores as each record ends, so a reader sees
// each count as it was at some record's end (the three may come from
// neighbouring records).
class PublishedCounts {
  public:
    void publish(const RunCounts& c) {
        m_found.store(c.recordsFound, std::memory_order_relaxed);
        m_total.store(c.recordsTotal, std::memory_order_relaxed);
        m_files.store(c.filesCreated, std::memory_order_relaxed);
    }
    RunCounts load() const {
        return {m_found.load(std::memory_order_relaxed), m_total.load(std::memory_order_relaxed),
                m_files.load(std::memory_order_relaxed)};
    }

  private:
    std::atomic<std::uint64_t> m_found{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_files{0};
};

// The most recent problem the reader reported during this document.
enum class ReportLevel { None, Warning, Error, Fatal };

class DumpHandler : public ContentHandler, public ErrorHandler {
  public:
    // The counts, read on the thread that runs the parse (or after it).
    const RunCounts& counts() const { return m_counts; }
    // The counts from any thread, while the run goes.
    RunCounts countsSnapshot() const { return m_published.load(); }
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

    void documentLocator(const Locator&) override { m_reportLevel = ReportLevel::None; }

  protected:
    void setReport(ReportLevel level, std::string message, std::int32_t code) {
        m_reportLevel = level;
        m_errorMessage = std::move(message);
        m_errorCode = code;
    }

    void publishCounts() { m_published.publish(m_counts); }

    RunCounts m_counts;
    PublishedCounts m_published;

  private:
    ReportLevel m_reportLevel = ReportLevel::None;
    std::string m_errorMessage;
    std::int32_t m_errorCode = 0;
};

} // namespace tallowby
