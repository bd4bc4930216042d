// gen_dump: writes a synthetic but realistic Open Directory RDF dump
// (content or structure) for benchmarks and large-input tests.
//
//   gen_dump --kind content|structure (--size-mb N | --records N)
//            [--seed S] [--gzip] [--gzip-level L] -o FILE
//
// The output depends only on the arguments: the generator uses its own
// PRNG (xoshiro256** seeded through splitmix64) and integer arithmetic for
// every decision, so the same arguments give byte-identical files on any
// platform and standard library.
//
// Shape of the data:
//  * a category tree below Top with the usual English top level and about a
//    third of everything under Top/World/<language>, in the language's own
//    script; paths are 2 to 7 components deep;
//  * content dumps: <Topic> with <catid> and <link>/<link1> children, then
//    one <ExternalPage> per link; structure dumps: <Topic> with <catid>,
//    <d:Title>, <lastUpdate>, narrow/narrow1/narrow2/letterbar, symbolic,
//    related, altlang, newsGroup, editor references, plus <Alias> elements;
//  * text in many scripts, the five predefined entities, numeric character
//    references, '&amp;' in URLs and paths, and rarely a raw TAB inside a
//    description, all of which real dumps contain.
//
// --records N writes exactly N ExternalPages (content) or N Topics
// (structure). --size-mb N stops at the end of the first Topic block (the
// Topic and, for content, its ExternalPages) that takes the uncompressed
// output past N MiB; the block is finished so that every <link> has its
// ExternalPage. The tree is sized beforehand with dry runs so that it ends
// just past the target: what the cut drops is at most about 1 % at the very
// end (part of the last World language), so the category mix, a third
// under Top/World, holds at any size.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gen_common.hpp"
#include "gen_vocab.hpp"

