#pragma once
// What the parse of a dump means for its rows: which element starts a
// record, which text or attribute fills which column, how text is cleaned,
// and whether the filter selects a category. It tells a sink, in document
// order: setNumber / takeText (element text, only while the sink takes
// text), setText (an attribute value), setCategoryPath and endRecord.
// The sink is the RowWriter itself when one thread parses, or a recorder
// of those calls when blocks of the dump are parsed on several threads and
// replayed in order.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/NumberText.h"
#include "engine/RowWriter.h"
#include "engine/SaxReader.h"
#include "engine/Wildcard.h"

namespace tallowby {

// The elements the extractors act on, told apart by length and a few
// characters rather than a chain of string compares at every tag.
enum class Tag : std::uint8_t { Other, Topic, Catid, IdTag, Title, Description, ExternalPage };
inline Tag classifyTag(std::string_view n) {
    switch (n.size()) {
    case 3:
        return n == "tag" ? Tag::IdTag : Tag::Other;
    case 5:
        if (n == "Title") return Tag::Title;
        if (n == "Topic") return Tag::Topic;
        if (n == "catid") return Tag::Catid;
        return Tag::Other;
    case 11:
        return n == "Description" ? Tag::Description : Tag::Other;
    case 12:
        return n == "ExternalPage" ? Tag::ExternalPage : Tag::Other;
    default:
        return Tag::Other;
    }
}

// The element that ends a record of the kind.
inline bool endsRecord(RecordKind kind, std::string_view localName) {
    return kind == RecordKind::Category ? localName.size() == 5 && localName == "Topic"
                                        : localName.size() == 12 && localName == "ExternalPage";
}

// The filter as a pattern: a root for categories (the path begins with
// it), anywhere in the path for links.
inline WildcardPattern filterPattern(RecordKind kind, const std::optional<std::string>& filter) {
    if (!filter) return WildcardPattern();
    return WildcardPattern(kind == RecordKind::Category ? *filter + "*" : "*" + *filter + "*");
}

template <class Sink, RecordKind Kind> class RecordParser {
  public:
    RecordParser(Sink& sink, const std::optional<std::string>& filter)
        : m_sink(sink), m_filtering(filter.has_value()), m_filter(filterPattern(Kind, filter)) {}

    // The start of the document.
    void reset() {
        m_inElement = false;
        m_text.clear();
        m_inTopic = false;
        m_idFromCatid = false;
    }

    void startElement(std::string_view localName, const Attributes& attributes) {
        startElement(classifyTag(localName), attributes);
    }
    // The same, the element already told apart (a parser that interns its
    // names compares pointers instead).
    void startElement(Tag tag, const Attributes& attributes) {
        flush();
        switch (tag) {
        case Tag::Topic:
            m_inElement = false;
            m_inTopic = true;
            m_idFromCatid = false;
            takeCategoryPath(attributes);
            break;
        case Tag::Catid:
            beginText(Target::CatId);
            break;
        case Tag::IdTag:
            m_inElement = false;
            takeIdTag(attributes);
            break;
        case Tag::Title:
            beginText(Target::Title);
            break;
        case Tag::Description:
            if constexpr (Kind == RecordKind::Link)
                beginText(Target::Description);
            else
                m_inElement = false;
            break;
        case Tag::ExternalPage:
            m_inElement = false;
            // The link's address, whether or not its category matched the filter.
            if constexpr (Kind == RecordKind::Link)
                if (attributes.length() > 0) setAttribute(Url, attributes.value(0));
            break;
        default:
            m_inElement = false;
            break;
        }
    }

    void characters(std::string_view text) {
        if (!m_inElement || !m_sink.takesText()) return;
        // A blank piece (spaces, TABs, line feeds) at the start of a text
        // cannot change its cleaned value, and most pieces are the
        // indentation after an end tag: skip them instead of collecting.
        if (m_text.empty() && isBlank(text)) return;
        m_text.append(text);
    }

    // Applies the text collected since the last tag; every element end
    // does, before the end of a record is told.
    void flush() {
        if (!m_text.empty()) applyText();
    }

    // An element's end: its text applied, and a Topic closed.
    void endElement(std::string_view localName) {
        flush();
        if (localName.size() == 5 && localName == "Topic") m_inTopic = false;
    }
    void endElement(Tag tag) {
        flush();
        if (tag == Tag::Topic) m_inTopic = false;
    }

  private:
    enum class Target : std::uint8_t { CatId, Title, Description };

    static bool isBlank(std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\n' && c != '\t') return false;
        return true;
    }

    void beginText(Target target) {
        m_inElement = true;
        m_target = target;
    }

    // An element's text, cleaned: no TAB or line feed, no blanks around;
    // an empty result leaves the column as it was.
    void applyText() {
        std::string& t = m_text;
        // Most texts hold no TAB or line feed: look before rewriting.
        if (std::memchr(t.data(), '\t', t.size()) || std::memchr(t.data(), '\n', t.size()))
            t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\t' || c == '\n'; }),
                    t.end());
        if (!t.empty() && t.back() == ' ') t.erase(t.find_last_not_of(' ') + 1);
        if (!t.empty() && t.front() == ' ') t.erase(0, t.find_first_not_of(' '));
        if (!t.empty()) {
            switch (m_target) {
            case Target::CatId:
                if (auto n = parseDecimal(t)) {
                    m_sink.setNumber(CategoryId, *n);
                    m_idFromCatid = true;
                }
                break;
            case Target::Title:
                m_sink.takeText(Title, t);
                break;
            case Target::Description:
                m_sink.takeText(Description, t);
                break;
            }
        }
        t.clear();
    }

