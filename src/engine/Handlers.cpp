/*
 * Turns dump events into tab-separated rows, with a probe that names a dump's kind from its start
 * tags. ExtractorBase holds the shared work: startDocument writes the header file, opens the first
 * data file and seeds the values; start tags choose which value the following text fills; a
 * record's end tag writes a row of the current values, splitting into numbered files when asked.
 * clsStructure writes a row per Topic and clsContent one per ExternalPage, both optionally
 * filtered on the category path. An error report records its message and drops the output, after
 * which writeRow throws.
 */
#include "Handlers.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

#include "NumberText.h"

namespace tallowby {

// Renders a slot into a row the same way FieldValue does: numbers through appendNumber, strings as
// held, empty as nothing.
void clsx::appendTo(std::string& out) const {
    switch (m_kind) {
    case Kind::Empty: break;
    case Kind::Number: appendNumber(out, m_num); break;
    case Kind::String: out += m_str; break;
    }
}

// Drops the last four characters and adds ".dat": "out.txt" gives "out.dat"; a name shorter than
// four is replaced whole, so "ab" gives ".dat".
std::string headerFileName(const std::string& fileOut) {
    return fileOut.substr(0, fileOut.size() >= 4 ? fileOut.size() - 4 : 0) + ".dat";
}

// File n of a split run: n up to 1 keeps fileOut, later ones put n in five digits before the last
// four characters, so ("out.txt", 3) gives "out00003.txt".
std::string dataFileName(const std::string& fileOut, double n) {
    if (n <= 1) return fileOut;
    std::size_t cut = fileOut.size() >= 4 ? fileOut.size() - 4 : 0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(n));
    return fileOut.substr(0, cut) + digits + fileOut.substr(cut);
}

// ---- kind probe ----------------------------------------------------------

void clsChk::verdict(const char* text) {
    // The verdict reaches the link as its cancel reason; without a link the probe stays silent.
    std::string reason = text;
    if (m_link) m_link->Canceling(reason);
}

void clsChk::startElement(std::string_view, std::string_view strLocalName, std::string_view,
                          const IVBSAXAttributes&) {
    // Once Cur has reached 1000, each further start tag gives ISUNKNOWN before the tag itself is
    // checked, so a telling tag there still gives its own verdict afterwards.
    if (Cur >= 1000) verdict("ISUNKNOWN");
    Cur += 1;
    if (strLocalName == "ExternalPage")
        verdict("ISCONTENT");
    else if (strLocalName == "narrow")
        verdict("ISSTRUCTURE");
}

// The probe only notes reports: it keeps no position, closes nothing, and puts no space after the
// tag, so "[Err]msg5".
void clsChk::error(const IVBSAXLocator&, const std::string& msg, std::int32_t code) {
    errMsg = "[Err]" + msg + std::to_string(code);
    errorErr = true;
}
void clsChk::fatalError(const IVBSAXLocator&, const std::string& msg, std::int32_t code) {
    errMsg = "[Fatal]" + msg + std::to_string(code);
    errorHappen = true;
}
void clsChk::ignorableWarning(const IVBSAXLocator&, const std::string& msg, std::int32_t code) {
    errMsg = "[Warn]" + msg + std::to_string(code);
    errorWarn = true;
}

// ---- shared extractor machinery -------------------------------------------

void ExtractorBase::startDocument() {
    if (m_link) m_link->tmr_Timer();
    m_out.abandon();
    bf = false;
    m_fileRows = 0;
    // Split numbering starts at file 1, which keeps the plain output name.
    cfSplit = 1;

    // Constant fields get their default once here and nothing later replaces it; built-in fields
    // are listed under the role fieldRole gives them, and a name with no role is listed nowhere.
    m_slots.assign(Fields.size(), clsx());
    for (auto& r : m_roleSlots) r.clear();
    std::string header;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const FieldDef& f = Fields[i];
        if (!f.name.empty() && f.name[0] == '{') {
            m_slots[i].setString(f.defaultValue);
        } else {
            Role r = fieldRole(f.name);
            if (r != None) m_roleSlots[r].push_back(static_cast<int>(i));
        }
        if (i) header += '\t';
        header += f.name;
    }
    // The header ends in CRLF like every row.
    header += "\r\n";

    // A file that cannot be created stops the run here with its name and
    // the reason, rather than at some later record or not at all.
    writeWholeFile(headerFileName(FileOut), header, *m_ops);
    m_out.create(FileOut);
    m_open = true;

    // The subclass seeds its starting values and its counters Cur and Cur2.
    initValues();
    m_inElement = false;
    m_text.clear();
    // The pattern is compiled once per document; bf, cleared above, says whether the latest
    // category path matched it.
    if (useFilter) m_filter = WildcardPattern(filterPattern());
}