namespace {

using gen::mul_div;
using gen::Rng;
using gen::Sink;

// ---------------------------------------------------------------- vocabulary

using List = std::vector<std::string_view>;

List split(std::string_view s, char sep) {
    List out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

struct Lang {
    std::string_view dir, stop, comma;
    bool spaced = true, latin = true;
    unsigned weight = 0;
    List tlds, starters, words, cats, names, suffixes;
};

struct Vocab {
    std::vector<Lang> langs;           // [0] is English
    std::vector<std::string_view> top; // English top level names
    std::vector<unsigned> top_weight;
    std::vector<List> top_children;
    List host, path_dirs, path_files, markup_bits;
    size_t kids_top = SIZE_MAX, news_top = SIZE_MAX;

    Vocab() {
        for (const auto& t : gen_vocab::kLangs) {
            Lang l;
            l.dir = t.dir;
            l.stop = t.stop;
            l.comma = t.comma;
            l.spaced = t.spaced;
            l.latin = t.latin;
            l.weight = t.weight;
            l.tlds = split(t.tlds, '|');
            l.starters = split(t.starters, '|');
            l.words = split(t.words, ' ');
            l.cats = split(t.cats, ' ');
            l.names = split(t.names, ' ');
            l.suffixes = split(t.suffixes, '|');
            langs.push_back(std::move(l));
        }
        // Languages in byte order of their names, as a sorted dump has them
        // (Latin names first, Cyrillic last).
        std::sort(langs.begin() + 1, langs.end(), [](const Lang& a, const Lang& b) { return a.dir < b.dir; });
        for (const auto& t : gen_vocab::kTopLevels) {
            if (std::string_view(t.name) == "Kids_and_Teens") kids_top = top.size();
            if (std::string_view(t.name) == "News") news_top = top.size();
            top.emplace_back(t.name);
            top_weight.push_back(t.weight);
            top_children.push_back(split(t.children, ' '));
        }
        host = split(gen_vocab::kHostSyllables, ' ');
        for (std::string_view w : split(gen_vocab::kPathWords, ' '))
            (w.find('.') == std::string_view::npos ? path_dirs : path_files).push_back(w);
        markup_bits = split(gen_vocab::kMarkupBits, '|');
    }
};

// ---------------------------------------------------------------- generator

enum class Kind { Content, Structure };

// What a node is, which decides where its children's names come from.
enum class Role : uint8_t { Root, TopLevel, World, Language, Generic };

constexpr int kMaxDepth = 7;         // Top/a/b/c/d/e/f
constexpr uint64_t kLeafMax = 40;    // most links a content Topic gets
constexpr uint64_t kMaxFan = 30;     // fanout assumed when bounding a subtree
constexpr uint64_t kWorldShare = 33; // percent of the tree under Top/World
constexpr size_t kRing = 128;        // recent paths kept for cross references

// Bumped whenever the same arguments would produce different bytes, so that
// scripts caching generated dumps (bench/run.sh) know to make them anew.
constexpr int kDataVersion = 2;

class Gen {
  public:
    Gen(Kind kind, uint64_t seed, const Vocab& v, Sink& sink, uint64_t stop_bytes)
        : kind_(kind), seed_(seed), rng_(seed), v_(v), out_(sink), stop_bytes_(stop_bytes) {
        // Largest budget a subtree rooted at each depth can take without
        // going deeper than kMaxDepth, assuming kMaxFan children a node
        // (saturating; more children are allowed when a budget needs them).
        const uint64_t leaf = kind_ == Kind::Content ? kLeafMax : 1;
        cap_[kMaxDepth] = leaf;
        cap_[kMaxDepth + 1] = 0;
        for (int d = kMaxDepth - 1; d >= 1; --d) {
            const uint64_t below = cap_[d + 1];
            cap_[d] = below > (UINT64_MAX / 2) / kMaxFan ? UINT64_MAX / 2 : leaf + kMaxFan * below;
        }
        path_.reserve(1024);
        path_esc_.reserve(1024);
    }

    // Writes a whole dump whose tree holds `units` ExternalPages (content)
    // or Topics (structure). Returns false if a byte target was given and
    // the tree ran out before reaching it.
    bool run(uint64_t units) {
        header();
        path_ = "Top";
        node(1, Role::Root, 0, 0, units);
        out_.put("</RDF>\n");
        return stop_bytes_ == 0 || reached_;
    }

    uint64_t pages() const { return pages_; }
    uint64_t topics() const { return topics_; }
    uint64_t aliases() const { return aliases_; }

  private:
    // The planned children of the node being written at one depth.
    struct Kids {
        std::vector<std::string> name;
        std::vector<uint64_t> budget;
        std::vector<Role> role;
        std::vector<uint16_t> lang, top;
        size_t count = 0;
        bool letterbar = false;

        void clear() {
            count = 0;
            letterbar = false;
        }
        std::string& add(uint64_t b, Role r, uint16_t l, uint16_t t) {
            if (count == name.size()) {
                name.emplace_back();
                budget.push_back(0);
                role.push_back(r);
                lang.push_back(0);
                top.push_back(0);
            }
            budget[count] = b;
            role[count] = r;
            lang[count] = l;
            top[count] = t;
            name[count].clear();
            return name[count++];
        }
    };

    // ------------------------------------------------------------ tree

    // budget: ExternalPages in the subtree (content) or Topics in the
    // subtree including this one (structure).
    void node(int depth, Role role, uint16_t lang, uint16_t top, uint64_t budget) {
        uint64_t own = 0;
        uint64_t rest = 0;
        if (kind_ == Kind::Content) {
            own = own_links(depth, role, budget);
            rest = budget - own;
        } else {
            rest = budget - 1;
        }
        Kids& kids = kids_[depth];
        plan_children(depth, role, lang, top, rest, kids);

        path_esc_.clear();
        escape_into(path_esc_, path_);
        const uint64_t catid = next_catid();
        if (kind_ == Kind::Content)
            content_topic(depth, role, lang, top, catid, own);
        else
            structure_topic(depth, role, lang, catid, kids);
        if (depth >= 3) remember_path(); // cross references point below the top level

        if (stop_bytes_ != 0 && out_.bytes() >= stop_bytes_) {
            reached_ = true;
            return;
        }
        const size_t base = path_.size();
        for (size_t i = 0; i < kids.count && !reached_; ++i) {
            path_ += '/';
            path_ += kids.name[i];
            node(depth + 1, kids.role[i], kids.lang[i], kids.top[i], kids.budget[i]);
            path_.resize(base);
        }
    }

    // Links listed by a content Topic itself.
    uint64_t own_links(int depth, Role role, uint64_t budget) {
        if (role != Role::Generic || budget == 0) return 0;
        if (depth >= kMaxDepth) return budget; // the parent kept it <= kLeafMax
        if (pages_ == 0) {
            // The very first linked Topic stays short so that the first
            // ExternalPage comes early in the file, as in real dumps.
            return 1 + rng_.below(std::min<uint64_t>(budget, 20));
        }
        if (budget <= kLeafMax && (budget <= 3 || rng_.chance(8000))) return budget;
        if (rng_.chance(1000)) return 0; // an inner Topic without links
        return 1 + rng_.below(std::min(budget, kLeafMax));
    }

    void plan_children(int depth, Role role, uint16_t lang, uint16_t top, uint64_t rest, Kids& kids) {
        kids.clear();
        if (rest == 0) return;
        if (role == Role::Root) {
            plan_root(rest, kids);
            return;
        }
        if (role == Role::World) {
            plan_world(rest, kids);
            return;
        }
        // depth < kMaxDepth here: a node at the deepest level never gets a
        // budget larger than it can hold itself.
        const uint64_t cap_next = cap_[depth + 1];
        const uint64_t cmin = (rest + cap_next - 1) / cap_next;
        uint64_t c = 0;
        if (rng_.chance(2000)) {
            // Now and then a narrow branch: one or a few children.
            c = 1 + rng_.below(1 + rng_.below(std::min<uint64_t>(rest, 6)));
        } else {
            // Enough children that the subtree bottoms out near a target
            // depth of 4 to 6 (World one deeper), with leaves of a few links.
            const int target = 4 + static_cast<int>(rng_.below(3)) + (lang != 0 ? 1 : 0);
            const int levels = std::max(1, std::min(target, kMaxDepth) - depth);
            const uint64_t leaf = kind_ == Kind::Content ? 7 : 1;
            const uint64_t c0 = gen::int_root(std::max<uint64_t>(1, rest / leaf), levels);
            c = std::max<uint64_t>(1, c0 * (50 + rng_.below(101)) / 100);
            // A node past its target depth would otherwise take its whole
            // budget as leaves; real categories rarely list more than a few
            // dozen subcategories, so the rest goes one level deeper.
            c = std::min(c, 2 * kMaxFan);
        }
        c = std::min(std::max(c, cmin), rest);

        const Lang& L = v_.langs[lang];
        const bool english = lang == 0;
        const bool letters = english && role == Role::Generic && depth >= 3 && depth <= 5 && rest >= 26 &&
                             cmin <= 26 && rng_.chance(400);
        if (letters) c = 26;

        split_budget(rest, c, cap_next, 1);
        for (uint64_t i = 0; i < c; ++i)
            kids.add(weights_[i], Role::Generic, lang, top);

        if (letters) {
            kids.letterbar = true;
            for (uint64_t i = 0; i < c; ++i)
                kids.name[i].assign(1, static_cast<char>('A' + i));
            return;
        }
        const List& pool = role == Role::TopLevel ? v_.top_children[top] : L.cats;
        // Deeper levels are more and more made of names (bands, companies,
        // people, places) rather than subject words.
        const uint32_t proper_per_10k = depth <= 2 ? 0 : depth == 3 ? 500 : depth == 4 ? 2000 : 4500;
        perm_.resize(pool.size());
        for (size_t i = 0; i < pool.size(); ++i)
            perm_[i] = static_cast<uint32_t>(i);
        size_t taken = 0;
        for (uint64_t i = 0; i < c; ++i) {
            std::string& nm = kids.name[i];
            if (taken < pool.size() && !rng_.chance(proper_per_10k)) {
                const size_t j = taken + rng_.below(pool.size() - taken);
                std::swap(perm_[taken], perm_[j]);
                nm.assign(pool[perm_[taken]]);
                ++taken;
                if (!clashes(kids, i)) continue;
            }
            for (int attempt = 0;; ++attempt) {
                proper_name(L, nm, attempt);
                if (!clashes(kids, i)) break;
            }
        }
    }

    static bool clashes(const Kids& kids, uint64_t i) {
        for (uint64_t k = 0; k < i; ++k)
            if (kids.name[k] == kids.name[i]) return true;
        return false;
    }

    void plan_root(uint64_t rest, Kids& kids) {
        // The English top level shares (100 - kWorldShare) %, World the rest.
        const size_t n = v_.top.size();
        uint64_t wsum = 0;
        for (unsigned w : v_.top_weight)
            wsum += w;
        fixed_w_.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i)
            fixed_w_[i] = v_.top_weight[i] * (100 - kWorldShare) * 1000 / wsum;
        fixed_w_[n] = kWorldShare * 1000;
        split_fixed(rest);
        for (size_t i = 0; i <= n; ++i) {
            if (weights_[i] == 0) continue;
            if (i < n)
                kids.add(weights_[i], Role::TopLevel, 0, static_cast<uint16_t>(i)).assign(v_.top[i]);
            else
                kids.add(weights_[i], Role::World, 0, 0).assign("World");
        }
    }

    void plan_world(uint64_t rest, Kids& kids) {
        const size_t n = v_.langs.size();
        fixed_w_.assign(n, 0);
        for (size_t i = 1; i < n; ++i)
            fixed_w_[i] = v_.langs[i].weight;
        split_fixed(rest);
        for (size_t i = 1; i < n; ++i) {
            if (weights_[i] == 0) continue;
            kids.add(weights_[i], Role::Language, static_cast<uint16_t>(i), 0).assign(v_.langs[i].dir);
        }
    }

    // Splits `total` in proportion to fixed_w_ into weights_ (zeros allowed).
    void split_fixed(uint64_t total) {
        const size_t n = fixed_w_.size();
        uint64_t wsum = 0;
        for (uint64_t w : fixed_w_)
            wsum += w;
        weights_.assign(n, 0);
        uint64_t given = 0;
        for (size_t i = 0; i < n; ++i) {
            weights_[i] = mul_div(total, fixed_w_[i], wsum);
            given += weights_[i];
        }
        // The rounding remainder (fewer than n units) goes to the first
        // entries that have a share at all.
        for (size_t i = 0; given < total; i = (i + 1) % n) {
            if (fixed_w_[i] == 0) continue;
            weights_[i] += 1;
            ++given;
        }
    }

    // Random split of `total` over c parts, each at least `min_each` and at
    // most `cap`, into weights_. Requires c * min_each <= total <= c * cap.
    void split_budget(uint64_t total, uint64_t c, uint64_t cap, uint64_t min_each) {
        rand_w_.resize(c);
        uint64_t wsum = 0;
        for (uint64_t i = 0; i < c; ++i) {
            uint64_t w = 1 + rng_.below(64);
            if (rng_.chance(1200)) w *= 4 + rng_.below(12); // a few big branches
            rand_w_[i] = w;
            wsum += w;
        }
        weights_.assign(c, min_each);
        const uint64_t spread = total - c * min_each;
        uint64_t given = c * min_each;
        for (uint64_t i = 0; i < c; ++i) {
            const uint64_t add = mul_div(spread, rand_w_[i], wsum);
            weights_[i] += add;
            given += add;
        }
        for (uint64_t i = rng_.below(c); given < total; i = (i + 1) % c) {
            weights_[i] += 1;
            ++given;
        }
        // Move anything above the cap to parts that still have room.
        uint64_t excess = 0;
        for (auto& w : weights_) {
            if (w > cap) {
                excess += w - cap;
                w = cap;
            }
        }
        for (uint64_t i = 0; excess > 0; i = (i + 1) % c) {
            const uint64_t take = std::min(cap - weights_[i], excess);
            weights_[i] += take;
            excess -= take;
        }
    }

    uint64_t next_catid() {
        const uint64_t n = topics_++;
        if (n == 0) return 1;
        // A bijection on 24 bits keeps ids unique but not sequential, like
        // the catids of real dumps (which follow creation, not file order).
        return 2 + ((n * 0x9E3779B1ull) & 0xFFFFFFull);
    }

    void remember_path() { recent_.remember(path_); }
    std::string_view random_recent_path() { return recent_.pick(rng_); }

    static void escape_into(std::string& dst, std::string_view s) {
        for (char ch : s) {
            switch (ch) {
            case '&':
                dst += "&amp;";
                break;
            case '<':
                dst += "&lt;";
                break;
            case '>':
                dst += "&gt;";
                break;
            case '"':
                dst += "&quot;";
                break;
            default:
                dst += ch;
            }
        }
    }

    // ------------------------------------------------------------ words

    std::string_view pick(const List& l) { return l[rng_.below(l.size())]; }

    // A name usable as a path component: '_' for spaces, maybe a company
    // suffix. `attempt` > 0 asks for more variety after a clash.
    void proper_name(const Lang& L, std::string& nm, int attempt) {
        nm.assign(pick(L.names));
        if (attempt > 0 || rng_.chance(3500)) {
            if (L.spaced) nm += '_';
            nm += pick(L.names);
        }
        if (attempt > 3 || rng_.chance(2500)) nm += pick(L.suffixes);
        if (attempt > 8) {
            nm += '_';
            nm += std::to_string(attempt);
        }
    }

    void put_capitalized(const Lang& L, std::string_view w) {
        if (L.latin && !w.empty() && w[0] >= 'a' && w[0] <= 'z') {
            out_.put(static_cast<char>(w[0] - 'a' + 'A'));
            out_.put(w.substr(1));
        } else {
            out_.put(w);
        }
    }

    void title(const Lang& L) {
        const uint64_t r = rng_.below(100);
        if (r < 40) {
            out_.esc_spaced(pick(L.names));
            if (L.spaced) out_.put(' ');
            out_.esc_spaced(pick(L.cats));
        } else if (r < 60) {
            out_.esc_spaced(pick(L.names));
            if (rng_.chance(4000)) out_.esc_spaced(pick(L.suffixes));
        } else if (r < 75) {
            out_.esc_spaced(pick(L.cats));
            out_.put(L.spaced ? ": " : "：");
            out_.esc_spaced(pick(L.names));
        } else if (r < 97) {
            const uint64_t n = 2 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i) {
                if (i > 0 && L.spaced) out_.put(' ');
                if (i == 0)
                    put_capitalized(L, pick(L.words));
                else
                    out_.put(pick(L.words));
            }
        } else {
            out_.esc_spaced(pick(L.names));
            out_.put(' ');
            out_.put(pick(v_.markup_bits));
            out_.put(' ');
            out_.esc_spaced(pick(L.names));
        }
    }

