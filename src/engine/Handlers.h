#pragma once
// The three SAX handlers: clsChk names a dump's kind, clsStructure writes one
// row per category, clsContent one row per link. All three carry the same
// public members so the job window can read any of them the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "SaxReader.h"
#include "Wildcard.h"

namespace tallowby {

// One output column: its name ("title", or "{source}" for a constant field)
// and its default value (the constant's value; empty for built-in fields).
struct FieldDef {
    std::string name;
    std::string defaultValue;
    bool operator==(const FieldDef&) const = default;
};
using FieldList = std::vector<FieldDef>;

// What the handlers ask of the window or program that runs them.
class JobLink {
public:
    virtual ~JobLink() = default;
    // Refresh the progress text (called as a run's document starts).
    virtual void tmr_Timer() {}
    // Let the user interface run; called after every element an extractor finishes.
    virtual void pumpEvents() {}
    // The probe's verdict. The program hands the job over and ends inside
    // this call; a front end that keeps running throws to end the parse.
    virtual void Canceling(std::string& xreason) = 0;
};

// Thrown by a front end from a JobLink call to end a parse on purpose.
struct ParseStopped {};

// A field value: empty, a number or a string.
class clsx {
public:
    enum class Kind : std::uint8_t { Empty, Number, String };
    void clear() { m_kind = Kind::Empty; }
    void setNumber(double v) {
        m_kind = Kind::Number;
        m_num = v;
    }
    void setString(std::string_view s) {
        m_kind = Kind::String;
        m_str.assign(s.data(), s.size());
    }
    // Takes the text by swapping buffers, leaving the old value in text.
    void takeString(std::string& text) {
        m_kind = Kind::String;
        m_str.swap(text);
    }
    Kind kind() const { return m_kind; }
    double number() const { return m_num; }
    const std::string& string() const { return m_str; }
    // The value as written to a data file.
    void appendTo(std::string& out) const;
    std::string pname() const {
        std::string s;
        appendTo(s);
        return s;
    }

private:
    Kind m_kind = Kind::Empty;
    double m_num = 0;
    std::string m_str;
};

class HandlerBase : public IVBSAXContentHandler, public IVBSAXErrorHandler {
public:
    bool errorHappen = false;
    bool errorErr = false;
    bool errorWarn = false;
    std::string errMsg;
    std::string FileOut;
    double Cur = 0;
    double Cur2 = 0;
    bool useFilter = false;
    std::string strFilter;
    bool useSplit = false;
    double dblSplit = 0;
    bool bf = false;
    double cfSplit = 0;

    virtual void CallEnd() {}

    // The job's output fields, handed over before the parse starts.
    FieldList Fields;
    void setJobLink(JobLink* link) { m_link = link; }

    void documentLocator(const IVBSAXLocator&) override {
        errorHappen = false;
        errorErr = false;
        errorWarn = false;
    }

protected:
    JobLink* m_link = nullptr;
};

class clsChk final : public HandlerBase {
public:
    void startDocument() override { Cur = Cur2 = cfSplit = 0; }
    void startElement(std::string_view, std::string_view strLocalName, std::string_view,
                      const IVBSAXAttributes&) override;
    void characters(std::string_view) override {}
    void endElement(std::string_view, std::string_view, std::string_view) override {}
    void endDocument() override {}
    void error(const IVBSAXLocator&, const std::string& msg, std::int32_t code) override;
    void fatalError(const IVBSAXLocator&, const std::string& msg, std::int32_t code) override;
    void ignorableWarning(const IVBSAXLocator&, const std::string& msg, std::int32_t code) override;

private:
    void verdict(const char* text);
};

// What the two extractors share: the field table, text collection and
// cleaning, row writing with splitting, error reports and CallEnd.
class ExtractorBase : public HandlerBase {
public:
    explicit ExtractorBase(FileOps& ops = systemFileOps()) : m_out(ops), m_ops(&ops) {}

    void startDocument() override;
    void characters(std::string_view text) override {
        if (!m_inElement || (useFilter && !bf)) return;
        // A blank piece (spaces, TABs, line feeds) at the start of a text
        // cannot change its cleaned value, and most pieces are the
        // indentation after an end tag: skip them instead of collecting.
        if (m_text.empty() && isBlank(text)) return;
        m_text.append(text);
    }
    void endDocument() override;
    void error(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) override;
    void fatalError(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) override;
    void ignorableWarning(const IVBSAXLocator& loc, const std::string& msg, std::int32_t code) override;
    void CallEnd() override;