void ExtractorBase::endDocument() {
    // Unlike CallEnd, a failure of the last write is reported: the run
    // must not end as done with rows missing from the file.
    m_open = false;
    // The output is released whether or not close throws, and a failure still propagates.
    try {
        m_out.close();
    } catch (...) {
        CallEnd();
        throw;
    }
    CallEnd();
}

// Releases the output without a final close, drops the slots and role lists, and marks the output
// closed so a later writeRow throws rather than writing nowhere.
void ExtractorBase::CallEnd() {
    m_out.abandon();
    m_slots.clear();
    for (auto& r : m_roleSlots) r.clear();
    m_open = false;
}

void ExtractorBase::report(const char* tag, const IVBSAXLocator& loc, const std::string& msg,
                           std::int32_t code) {
    errMsg = tag + msg + " " + std::to_string(code) + " (" + std::to_string(loc.lineNumber()) + "," +
             std::to_string(loc.columnNumber()) + ")";
}

// Every report, a warning included, ends the output: the next record's row throws.
void ExtractorBase::error(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) {
    report("[Err] ", loc, msg, code);
    errorErr = true;
    CallEnd();
}
void ExtractorBase::fatalError(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) {
    report("[Fatal] ", loc, msg, code);
    errorHappen = true;
    CallEnd();
}
void ExtractorBase::ignorableWarning(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) {
    report("[Warn] ", loc, msg, code);
    errorWarn = true;
    CallEnd();
}

// Tabs and line feeds are removed, not replaced, so "a\tb" becomes "ab"; only spaces are trimmed
// from the ends; text left empty keeps the previous value.
void ExtractorBase::applyText() {
    std::string& t = m_text;
    // Most texts hold no TAB or line feed: look before rewriting.
    if (std::memchr(t.data(), '\t', t.size()) || std::memchr(t.data(), '\n', t.size()))
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\t' || c == '\n'; }), t.end());
    // For an all-space text find_last_not_of gives npos, and npos + 1 wraps to 0, erasing
    // everything.
    if (!t.empty() && t.back() == ' ') t.erase(t.find_last_not_of(' ') + 1);
    if (!t.empty() && t.front() == ' ') t.erase(0, t.find_first_not_of(' '));
    if (!t.empty()) {
        switch (m_target) {
        case TextTarget::CatId:
            // A catid that parseDecimal rejects leaves the previous number in place.
            if (auto n = parseDecimal(t)) setNumber(CategoryId, *n);
            break;
        case TextTarget::Title: takeString(Title, t); break;
        case TextTarget::Description: takeString(Description, t); break;
        }
    }
    // Cleared in every case so the next text starts fresh.
    t.clear();
}

// The path is the first attribute whatever its name; a tag without attributes keeps the previous
// path and the previous filter verdict.
void ExtractorBase::takeCategoryPath(const IVBSAXAttributes& attrs) {
    if (attrs.getLength() == 0) return;
    std::string_view path = attrs.getValue(0);
    setString(CategoryPath, path);
    if (useFilter) bf = m_filter.matches(path);
}

void ExtractorBase::writeRow() {
    // After CallEnd (an error report, or a cancel) nothing more can be
    // written; stopping here keeps a run from ending as done with rows lost.
    if (!m_open)
        throw SaxError(kErrWriteFailed, "The output was closed after an earlier error; " + FileOut +
                                            " holds the rows written before it");
    if (useSplit) {
        // ">=" rather than "==": the same for whole split sizes, and a
        // fractional one still splits instead of never.
        if (m_fileRows >= dblSplit) {
            // With dblSplit 1000, rows 1 to 1000 go to the first file and row 1001 closes it and
            // opens dataFileName(FileOut, 2), "out00002.txt" for "out.txt".
            cfSplit += 1;
            m_fileRows = 0;
            m_out.close();
            m_out.create(dataFileName(FileOut, cfSplit));
        }
        m_fileRows += 1;
    }
    // The row is built in the output's pending buffer and handed over by endLine; every slot is
    // written, constants included, so columns line up with the header.
    std::string& row = m_out.pending();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (i) row += '\t';
        m_slots[i].appendTo(row);
    }
    row += "\r\n";
    m_out.endLine();
}

