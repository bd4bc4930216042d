#pragma once
// Names a dump's kind from its first start tags: content at the first
// ExternalPage, structure at the first narrow, unknown at the 1001st start
// tag when neither came first. It never reads further than it needs: at its
// verdict it asks the run to stop.

#include <optional>

#include "engine/DumpHandler.h"

namespace tallowby {

class RunControl;

enum class DumpVerdict { Structure, Content, Unknown };

// The verdict as the relaunch line stores it: "ISSTRUCTURE", "ISCONTENT", "ISUNKNOWN".
const char* verdictText(DumpVerdict verdict);
// The verdict a stored text names; none for any other text.
std::optional<DumpVerdict> verdictFromText(std::string_view text);

class KindProbe final : public DumpHandler {
  public:
    static constexpr std::uint64_t kTagLimit = 1000;

    // Stopped at the verdict (the reader given the same control ends the parse there).
    void setRunControl(RunControl* control) { m_control = control; }
    // The first verdict of this document; none when it ended (or failed) first.
    std::optional<DumpVerdict> verdict() const { return m_verdict; }

    // recordsFound counts the start tags seen.
    void startDocument() override {
        m_counts = {};
        m_verdict.reset();
        publishCounts();
    }
    void startElement(std::string_view, std::string_view localName, std::string_view,
                      const Attributes&) override;
    void characters(std::string_view) override {}
    void endElement(std::string_view, std::string_view, std::string_view) override {}
    void endDocument() override {}
    void error(const Locator&, const std::string& message, std::int32_t code) override;
    void fatalError(const Locator&, const std::string& message, std::int32_t code) override;
    void ignorableWarning(const Locator&, const std::string& message, std::int32_t code) override;

  private:
    void decide(DumpVerdict verdict);

    RunControl* m_control = nullptr;
    std::optional<DumpVerdict> m_verdict;
};

} // namespace tallowby