    // 60 to 300 bytes of text as it appears in the file (escaped form).
    void description(const Lang& L, bool html) {
        const uint64_t start = out_.bytes();
        const uint64_t target = 60 + rng_.below(241);
        const uint64_t limit = 300 - L.stop.size();
        const bool with_tab = rng_.chance(3); // rare, but real dumps have them
        const uint64_t tab_at = with_tab ? 1 + rng_.below(6) : UINT64_MAX;
        if (html && rng_.chance(3000)) out_.put("&lt;p&gt;");
        out_.put(pick(L.starters));
        uint64_t len = out_.bytes() - start;
        for (uint64_t n = 0; len < target; ++n) {
            std::string_view tok;
            bool name = false;
            const uint64_t r = rng_.below(1000);
            if (r < 6) {
                tok = pick(v_.markup_bits); // already in escaped form
            } else if (r < 50) {
                tok = pick(L.names);
                name = true;
            } else {
                tok = pick(L.words);
            }
            std::string_view sep = L.spaced ? std::string_view(" ") : std::string_view();
            if (n == tab_at) {
                sep = "\t";
            } else if (n > 2 && rng_.chance(700)) {
                sep = !L.spaced ? L.comma : L.comma == "," ? std::string_view(", ") : std::string_view("، ");
            }
            // Names have no characters that grow when escaped.
            const uint64_t need = sep.size() + tok.size();
            if (len + need > limit) {
                if (len >= 60) break;
                continue;
            }
            out_.put(sep);
            if (name)
                out_.esc_spaced(tok);
            else
                out_.put(tok);
            len = out_.bytes() - start;
        }
        out_.put(L.stop);
    }

