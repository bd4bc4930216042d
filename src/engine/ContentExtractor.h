#pragma once
// Turns the content dump into one row per link (ExternalPage), numbered
// without gaps, carrying the category it was filed under.

#include "Extractor.h"

namespace tallowby {

class ContentExtractor final : public Extractor {
public:
    using Extractor::Extractor;
    void startElement(std::string_view, std::string_view localName, std::string_view,
                      const Attributes& attributes) override;
    void endElement(std::string_view, std::string_view localName, std::string_view) override;

protected:
    Role fieldRole(std::string_view name) const override;
    void initValues() override;
    // The filter may match anywhere in the category path.
    std::string filterPattern() const override { return "*" + *settings().filter + "*"; }
    std::string tableName() const override { return "links"; }
};

} // namespace tallowby