// ---- structure dump ---------------------------------------------------------

ExtractorBase::Role clsStructure::fieldRole(std::string_view name) const {
    // Any other name gets no role.
    if (name == "category_id") return CategoryId;
    if (name == "name") return Title;
    if (name == "category_path") return CategoryPath;
    return None;
}

// Cur2 starts at 2 here but at 0 in the content dump; without a filter it follows Cur.
void clsStructure::initValues() {
    setNumber(CategoryId, 0);
    setString(Title, "");
    setString(CategoryPath, "");
    Cur = 0;
    Cur2 = 2;
}

void clsStructure::startElement(std::string_view, std::string_view name, std::string_view,
                                const IVBSAXAttributes& attrs) {
    flushText();
    // Topic ends any text collection and takes the path; catid and Title start collecting; any
    // other tag ends collection.
    switch (classify(name)) {
    case Tag::Topic:
        endText();
        takeCategoryPath(attrs);
        break;
    case Tag::Catid: beginText(TextTarget::CatId); break;
    case Tag::Title: beginText(TextTarget::Title); break;
    default: endText(); break;
    }
}

void clsStructure::endElement(std::string_view, std::string_view name, std::string_view) {
    flushText();
    if (m_link) m_link->pumpEvents();
    // Only a Topic end tag ends a record; the size test turns most other tags away before the
    // compare.
    if (name.size() != 5 || name != "Topic") return;
    // With a filter, Cur2 counts every Topic and Cur only matching ones: 10 Topics with 4 matches
    // give Cur 4 and Cur2 12, as Cur2 starts at 2.
    if (!useFilter) {
        Cur += 1;
        Cur2 = Cur;
        writeRow();
    } else {
        Cur2 += 1;
        if (bf) {
            Cur += 1;
            writeRow();
        }
    }
}

// ---- content dump -----------------------------------------------------------

ExtractorBase::Role clsContent::fieldRole(std::string_view name) const {
    if (name == "link_id") return LinkId;
    if (name == "category_id") return CategoryId;
    if (name == "category_path") return CategoryPath;
    if (name == "title") return Title;
    if (name == "url") return Url;
    if (name == "description") return Description;
    return None;
}

void clsContent::initValues() {
    setNumber(LinkId, 0);
    setNumber(CategoryId, 0);
    // CategoryPath starts as the number 0 until a Topic supplies a path string.
    setNumber(CategoryPath, 0);
    setString(Title, "");
    setString(Url, "");
    setString(Description, "");
    Cur = 0;
    Cur2 = 0;
}

void clsContent::startElement(std::string_view, std::string_view name, std::string_view,
                              const IVBSAXAttributes& attrs) {
    flushText();
    switch (classify(name)) {
    case Tag::ExternalPage:
        endText();
        // The URL is the first attribute whatever its name; without one the previous URL stays.
        if (attrs.getLength() > 0) setString(Url, attrs.getValue(0));
        break;
    case Tag::Title: beginText(TextTarget::Title); break;
    case Tag::Description: beginText(TextTarget::Description); break;
    case Tag::Topic:
        endText();
        takeCategoryPath(attrs);
        break;
    case Tag::Catid: beginText(TextTarget::CatId); break;
    default: endText(); break;
    }
}

void clsContent::endElement(std::string_view, std::string_view name, std::string_view) {
    flushText();
    if (m_link) m_link->pumpEvents();
    if (name.size() != 12 || name != "ExternalPage") return;
    // LinkId is set from Cur just before the row, so links are numbered 1, 2, 3 among the rows
    // written, skipping those the filter drops.
    if (!useFilter) {
        Cur += 1;
        Cur2 = Cur;
        setNumber(LinkId, Cur);
        writeRow();
    } else {
        Cur2 += 1;
        if (bf) {
            Cur += 1;
            setNumber(LinkId, Cur);
            writeRow();
        }
    }
}

} // namespace tallowby