    // A URL in escaped form, ready for an attribute value.
    void url(const Lang& L, std::string& u) {
        u.clear();
        u += rng_.chance(700) ? "https://" : "http://";
        if (rng_.chance(7000)) u += "www.";
        const uint64_t parts = 2 + rng_.below(2);
        for (uint64_t i = 0; i < parts; ++i) {
            if (i > 0 && rng_.chance(1500)) u += '-';
            u += pick(v_.host);
        }
        if (rng_.chance(800)) u += std::to_string(rng_.below(100));
        u += '.';
        u += rng_.chance(2500) ? std::string_view("com") : pick(L.tlds);
        u += '/';
        if (rng_.chance(4000)) return;
        const uint64_t segs = 1 + rng_.below(3);
        for (uint64_t i = 0; i < segs; ++i) {
            if (i > 0) u += '/';
            if (&L != &v_.langs[0] && rng_.chance(60)) {
                escape_into(u, pick(L.cats)); // raw UTF-8 in a path
            } else if (i + 1 == segs && rng_.chance(3000)) {
                u += pick(v_.path_files);
            } else {
                u += pick(v_.path_dirs);
            }
        }
        if (rng_.chance(400)) {
            // Query strings carry '&', escaped as in every real dump.
            u += "?id=";
            u += std::to_string(rng_.below(100000));
            u += "&amp;lang=";
            u += rng_.chance(5000) ? "en" : "de";
            if (rng_.chance(3000)) {
                u += "&amp;page=";
                u += std::to_string(1 + rng_.below(20));
            }
        } else if (rng_.chance(300)) {
            u += "#top";
        }
    }