    // The field table as it stands (empty once closed).
    const std::vector<clsx>& fieldSlots() const { return m_slots; }

protected:
    static bool isBlank(std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\n' && c != '\t') return false;
        return true;
    }
    // The elements the extractors act on, told apart by length and a few
    // characters rather than a chain of string compares at every tag.
    enum class Tag : std::uint8_t { Other, Topic, Catid, Title, Description, ExternalPage };
    static Tag classify(std::string_view n) {
        switch (n.size()) {
        case 5:
            if (n == "Title") return Tag::Title;
            if (n == "Topic") return Tag::Topic;
            if (n == "catid") return Tag::Catid;
            return Tag::Other;
        case 11: return n == "Description" ? Tag::Description : Tag::Other;
        case 12: return n == "ExternalPage" ? Tag::ExternalPage : Tag::Other;
        default: return Tag::Other;
        }
    }

    // What a slot is filled from. Which field names map to which role is
    // the extractor's business (fieldRole): a category's "name" is its Title.
    enum Role : int { CategoryId, CategoryPath, LinkId, Title, Url, Description, RoleCount, None = -1 };
    enum class TextTarget : std::uint8_t { CatId, Title, Description };

    virtual Role fieldRole(std::string_view name) const = 0;
    virtual void initValues() = 0;
    virtual std::string filterPattern() const = 0;

    void setNumber(Role r, double v) {
        for (int i : m_roleSlots[r]) m_slots[i].setNumber(v);
    }
    void setString(Role r, std::string_view v) {
        for (int i : m_roleSlots[r]) m_slots[i].setString(v);
    }
    // Moves text into the role's slots (copies for any beyond the first).
    void takeString(Role r, std::string& text) {
        const std::vector<int>& targets = m_roleSlots[r];
        for (std::size_t k = 1; k < targets.size(); ++k) m_slots[targets[k]].setString(text);
        if (!targets.empty()) m_slots[targets[0]].takeString(text);
    }
    // Applies the text collected since the last tag to the current element's field.
    void flushText() {
        if (!m_text.empty()) applyText();
    }
    void beginText(TextTarget target) {
        m_inElement = true;
        m_target = target;
    }
    void endText() { m_inElement = false; }
    // The first attribute of a Topic: the category path, and the filter's verdict.
    void takeCategoryPath(const IVBSAXAttributes& attrs);
    void writeRow();

private:
    void applyText();
    void report(const char* tag, const IVBSAXLocator& loc, const std::string& msg, std::int32_t code);

    OutputFile m_out;
    FileOps* m_ops;
    std::vector<clsx> m_slots;
    std::vector<int> m_roleSlots[RoleCount];
    bool m_open = false; // between the start of the document and CallEnd
    bool m_inElement = false;
    TextTarget m_target = TextTarget::CatId;
    std::string m_text;
    double m_fileRows = 0;
    WildcardPattern m_filter;
};

class clsStructure final : public ExtractorBase {
public:
    using ExtractorBase::ExtractorBase;
    void startElement(std::string_view, std::string_view strLocalName, std::string_view,
                      const IVBSAXAttributes& oAttributes) override;
    void endElement(std::string_view, std::string_view strLocalName, std::string_view) override;

protected:
    Role fieldRole(std::string_view name) const override;
    void initValues() override;
    std::string filterPattern() const override { return strFilter + "*"; }
};

class clsContent final : public ExtractorBase {
public:
    using ExtractorBase::ExtractorBase;
    void startElement(std::string_view, std::string_view strLocalName, std::string_view,
                      const IVBSAXAttributes& oAttributes) override;
    void endElement(std::string_view, std::string_view strLocalName, std::string_view) override;

protected:
    Role fieldRole(std::string_view name) const override;
    void initValues() override;
    std::string filterPattern() const override { return "*" + strFilter + "*"; }
};

// Output names: the header beside the data, and data file n (1 is FileOut itself).
std::string headerFileName(const std::string& fileOut);
std::string dataFileName(const std::string& fileOut, double n);

} // namespace tallowby
