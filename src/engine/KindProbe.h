#pragma once
// Names a dump's kind from its first start tags: "ISCONTENT" at the first
// ExternalPage, "ISSTRUCTURE" at the first narrow, "ISUNKNOWN" at the
// 1001st start tag when neither came first. It never reads further than it
// needs: the verdict goes to the front end, which ends the parse.

#include "DumpHandler.h"

namespace tallowby {

class KindProbe final : public DumpHandler {
public:
    static constexpr std::uint64_t kTagLimit = 1000;

    // recordsFound counts the start tags seen.
    void startDocument() override { m_counts = {}; }
    void startElement(std::string_view, std::string_view localName, std::string_view,
                      const Attributes&) override;
    void characters(std::string_view) override {}
    void endElement(std::string_view, std::string_view, std::string_view) override {}
    void endDocument() override {}
    void error(const Locator&, const std::string& message, std::int32_t code) override;
    void fatalError(const Locator&, const std::string& message, std::int32_t code) override;
    void ignorableWarning(const Locator&, const std::string& message, std::int32_t code) override;

private:
    void verdict(const char* reason);
};

} // namespace tallowby