    void date(bool with_time) { gen::put_date(out_, rng_, with_time); }

    // ------------------------------------------------------------ elements

    void header() {
        out_.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" "
                 "xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
                 "xmlns=\"http://dmoz.org/rdf/\">\n");
        if (kind_ == Kind::Content) {
            out_.put("  <!-- Synthetic Open Directory content dump written by gen_dump, seed ");
            out_.num(seed_);
            out_.put(" -->\n");
        } else {
            out_.put("  <!--\n\n       Synthetic Open Directory structure dump written by gen_dump,\n"
                     "       seed ");
            out_.num(seed_);
            out_.put(".\n\n  -->\n");
        }
    }

    void open_topic(bool root) {
        out_.put("  <Topic r:id=\"");
        // Content dumps of the 2010s open with a nameless root Topic.
        if (!(root && kind_ == Kind::Content)) out_.put(path_esc_);
        out_.put("\">\n    <catid>");
    }

    void content_topic(int depth, Role role, uint16_t lang, uint16_t top, uint64_t catid, uint64_t own) {
        open_topic(role == Role::Root);
        out_.num(catid);
        out_.put("</catid>\n");
        const Lang& L = v_.langs[lang];
        // URLs first: the Topic lists them before the pages are written.
        urls_.clear();
        url_end_.clear();
        prio_.clear();
        for (uint64_t i = 0; i < own; ++i) {
            url(L, url_tmp_);
            urls_ += url_tmp_;
            url_end_.push_back(urls_.size());
            prio_.push_back(rng_.chance(400) ? 1 : 0);
        }
        // link1 (the editors' picks, priority 1) come first, as in real dumps.
        for (int pass = 1; pass >= 0; --pass) {
            for (uint64_t i = 0; i < own; ++i) {
                if (prio_[i] != pass) continue;
                out_.put(pass ? "    <link1 r:resource=\"" : "    <link r:resource=\"");
                out_.put(url_at(i));
                out_.put(pass ? "\"></link1>\n" : "\"></link>\n");
            }
        }
        out_.put("  </Topic>\n");
        const bool english_sub = role != Role::Root && lang == 0 && depth >= 2;
        const bool kids_cat = english_sub && top == v_.kids_top;
        const bool news_cat = english_sub && top == v_.news_top;
        for (int pass = 1; pass >= 0; --pass) {
            for (uint64_t i = 0; i < own; ++i) {
                if (prio_[i] != pass) continue;
                external_page(L, url_at(i), pass == 1, kids_cat, news_cat);
            }
        }
    }

    std::string_view url_at(uint64_t i) const {
        const size_t b = i == 0 ? 0 : url_end_[i - 1];
        return std::string_view(urls_).substr(b, url_end_[i] - b);
    }

    void external_page(const Lang& L, std::string_view u, bool priority, bool kids_cat, bool news_cat) {
        ++pages_;
        out_.put("  <ExternalPage about=\"");
        out_.put(u);
        out_.put("\">\n    <d:Title>");
        title(L);
        out_.put("</d:Title>\n");
        const uint64_t r = rng_.below(1000);
        if (r >= 6) { // a few pages have no description, a few an empty one
            out_.put("    <d:Description>");
            if (r >= 8) description(L, false);
            out_.put("</d:Description>\n");
        }
        if (priority) out_.put("    <priority>1</priority>\n");
        if (kids_cat ? rng_.chance(6000) : rng_.chance(5)) {
            static constexpr std::string_view kAges[] = {"K", "T", "M", "K,T", "T,M", "K,T,M"};
            out_.put("    <ages>");
            out_.put(kAges[rng_.below(6)]);
            out_.put("</ages>\n");
        }
        if (news_cat ? rng_.chance(3000) : rng_.chance(5)) {
            out_.put("    <mediadate>");
            date(false);
            out_.put("</mediadate>\n");
        }
        out_.put("    <topic>");
        out_.put(path_esc_);
        out_.put("</topic>\n  </ExternalPage>\n");
    }

    void ref(std::string_view elem, std::string_view value_escaped) {
        out_.put("    <");
        out_.put(elem);
        out_.put(" r:resource=\"");
        out_.put(value_escaped);
        out_.put("\"></");
        out_.put(elem);
        out_.put(">\n");
    }

    void structure_topic(int depth, Role role, uint16_t lang, uint64_t catid, const Kids& kids) {
        const Lang& L = v_.langs[lang];
        open_topic(role == Role::Root);
        out_.num(catid);
        out_.put("</catid>\n    <d:Title>");
        const size_t slash = path_.rfind('/');
        out_.esc_spaced(slash == std::string::npos ? std::string_view(path_)
                                                   : std::string_view(path_).substr(slash + 1));
        out_.put("</d:Title>\n    <lastUpdate>");
        date(true);
        out_.put("</lastUpdate>\n");
        if (rng_.chance(2500)) {
            out_.put("    <d:Description>");
            description(L, true);
            out_.put("</d:Description>\n");
        }

        // Children. Long lists are sometimes shown in two groups.
        const size_t base = path_esc_.size();
        size_t n1 = 0, n2 = 0;
        if (role != Role::Root && !kids.letterbar && kids.count >= 6 && rng_.chance(1500)) {
            n1 = 1 + rng_.below(kids.count / 3);
            n2 = rng_.below(kids.count / 3);
        }
        for (size_t i = 0; i < kids.count; ++i) {
            path_esc_.resize(base);
            path_esc_ += '/';
            escape_into(path_esc_, kids.name[i]);
            const std::string_view elem = kids.letterbar ? "letterbar"
                                          : i < n1       ? "narrow1"
                                          : i < n1 + n2  ? "narrow2"
                                                         : "narrow";
            ref(elem, path_esc_);
        }
        path_esc_.resize(base);

        if (depth >= 2 && rng_.chance(1500)) {
            const uint64_t n = 1 + rng_.below(4);
            for (uint64_t i = 0; i < n; ++i) {
                const Lang& other = v_.langs[1 + rng_.below(v_.langs.size() - 1)];
                tmp_.clear();
                escape_into(tmp_, other.dir);
                tmp_ += ":Top/World/";
                escape_into(tmp_, other.dir);
                tmp_ += '/';
                escape_into(tmp_, pick(other.cats));
                ref(rng_.chance(1000) ? "altlang1" : "altlang", tmp_);
            }
        }
        alias_count_ = 0;
        if (depth >= 2 && !recent_.empty() && rng_.chance(1000)) {
            const uint64_t n = 1 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i) {
                const std::string_view target = random_recent_path();
                bool seen = false;
                for (size_t k = 0; k < alias_count_; ++k)
                    seen = seen || alias_[k].second == target;
                if (seen) continue;
                const size_t s = target.rfind('/');
                const std::string_view label = s == std::string_view::npos ? target : target.substr(s + 1);
                tmp_.clear();
                escape_into(tmp_, label);
                tmp_ += ':';
                escape_into(tmp_, target);
                const uint64_t r = rng_.below(10);
                ref(r < 8 ? "symbolic" : r == 8 ? "symbolic1" : "symbolic2", tmp_);
                alias_[alias_count_].first.assign(label);
                alias_[alias_count_].second.assign(target);
                ++alias_count_;
            }
        }
        if (depth >= 2 && !recent_.empty() && rng_.chance(1000)) {
            const uint64_t n = 1 + rng_.below(2);
            for (uint64_t i = 0; i < n; ++i) {
                tmp_.clear();
                escape_into(tmp_, random_recent_path());
                ref("related", tmp_);
            }
        }
        if (depth >= 3 && rng_.chance(300)) {
            static constexpr std::string_view kHier[] = {"alt", "comp", "rec", "sci",
                                                         "soc", "misc", "de",  "fr"};
            tmp_ = "news:";
            tmp_ += kHier[rng_.below(8)];
            const uint64_t n = 1 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i) {
                tmp_ += '.';
                tmp_ += pick(v_.host);
            }
            ref("newsGroup", tmp_);
        }
        if (rng_.chance(2000)) {
            const uint64_t n = 1 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i) {
                tmp_.clear();
                tmp_ += pick(v_.host);
                tmp_ += pick(v_.host);
                if (rng_.chance(3000)) tmp_ += std::to_string(rng_.below(100));
                ref("editor", tmp_);
            }
        }
        out_.put("  </Topic>\n");

        // Each symbolic reference has its Alias right after the Topic.
        for (size_t i = 0; i < alias_count_; ++i) {
            ++aliases_;
            tmp_.clear();
            escape_into(tmp_, alias_[i].first);
            tmp_ += ':';
            escape_into(tmp_, alias_[i].second);
            out_.put("  <Alias r:id=\"");
            out_.put(tmp_);
            out_.put("\">\n    <d:Title>");
            out_.esc(alias_[i].first);
            out_.put("</d:Title>\n    <Target r:resource=\"");
            out_.esc(alias_[i].second);
            out_.put("\"/>\n  </Alias>\n");
        }
    }

    Kind kind_;
    uint64_t seed_;
    Rng rng_;
    const Vocab& v_;
    Sink& out_;
    uint64_t stop_bytes_;
    bool reached_ = false;

    uint64_t cap_[kMaxDepth + 2] = {};
    std::array<Kids, kMaxDepth + 2> kids_;
    std::vector<uint64_t> weights_, rand_w_, fixed_w_;
    std::vector<uint32_t> perm_;

    std::string path_, path_esc_, tmp_, url_tmp_, urls_;
    std::vector<size_t> url_end_;
    std::vector<uint8_t> prio_;
    gen::RecentPaths<kRing> recent_;
    std::array<std::pair<std::string, std::string>, 3> alias_;
    size_t alias_count_ = 0;

    uint64_t pages_ = 0, topics_ = 0, aliases_ = 0;
};