    // An attribute value as a column: a TAB or a line feed in it (written
    // as a character reference, which survives attribute normalisation)
    // would shift the row's columns or break the row in two, so both go, as
    // they do from element text.
    std::string_view cleanAttribute(std::string_view v) {
        if (!std::memchr(v.data(), '\t', v.size()) && !std::memchr(v.data(), '\n', v.size())) return v;
        m_clean.clear();
        for (char c : v)
            if (c != '\t' && c != '\n') m_clean += c;
        return m_clean;
    }

    void setAttribute(Role r, std::string_view v) { m_sink.setText(r, cleanAttribute(v)); }

    // The dumps of the late 1990s give a Topic's id as <tag catid="N"/>
    // rather than <catid>N</catid>. Read inside a Topic only, like the
    // element's text (only while the sink takes text), and never over an
    // id the Topic's <catid> element gave: that form wins where both occur.
    void takeIdTag(const Attributes& attributes) {
        if (!m_inTopic || m_idFromCatid || !m_sink.takesText()) return;
        for (int i = 0; i < attributes.length(); ++i) {
            if (attributes.localName(i) != "catid") continue;
            std::string_view v = attributes.value(i);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n'))
                v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n'))
                v.remove_suffix(1);
            if (auto n = parseDecimal(v)) m_sink.setNumber(CategoryId, *n);
            return;
        }
    }

    // The first attribute of a Topic: the category path, and the filter's verdict.
    void takeCategoryPath(const Attributes& attributes) {
        if (attributes.length() == 0) return;
        std::string_view path = attributes.value(0);
        const bool matches = m_filtering && m_filter.matches(path);
        m_sink.setCategoryPath(cleanAttribute(path), matches);
    }

    Sink& m_sink;
    bool m_filtering;
    WildcardPattern m_filter;
    bool m_inElement = false;
    bool m_inTopic = false;     // between a Topic's start and end tags
    bool m_idFromCatid = false; // the current Topic's <catid> element gave its id
    Target m_target = Target::CatId;
    std::string m_text;
    std::string m_clean; // an attribute value without TABs and line feeds
};

} // namespace tallowby
