/*
 * Turns parser events from the content dump into link rows. Text inside title, description and
 * catid elements is collected, an ExternalPage's first attribute gives its URL, and a Topic sets
 * the category path. Each closing ExternalPage writes a row, and rows are numbered by the count of
 * links written.
 */
#include "ContentExtractor.h"

namespace tallowby {

Extractor::Role ContentExtractor::fieldRole(std::string_view name) const {
    if (name == "link_id") return LinkId;
    if (name == "category_id") return CategoryId;
    if (name == "category_path") return CategoryPath;
    if (name == "title") return Title;
    if (name == "url") return Url;
    if (name == "description") return Description;
    return None;
}

void ContentExtractor::initValues() {
    setNumber(LinkId, 0);
    setNumber(CategoryId, 0);
    // A link before any category shows the path as 0, not as nothing.
    setNumber(CategoryPath, 0);
    setString(Title, "");
    setString(Url, "");
    setString(Description, "");
    m_counts.recordsFound = 0;
    m_counts.recordsTotal = 0;
}

void ContentExtractor::startElement(std::string_view, std::string_view localName, std::string_view,
                                    const Attributes& attributes) {
    // Text gathered under the previous element is handed over before the new element changes where
    // text goes.
    flushText();
    switch (classify(localName)) {
    case Tag::ExternalPage:
        endText();
        // The URL is the first attribute by position, whatever its name; with no attributes the
        // earlier Url value stays.
        if (attributes.length() > 0) setAttributeString(Url, attributes.value(0));
        break;
    case Tag::Title: beginText(TextTarget::Title); break;
    case Tag::Description: beginText(TextTarget::Description); break;
    case Tag::Topic:
        endText();
        takeCategoryPath(attributes);
        break;
    case Tag::Catid: beginText(TextTarget::CatId); break;
    default: endText(); break;
    }
}

void ContentExtractor::endElement(std::string_view, std::string_view localName, std::string_view) {
    flushText();
    if (m_callbacks) m_callbacks->pumpEvents();
    if (localName.size() != 12 || localName != "ExternalPage") return;
    // When filtering, total counts every link and found counts only the matches, so LinkId has no
    // gaps: 10 links with 4 matching give LinkIds 1 to 4 and a total of 10.
    if (!filtering()) {
        m_counts.recordsFound += 1;
        m_counts.recordsTotal = m_counts.recordsFound;
        setNumber(LinkId, static_cast<double>(m_counts.recordsFound));
        writeRow();
    } else {
        m_counts.recordsTotal += 1;
        if (categoryMatches()) {
            m_counts.recordsFound += 1;
            setNumber(LinkId, static_cast<double>(m_counts.recordsFound));
            writeRow();
        }
    }
}

} // namespace tallowby