// ---------------------------------------------------------------- main

[[noreturn]] void usage(const char* msg) {
    if (msg != nullptr) std::fprintf(stderr, "gen_dump: %s\n", msg);
    std::fprintf(stderr, "usage: gen_dump --kind content|structure (--size-mb N | --records N)\n"
                         "                [--seed S] [--gzip] [--gzip-level 1-9] -o FILE\n"
                         "       gen_dump --version\n"
                         "  --size-mb N   stop after the Topic block that takes the uncompressed\n"
                         "                output past N MiB\n"
                         "  --records N   exactly N ExternalPages (content) or Topics (structure)\n"
                         "  --seed S      default 1; the same arguments give the same bytes\n"
                         "  --gzip        write gzip (level 6 unless --gzip-level); sizes count\n"
                         "                uncompressed bytes\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    gen::Options o;
    if (!gen::parse_options(argc, argv, "gen_dump", kDataVersion, usage, o)) return 0;
    const Kind kind = o.content ? Kind::Content : Kind::Structure;
    const bool gzip = o.gzip;
    const uint64_t size_mb = o.size_mb, records = o.records, seed = o.seed, level = o.level;
    const std::string& out_path = o.out_path;

    const auto t0 = std::chrono::steady_clock::now();
    const Vocab vocab;
    Sink sink;

    uint64_t units = records;
    int dry_runs = 0;
    const uint64_t target = size_mb << 20;
    if (size_mb != 0) {
        // Size the tree with dry runs (counting bytes, writing nothing) so
        // that it ends just past the target: the file is cut at the target,
        // and Top/World, which comes last, must not lose whole languages.
        // A small run gives the first guess; full-size runs refine it, since
        // bytes per unit grow a little with the tree (paths get longer).
        // Any tree size changes the whole tree, so the byte count is noisy
        // around its trend: any run ending within 1 % past the target will
        // do, the best one seen is kept, and the number of runs is bounded.
        uint64_t best_units = 0, best_bytes = UINT64_MAX;
        units = 20000;
        while (dry_runs < 8) {
            sink.open_counting();
            Gen dry(kind, seed, vocab, sink, 0);
            dry.run(units);
            const uint64_t bytes = sink.bytes();
            ++dry_runs;
            if (bytes >= target && bytes < best_bytes) {
                best_units = units;
                best_bytes = bytes;
            }
            if (best_bytes - target <= target / 100) break;
            const uint64_t goal = target + target / 200; // aim 0.5 % past the target
            uint64_t next = mul_div(goal, units, bytes);
            if (next == units) next = bytes < target ? units + 1 : units - 1;
            units = std::max<uint64_t>(1, next);
        }
        units = best_units != 0 ? best_units : units + units / 50;
    }

    for (int attempt = 0;; ++attempt) {
        if (!sink.open(out_path, gzip, static_cast<int>(level))) {
            std::perror(out_path.c_str());
            return 1;
        }
        Gen gen(kind, seed, vocab, sink, target);
        const bool reached = gen.run(units);
        const uint64_t bytes = sink.bytes();
        if (!sink.close()) {
            std::fprintf(stderr, "gen_dump: write error on %s\n", out_path.c_str());
            return 1;
        }
        if (!reached) {
            // Only if the dry runs did not settle: a slightly bigger tree,
            // same seed, from the start.
            if (attempt >= 20) {
                std::fprintf(stderr, "gen_dump: cannot reach the requested size\n");
                return 1;
            }
            units += units / 100 + 1;
            continue;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool content = kind == Kind::Content;
        std::fprintf(stderr,
                     "gen_dump: %s: %llu bytes, %llu Topics, %llu %s, %.2f s (%.0f MiB/s, %d sizing runs)\n",
                     out_path.c_str(), static_cast<unsigned long long>(bytes),
                     static_cast<unsigned long long>(gen.topics()),
                     static_cast<unsigned long long>(content ? gen.pages() : gen.aliases()),
                     content ? "ExternalPages" : "Aliases", secs,
                     static_cast<double>(bytes) / 1048576.0 / secs, dry_runs + attempt);
        return 0;
    }
}
