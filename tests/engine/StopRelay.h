#pragma once
// Passes a parse's events on to a handler and asks the run to stop once the
// handler has counted a given number of records, at the end of the element
// that made it so: a stop at a known place, as STOP or Ctrl-C would ask it.
// Given an action instead, it does that there (a fault at a known place).

#include <functional>

#include "engine/DumpHandler.h"
#include "engine/RunControl.h"

namespace tallowby::test {

class StopRelay final : public ContentHandler, public ErrorHandler {
  public:
    StopRelay(DumpHandler& handler, RunControl& control, std::uint64_t stopAt)
        : m_h(handler), m_stopAt(stopAt), m_action([&control] { control.requestStop(); }) {}
    StopRelay(DumpHandler& handler, std::uint64_t at, std::function<void()> action)
        : m_h(handler), m_stopAt(at), m_action(std::move(action)) {}

    int elementEvents = 0; // starts and ends passed on

    void documentLocator(const Locator& l) override { m_h.documentLocator(l); }
    void startDocument() override { m_h.startDocument(); }
    void startElement(std::string_view u, std::string_view n, std::string_view p,
                      const Attributes& a) override {
        ++elementEvents;
        m_h.startElement(u, n, p, a);
    }
    void characters(std::string_view t) override { m_h.characters(t); }
    void endElement(std::string_view u, std::string_view n, std::string_view p) override {
        ++elementEvents;
        m_h.endElement(u, n, p);
        if (m_h.recordsFound() == m_stopAt && !m_done) {
            m_done = true;
            m_action();
        }
    }
    void endDocument() override { m_h.endDocument(); }
    void error(const Locator& l, const std::string& m, std::int32_t c) override { m_h.error(l, m, c); }
    void fatalError(const Locator& l, const std::string& m, std::int32_t c) override {
        m_h.fatalError(l, m, c);
    }
    void ignorableWarning(const Locator& l, const std::string& m, std::int32_t c) override {
        m_h.ignorableWarning(l, m, c);
    }

  private:
    DumpHandler& m_h;
    std::uint64_t m_stopAt;
    std::function<void()> m_action;
    bool m_done = false;
};

} // namespace tallowby::test
