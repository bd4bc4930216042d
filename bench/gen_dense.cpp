// gen_dense: writes a synthetic Open Directory RDF dump of the
// "markup-dense" shape, for benchmarks next to gen_dump's dumps.
//
//   gen_dense --kind content|structure (--size-mb N | --records N)
//             [--seed S] [--gzip] -o FILE
//
// gen_dump's dumps carry long multi-script text; these look like the
// 2013-2016 "DMOZ 2.0" dumps instead: mostly ASCII English, short titles
// (1-5 words) and descriptions (5-25 words), many small records, so there
// is more markup per byte. A converter that is fast on one shape and
// slow on the other shows up in the benchmark.
//
// Shape of the data:
//  * a category tree below Top with the English top level (no Top/World),
//    paths 2 to 9 components deep, ASCII names with underscores, children
//    in byte order, catids increasing with gaps;
//  * content dumps: a nameless root Topic, then per Topic its <catid>, 0 to
//    6 <link1>/<link> entries (about 40 % of Topics have none) and one
//    <ExternalPage> per link with <d:Title>, usually <d:Description>,
//    <priority> for link1 pages, now and then <ages>, <mediadate> or
//    <type>, and <topic>; '&amp;' in query strings, now and then one of the
//    other predefined entities in text;
//  * structure dumps: per Topic <catid>, <d:Title>, <lastUpdate>, sometimes
//    a <d:Description> (now and then holding escaped HTML), and on average
//    about ten short reference elements (narrow/narrow1/narrow2/letterbar,
//    symbolic/symbolic1/symbolic2, related, altlang/altlang1, newsGroup,
//    editor), written as <x r:resource=".."></x> or, in some Topics,
//    <x r:resource=".."/>; an <Alias> after some Topics with a symbolic
//    reference.
//
// The output depends only on the arguments: own PRNG (xoshiro256** seeded
// through splitmix64) and integer arithmetic for every decision.
//
// --records N writes exactly N ExternalPages (content) or N Topics
// (structure). --size-mb N stops after the first record group (a Topic
// with its ExternalPages, or a Topic with its Aliases) that takes the
// uncompressed output past N MiB, and closes the document.
//
// How the tree fills its size without dry runs: every subtree gets a byte
// budget, the end offset it should stop near. Before each child is written
// the bytes its parent has left are shared again among the children still
// to come, so a subtree that came out small or large is made up for by its
// later siblings, and the tree ends close to its budget. The budget is set
// about 1 % past the target, so the cut drops about the last per cent of
// the tree (the end of the last top-level category); should the tree end
// short (or, with --records, run out of records), the file is written
// again with a larger budget.
#include "gen_common.hpp"

#include <algorithm>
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

namespace {

using sv = std::string_view;

using gen::mul_div;
using gen::Rng;
using gen::Sink;

// A lower-case ASCII word with its first letter upper-cased.
void capitalized(Sink& out, sv w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') {
        out.put(static_cast<char>(w[0] - 'a' + 'A'));
        out.put(w.substr(1));
    } else {
        out.put(w);
    }
}

// ---------------------------------------------------------------- vocabulary

// Everything below is ASCII and safe in XML text and in a double-quoted
// attribute (a few names hold an apostrophe, as real ones do). What has to
// be escaped comes in escaped form from kEscapedBits and kHtml.

struct TopLevel {
    sv name;
    unsigned weight;
};

// In byte order, as the dump lists them.
constexpr TopLevel kTop[] = {
    {"Arts", 26},     {"Business", 24},      {"Computers", 16}, {"Games", 7},       {"Health", 10},
    {"Home", 5},      {"Kids_and_Teens", 5}, {"News", 3},       {"Recreation", 12}, {"Reference", 8},
    {"Regional", 60}, {"Science", 11},       {"Shopping", 14},  {"Society", 26},    {"Sports", 13},
};
constexpr size_t kNewsTop = 7;
constexpr size_t kKidsTop = 6;
constexpr size_t kRegionalTop = 10;

constexpr sv kCats[] = {
    "Animation",
    "Architecture",
    "Art_History",
    "Associations",
    "Awards",
    "Bands_and_Artists",
    "Beliefs",
    "Biography",
    "Books",
    "Chats_and_Forums",
    "Children's_Books",
    "Classifieds",
    "Clubs_and_Organizations",
    "Collecting",
    "Comics",
    "Companies",
    "Conferences",
    "Consultants",
    "Courses",
    "Crafts",
    "Dance",
    "Databases",
    "Design",
    "Directories",
    "Documentation",
    "Education",
    "Employment",
    "Equipment",
    "Events",
    "FAQs",
    "Festivals",
    "Fiction",
    "Film",
    "Food_and_Drink",
    "Gardening",
    "Genealogy",
    "Government",
    "Guides",
    "Hardware",
    "History",
    "Hobbies",
    "Image_Galleries",
    "Instruction",
    "Internet",
    "Journals",
    "Law",
    "Libraries",
    "Lyrics",
    "Magazines_and_E-zines",
    "Manufacturers",
    "Maps_and_Views",
    "Media",
    "Medicine",
    "Military",
    "Museums",
    "Music",
    "Native_and_Tribal",
    "News_and_Media",
    "Nonprofits",
    "Online_Communities",
    "Organizations",
    "Outdoors",
    "People",
    "Personal_Pages",
    "Pets",
    "Photography",
    "Poetry",
    "Politics",
    "Products",
    "Programming",
    "Publications",
    "Radio",
    "Real_Estate",
    "Recreation_and_Sports",
    "Regional",
    "Religion",
    "Research",
    "Resources",
    "Restaurants",
    "Retailers",
    "Reviews",
    "Schools",
    "Science_and_Technology",
    "Security",
    "Services",
    "Shopping",
    "Societies",
    "Software",
    "Sports",
    "Standards",
    "Suppliers",
    "Supplies",
    "Teams",
    "Television",
    "Theatre",
    "Tools",
    "Tournaments",
    "Training",
    "Travel",
    "Tutorials",
    "Universities",
    "Utilities",
    "Venues",
    "Video",
    "Weblogs",
    "Web_Design",
    "Women's_Groups",
    "Writers",
    "Youth",
    "Accommodation",
    "Transportation",
    "Health_Care",
    "Business_and_Economy",
    "Arts_and_Entertainment",
    "Society_and_Culture",
    "Travel_and_Tourism",
    "Counties",
    "Localities",
    "Hospitals",
    "Places_of_Worship",
    "Chambers_of_Commerce",
};

constexpr sv kPlaces[] = {
    "Africa",         "Asia",       "Caribbean",     "Central_America", "Europe",        "Middle_East",
    "North_America",  "Oceania",    "Polar_Regions", "South_America",   "United_States", "Canada",
    "United_Kingdom", "Australia",  "Ireland",       "New_Zealand",     "India",         "Alabama",
    "Arizona",        "California", "Colorado",      "Florida",         "Georgia",       "Illinois",
    "Indiana",        "Maine",      "Michigan",      "Minnesota",       "Missouri",      "Nevada",
    "New_York",       "Ohio",       "Oregon",        "Texas",           "Utah",          "Vermont",
    "Virginia",       "Washington", "Wisconsin",     "Ontario",         "Quebec",        "Alberta",
    "England",        "Scotland",   "Wales",         "Queensland",      "Victoria",      "Springfield",
    "Franklin",       "Greenville", "Bristol",       "Clinton",         "Fairview",      "Salem",
    "Madison",        "Georgetown", "Arlington",     "Ashland",         "Burlington",
};

constexpr sv kNames[] = {
    "Smith",    "Johnson",  "Baker",   "Carter",   "Miller",   "Walker",   "Harris",    "Clark",    "Lewis",
    "Young",    "Allen",    "King",    "Wright",   "Scott",    "Green",    "Adams",     "Nelson",   "Hill",
    "Campbell", "Mitchell", "Roberts", "Phillips", "Evans",    "Turner",   "Parker",    "Collins",  "Edwards",
    "Stewart",  "Morris",   "Murphy",  "Cook",     "Rogers",   "Morgan",   "Cooper",    "Peterson", "Reed",
    "Bailey",   "Bell",     "Kelly",   "Howard",   "Ward",     "Cox",      "Riverside", "Oakwood",  "Maple",
    "Cedar",    "Silver",   "Golden",  "Blue",     "Red",      "Northern", "Southern",  "Eastern",  "Western",
    "Summit",   "Harbor",   "Pioneer", "Liberty",  "Heritage", "Crystal",  "Eagle",     "Falcon",   "Lion",
    "Phoenix",  "Atlas",    "Apex",    "Nova",     "Orion",    "Vista",    "Sterling",  "Hamilton", "Brooks",
    "Hayes",    "Fisher",   "Porter",  "Grant",    "Hudson",   "Spencer",  "O'Brien",   "McDonald",
};

constexpr sv kSuffixes[] = {
    "_Inc",    "_Ltd",        "_and_Sons", "_Group",    "_Associates", "_Band",    "_Trio",
    "_Studio", "_Club",       "_Society",  "_Company",  "_Gallery",    "_Press",   "_Records",
    "_Design", "_Foundation", "_Center",   "_Partners", "_Works",      "_Systems",
};

constexpr sv kWords[] = {
    "information", "services",   "products",     "history",     "news",        "events",     "photos",
    "articles",    "reviews",    "resources",    "local",       "community",   "online",     "guide",
    "directory",   "club",       "association",  "company",     "school",      "support",    "training",
    "research",    "design",     "music",        "art",         "books",       "games",      "software",
    "travel",      "health",     "family",       "sports",      "science",     "education",  "culture",
    "library",     "museum",     "gallery",      "studio",      "members",     "projects",   "programs",
    "courses",     "tools",      "links",        "contact",     "details",     "schedule",   "prices",
    "catalog",     "archive",    "forum",        "tips",        "tutorials",   "interviews", "biography",
    "lyrics",      "recipes",    "hotels",       "tours",       "maps",        "shipping",   "custom",
    "quality",     "affordable", "professional", "independent", "traditional", "modern",     "classic",
    "historic",    "regional",   "national",     "annual",      "free",        "small",      "large",
    "new",         "best",       "complete",     "official",    "personal",    "technical",  "practical",
    "provides",    "offers",     "features",     "includes",    "lists",       "covers",     "sells",
    "repairs",     "designs",    "builds",       "hosts",       "publishes",   "organizes",  "teaches",
    "supports",    "promotes",   "various",      "related",     "general",     "specific",   "home",
    "business",    "industry",   "market",       "data",        "system",      "network",    "web",
    "site",        "page",       "pages",        "listing",     "photo",       "video",      "audio",
    "fans",        "players",    "teams",        "results",     "standings",   "rosters",    "statistics",
    "team",        "league",     "season",       "match",       "player",      "coach",      "camp",
    "lessons",     "classes",    "workshops",    "seminars",    "meetings",    "calendar",   "newsletter",
    "membership",  "mission",    "staff",        "location",    "hours",       "directions", "menu",
    "rooms",       "rates",      "booking",      "gift",        "shop",        "store",      "parts",
    "accessories", "equipment",  "supplies",     "materials",   "plans",       "kits",       "models",
};

// Function words, between the words above.
constexpr sv kGlue[] = {
    "and",  "and",   "and",       "of",        "of",       "of",         "for",      "for",     "with",
    "in",   "in",    "on",        "about",     "from",     "by",         "the",      "the",     "the",
    "a",    "a",     "including", "featuring", "offering", "located in", "based in", "serving", "since",
    "near", "their", "its",       "all",       "our",      "many",       "other",
};

constexpr sv kStarters[] = {
    "Provides",         "Offers",        "Features",      "Includes",           "Information about",
    "Official site of", "Directory of",  "Resources for", "Personal page with", "Online guide to",
    "Articles on",      "History of",    "Photos and",    "Local club for",     "Supplier of",
    "Describes",        "Collection of", "Fan site for",  "Reviews of",         "Home page of",
};

// Text tokens that carry predefined entities, in escaped form.
constexpr sv kEscapedBits[] = {
    "&quot;Best of&quot;",
    "R&amp;B",
    "Q&amp;A",
    "B&amp;B",
    "AT&amp;T",
    "&lt;beta&gt;",
    "Joe&apos;s",
    "&quot;how-to&quot;",
    "&lt;3",
    "10 &gt; 5",
    "&apos;classic&apos;",
    "&amp;",
};

// Escaped HTML for structure descriptions; a word goes between the two
// halves of a pair.
constexpr std::pair<sv, sv> kHtml[] = {
    {"&lt;b&gt;", "&lt;/b&gt;"}, {"&lt;i&gt;", "&lt;/i&gt;"}, {"&lt;br&gt;", ""}, {"&lt;p&gt;", ""}};

constexpr sv kHost[] = {
    "sun",   "moon",  "star", "sky",  "lake", "river", "hill",  "stone",  "wood",  "field", "park",
    "bay",   "net",   "web",  "info", "tech", "soft",  "data",  "link",   "site",  "page",  "home",
    "art",   "book",  "game", "shop", "mart", "trade", "world", "city",   "town",  "land",  "blue",
    "red",   "green", "gold", "fox",  "wolf", "bear",  "hawk",  "pine",   "oak",   "rock",  "sea",
    "north", "south", "east", "west", "top",  "best",  "smart", "bright", "clear", "true",  "prime",
};

constexpr sv kTlds[] = {
    "com", "com",   "com", "com",    "com",  "com", "org", "org", "net",
    "net", "co.uk", "ca",  "com.au", "info", "us",  "edu", "de",  "biz",
};

constexpr sv kPathDirs[] = {
    "about", "en",      "home", "pages",   "products", "services", "members", "users",   "news",   "info",
    "docs",  "gallery", "shop", "catalog", "events",   "club",     "team",    "library", "~smith", "~jones",
};

constexpr sv kPathFiles[] = {
    "index.html", "index.htm",  "home.html", "about.php", "default.asp",
    "main.html",  "info.shtml", "index.php", "page.cfm",  "links.html",
};

constexpr sv kAltLangs[] = {
    "Deutsch", "Espanol", "Francais", "Italiano",  "Nederlands", "Polski", "Svenska",
    "Dansk",   "Norsk",   "Suomi",    "Portugues", "Cesky",      "Magyar", "Romana",
    "Catala",  "Euskara", "Français", "Español", // a few real names keep their accents
};

constexpr sv kWorldCats[] = {
    "Kunst",        "Musik",  "Arte",    "Sport",  "Cultura",      "Wirtschaft", "Gesellschaft", "Sociedad",
    "Informatique", "Salute", "Reisen",  "Spiele", "Wissenschaft", "Regional",   "Nachrichten",  "Ciencia",
    "Economia",     "Sante",  "Loisirs", "Kultur", "Computer",     "Gezondheid", "Zakelijk",
};

constexpr sv kNewsHier[] = {"alt", "comp", "rec", "sci", "soc", "misc", "talk", "biz", "humanities"};

constexpr sv kAges[] = {"K", "T", "M", "K,T", "T,M", "K,T,M"};
constexpr sv kTypes[] = {"pdf", "rss", "audio", "video"};

// ---------------------------------------------------------------- generator

enum class Kind { Content, Structure };

constexpr int kMaxDepth = 9;     // Top/a/b/c/d/e/f/g/h
constexpr size_t kRing = 256;    // recent paths kept for cross references
constexpr uint64_t kMaxFan = 60; // most children planned above the last inner level

// Bumped whenever the same arguments would produce different bytes, so that
// scripts caching generated dumps (bench/run.sh) know to make them anew.
constexpr int kDataVersion = 1;

// Bytes one Topic takes with its pages or aliases, assumed until enough of
// the file is written to measure it.
constexpr uint64_t kGuessTopicBytes[] = {700, 870};
// Bytes one record (page or Topic) takes, for the first budget of --records.
constexpr uint64_t kGuessRecordBytes[] = {430, 870};

class Gen {
  public:
    // units_limit: stop after that many pages (content) or Topics
    // (structure); stop_bytes: stop after the group passing that offset.
    // Either may be 0 for "none".
    Gen(Kind kind, uint64_t seed, Sink& sink, uint64_t units_limit, uint64_t stop_bytes)
        : kind_(kind), rng_(seed), out_(sink), limit_(units_limit), stop_bytes_(stop_bytes) {
        path_.reserve(512);
    }

    // Writes the dump with a tree budgeted to end near byte `budget`.
    // Returns true if it stopped at the limit or target (and false if the
    // tree ran out first).
    bool run(uint64_t budget) {
        header();
        path_ = "Top";
        node(1, 0, budget);
        out_.put("</RDF>\n");
        return done_;
    }

    uint64_t pages() const { return pages_; }
    uint64_t topics() const { return topics_; }
    uint64_t aliases() const { return aliases_; }
    uint64_t refs() const { return refs_; }

  private:
    struct Kids {
        std::vector<std::string> name;
        std::vector<uint64_t> weight;
        size_t count = 0;
        bool letterbar = false;
        std::string& add(uint64_t w) {
            if (count == name.size()) {
                name.emplace_back();
                weight.push_back(0);
            }
            weight[count] = w;
            name[count].clear();
            return name[count++];
        }
    };

    // ------------------------------------------------------------ tree

    // `top` is the index of the top-level category the node is under.
    void node(int depth, size_t top, uint64_t end) {
        const uint64_t start = out_.bytes();
        Kids& kids = kids_[depth];
        plan_children(depth, top, end > start ? end - start : 0, kids);

        if (kind_ == Kind::Content)
            content_group(depth, top);
        else
            structure_group(depth, kids);
        if (depth >= 3) remember_path();
        if ((limit_ != 0 && (kind_ == Kind::Content ? pages_ : topics_) >= limit_) ||
            (stop_bytes_ != 0 && out_.bytes() >= stop_bytes_)) {
            done_ = true;
            return;
        }

        uint64_t wleft = 0;
        for (size_t i = 0; i < kids.count; ++i)
            wleft += kids.weight[i];
        const size_t base = path_.size();
        for (size_t i = 0; i < kids.count && !done_; ++i) {
            // What the parent has left, shared again among the children
            // still to come: earlier misses are made up for here.
            const uint64_t now = out_.bytes();
            const uint64_t share = end > now ? mul_div(end - now, kids.weight[i], wleft) : 0;
            wleft -= kids.weight[i];
            path_ += '/';
            path_ += kids.name[i];
            node(depth + 1, depth == 1 ? i : top, now + share);
            path_.resize(base);
        }
    }

    uint64_t topic_bytes() const {
        const uint64_t k = kind_ == Kind::Content ? 0 : 1;
        if (topics_ < 64) return kGuessTopicBytes[k];
        return std::max<uint64_t>(64, out_.bytes() / topics_);
    }

    void plan_children(int depth, size_t top, uint64_t avail, Kids& kids) {
        kids.count = 0;
        kids.letterbar = false;
        if (depth == 1) {
            // The root lists the whole top level.
            for (const auto& t : kTop)
                kids.add(t.weight).assign(t.name);
            return;
        }
        if (depth >= kMaxDepth) return;
        const uint64_t units = avail / topic_bytes();
        if (units < 2) return; // room for this Topic only
        const uint64_t rest = units - 1;
        uint64_t c = 0;
        bool letters = false;
        if (depth == kMaxDepth - 1) {
            c = rest; // the last inner level takes what is left as leaves
        } else if (rng_.chance(800)) {
            c = 1 + rng_.below(std::min<uint64_t>(rest, 3)); // a narrow branch
        } else if (depth >= 3 && depth <= 6 && rest >= 60 && rng_.chance(400)) {
            letters = true;
            c = 26;
        } else {
            // Enough children that the subtree bottoms out near a target
            // depth of 4 to 8 (narrow branches and uneven weights take some
            // leaves one or two levels further).
            const int target = 4 + static_cast<int>(rng_.below(5));
            const int levels = std::max(1, target - depth);
            c = gen::int_root(rest, levels) * (50 + rng_.below(101)) / 100;
            c = std::min(std::max<uint64_t>(c, 1), std::min(rest, kMaxFan));
        }

        for (uint64_t i = 0; i < c; ++i) {
            uint64_t w = 1 + rng_.below(64);
            if (rng_.chance(1000)) w *= 4 + rng_.below(12); // a few big branches
            kids.add(w);
        }
        if (letters) {
            kids.letterbar = true;
            for (uint64_t i = 0; i < c; ++i)
                kids.name[i].assign(1, static_cast<char>('A' + i));
            return;
        }
        name_children(depth, top, kids);
    }

    void name_children(int depth, size_t top, Kids& kids) {
        // Subject words near the top, more and more proper names deeper;
        // places under Regional.
        const bool regional = top == kRegionalTop && depth <= 4;
        const size_t pool_n = regional ? std::size(kPlaces) : std::size(kCats);
        const sv* pool = regional ? kPlaces : kCats;
        const uint32_t proper = depth <= 2 ? 0 : depth == 3 ? 1000 : depth == 4 ? 2500 : 5000;
        perm_.resize(pool_n);
        for (size_t i = 0; i < pool_n; ++i)
            perm_[i] = static_cast<uint32_t>(i);
        size_t taken = 0;
        for (size_t i = 0; i < kids.count; ++i) {
            std::string& nm = kids.name[i];
            if (taken < pool_n && !rng_.chance(proper)) {
                const size_t j = taken + rng_.below(pool_n - taken);
                std::swap(perm_[taken], perm_[j]);
                nm.assign(pool[perm_[taken++]]);
            } else {
                nm.assign(pick(kNames));
                if (rng_.chance(3000)) {
                    nm += '_';
                    nm += pick(kNames);
                }
                if (rng_.chance(3000)) nm += pick(kSuffixes);
            }
        }
        // Byte order, as in a sorted dump; proper names can repeat, and a
        // repeat gets a number (the weights stay random either way).
        std::sort(kids.name.begin(), kids.name.begin() + static_cast<std::ptrdiff_t>(kids.count));
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 1; i < kids.count; ++i) {
                if (kids.name[i] != kids.name[i - 1]) continue;
                kids.name[i] += '_';
                kids.name[i] += std::to_string(2 + rng_.below(98));
                again = true;
            }
            if (again)
                std::sort(kids.name.begin(), kids.name.begin() + static_cast<std::ptrdiff_t>(kids.count));
        }
    }

    uint64_t next_catid() {
        // Increasing, with gaps, like a dump that lists categories in the
        // order they were made, some since deleted.
        catid_ = topics_++ == 0 ? 1 : catid_ + 1 + rng_.below(24);
        return catid_;
    }

    void remember_path() { recent_.remember(path_); }
    sv recent_path() { return recent_.pick(rng_); }

    template <typename T, size_t N> const T& pick(const T (&a)[N]) { return a[rng_.below(N)]; }

    // ------------------------------------------------------------ text

    // 1 to 5 words.
    void title() {
        const uint64_t r = rng_.below(100);
        if (r < 25) {
            out_.esc_spaced(pick(kNames));
            if (rng_.chance(5000)) out_.esc_spaced(pick(kSuffixes));
        } else if (r < 40) {
            out_.esc_spaced(pick(kNames));
            out_.put(' ');
            out_.esc_spaced(pick(kCats));
        } else if (r < 90) {
            // At most one function word, as in "Tools and Supplies".
            const uint64_t n = 1 + rng_.below(4);
            const uint64_t glue_at = n >= 2 && rng_.chance(3000) ? 1 + rng_.below(n - 1) : 0;
            for (uint64_t i = 0; i < n; ++i) {
                if (i > 0) out_.put(' ');
                if (i > 0 && i == glue_at) out_.put(rng_.chance(6000) ? "and " : "of ");
                capitalized(out_, pick(kWords));
            }
        } else if (r < 96) {
            out_.esc_spaced(pick(kNames));
            out_.put(" &amp; ");
            out_.esc_spaced(pick(kNames));
        } else {
            out_.put(pick(kEscapedBits));
            out_.put(' ');
            capitalized(out_, pick(kWords));
        }
    }

    // 5 to 25 words, most of them short (about 10 words on average), one
    // or two sentences.
    void description(bool html) {
        if (html && rng_.chance(5000)) out_.put("&lt;p&gt;");
        const sv starter = pick(kStarters);
        out_.put(starter);
        const uint64_t n = 4 + rng_.below(1 + rng_.below(21)) - (starter.find(' ') != sv::npos ? 1 : 0);
        const uint64_t second = n >= 12 && rng_.chance(2500) ? n / 2 : UINT64_MAX;
        for (uint64_t i = 0; i < n; ++i) {
            if (i == second) {
                out_.put(". ");
                capitalized(out_, pick(kWords));
                continue;
            }
            out_.put(i > 1 && rng_.chance(600) ? ", " : " ");
            const uint64_t r = rng_.below(1000);
            if (r < 15) {
                out_.put(pick(kEscapedBits));
            } else if (r < 60) {
                out_.esc_spaced(pick(kNames));
            } else if (r < 330) {
                out_.put(pick(kGlue));
            } else if (html && r < 345) {
                link_html();
            } else if (html && r < 360) {
                const auto& [open, close] = pick(kHtml);
                out_.put(open);
                out_.put(pick(kWords));
                out_.put(close);
            } else {
                out_.put(pick(kWords));
            }
        }
        out_.put('.');
    }

    // <a href="...">Words</a>, escaped.
    void link_html() {
        out_.put("&lt;a href=&quot;");
        if (rng_.chance(5000)) {
            out_.put("/");
            out_.put(recent_path());
            out_.put("/");
        } else {
            url(tmp_);
            out_.put(tmp_);
        }
        out_.put("&quot;&gt;");
        capitalized(out_, pick(kWords));
        out_.put("&lt;/a&gt;");
    }

    // A URL in escaped form, ready for an attribute value.
    void url(std::string& u) {
        u.clear();
        u += rng_.chance(1000) ? "https://" : "http://";
        if (rng_.chance(6000)) u += "www.";
        const uint64_t parts = 1 + rng_.below(3);
        for (uint64_t i = 0; i < parts; ++i) {
            if (i > 0 && rng_.chance(2000)) u += '-';
            u += pick(kHost);
        }
        if (rng_.chance(1500)) u += std::to_string(rng_.below(1000));
        u += '.';
        u += pick(kTlds);
        u += '/';
        if (rng_.chance(4500)) return;
        const uint64_t segs = 1 + rng_.below(3);
        for (uint64_t i = 0; i < segs; ++i) {
            if (i > 0) u += '/';
            u += i + 1 == segs && rng_.chance(4000) ? pick(kPathFiles) : pick(kPathDirs);
        }
        if (rng_.chance(600)) {
            // Query strings carry '&', escaped as in every real dump.
            u += "?id=";
            u += std::to_string(rng_.below(100000));
            const uint64_t more = rng_.below(3);
            for (uint64_t i = 0; i < more; ++i) {
                u += i == 0 ? "&amp;page=" : "&amp;lang=en";
                if (i == 0) u += std::to_string(1 + rng_.below(20));
            }
        } else if (rng_.chance(300)) {
            u += '/';
        }
    }

    void date(bool with_time) { gen::put_date(out_, rng_, with_time); }

    // ------------------------------------------------------------ elements

    void header() {
        out_.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" "
                 "xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
                 "xmlns=\"http://dmoz.org/rdf/\">\n"
                 "  <!-- Generated at 2016-03-13 00:04:17 EST from DMOZ 2.0 -->\n");
    }

    void open_topic(bool root) {
        out_.put("  <Topic r:id=\"");
        // Content dumps open with a nameless root Topic.
        if (!(root && kind_ == Kind::Content)) out_.put(path_);
        out_.put("\">\n    <catid>");
        out_.num(next_catid());
        out_.put("</catid>\n");
    }

    void content_group(int depth, size_t top) {
        open_topic(depth == 1);
        // No links at the root and the top level; below, about 40 % of
        // Topics have none, the rest 1 to 6.
        uint64_t links = 0;
        if (depth >= 3 && rng_.below(100) >= 40) {
            static constexpr unsigned kCum[] = {30, 54, 72, 84, 93, 100}; // 1..6 links
            const uint64_t r = rng_.below(100);
            while (r >= kCum[links])
                ++links;
            ++links;
        }
        if (limit_ != 0) links = std::min(links, limit_ - pages_);

        // The URLs first (distinct within the Topic), since the Topic lists
        // them before its pages; link1 (priority) entries come first.
        urls_.clear();
        url_end_.clear();
        prio_.clear();
        for (uint64_t i = 0; i < links; ++i) {
            for (;;) {
                url(url_tmp_);
                bool seen = false;
                for (uint64_t k = 0; k < i && !seen; ++k)
                    seen = url_at(k) == url_tmp_;
                if (!seen) break;
            }
            urls_ += url_tmp_;
            url_end_.push_back(urls_.size());
            prio_.push_back(rng_.chance(1200) ? 1 : 0);
        }
        for (int pass = 1; pass >= 0; --pass) {
            for (uint64_t i = 0; i < links; ++i) {
                if (prio_[i] != pass) continue;
                out_.put(pass ? "    <link1 r:resource=\"" : "    <link r:resource=\"");
                out_.put(url_at(i));
                out_.put(pass ? "\"></link1>\n" : "\"></link>\n");
            }
        }
        out_.put("  </Topic>\n");
        for (int pass = 1; pass >= 0; --pass) {
            for (uint64_t i = 0; i < links; ++i) {
                if (prio_[i] == pass) external_page(url_at(i), pass == 1, top);
            }
        }
    }

    sv url_at(uint64_t i) const {
        const size_t b = i == 0 ? 0 : url_end_[i - 1];
        return sv(urls_).substr(b, url_end_[i] - b);
    }

    void external_page(sv u, bool priority, size_t top) {
        ++pages_;
        out_.put("  <ExternalPage about=\"");
        out_.put(u);
        out_.put("\">\n    <d:Title>");
        title();
        out_.put("</d:Title>\n");
        const uint64_t r = rng_.below(1000);
        if (r >= 50) { // some pages have no description, a few an empty one
            out_.put("    <d:Description>");
            if (r >= 60) description(false);
            out_.put("</d:Description>\n");
        }
        if (priority) out_.put("    <priority>1</priority>\n");
        if (top == kKidsTop ? rng_.chance(5000) : rng_.chance(50)) {
            out_.put("    <ages>");
            out_.put(pick(kAges));
            out_.put("</ages>\n");
        }
        if (top == kNewsTop ? rng_.chance(4000) : rng_.chance(30)) {
            out_.put("    <mediadate>");
            date(false);
            out_.put("</mediadate>\n");
        }
        if (rng_.chance(150)) {
            out_.put("    <type>");
            out_.put(pick(kTypes));
            out_.put("</type>\n");
        }
        out_.put("    <topic>");
        out_.put(path_);
        out_.put("</topic>\n  </ExternalPage>\n");
    }

    void ref(sv elem, sv value) {
        ++refs_;
        out_.put("    <");
        out_.put(elem);
        out_.put(" r:resource=\"");
        out_.put(value);
        if (short_refs_) {
            out_.put("\"/>\n");
            return;
        }
        out_.put("\"></");
        out_.put(elem);
        out_.put(">\n");
    }

    // The child's path in tmp_.
    void child_path(const std::string& name) {
        tmp_.assign(path_);
        tmp_ += '/';
        tmp_ += name;
    }

    void structure_group(int depth, const Kids& kids) {
        const bool root = depth == 1;
        open_topic(root);
        out_.put("    <d:Title>");
        out_.esc_spaced(sv(path_).substr(path_.rfind('/') + 1));
        out_.put("</d:Title>\n    <lastUpdate>");
        date(true);
        out_.put("</lastUpdate>\n");
        if (!root && rng_.chance(2500)) {
            out_.put("    <d:Description>");
            if (!rng_.chance(1000)) description(rng_.chance(2500));
            out_.put("</d:Description>\n");
        }
        // Some Topics use the empty-element form throughout.
        short_refs_ = rng_.chance(2000);

        // Children; a long list is sometimes shown in two groups first.
        size_t n1 = 0, n2 = 0;
        if (!root && !kids.letterbar && kids.count >= 4 && rng_.chance(2500)) {
            n1 = 1 + rng_.below(kids.count / 3);
            n2 = rng_.below(kids.count / 3);
        }
        for (size_t i = 0; i < kids.count; ++i) {
            child_path(kids.name[i]);
            ref(kids.letterbar ? "letterbar" : i < n1 ? "narrow1" : i < n1 + n2 ? "narrow2" : "narrow", tmp_);
        }

        // Cross references to categories already written; some symbolic
        // ones get an Alias after the Topic.
        alias_count_ = 0;
        if (depth >= 3 && !recent_.empty() && rng_.chance(3500)) {
            const uint64_t n = 1 + rng_.below(4);
            for (uint64_t i = 0; i < n; ++i) {
                const sv target = recent_path();
                const sv label = target.substr(target.rfind('/') + 1);
                std::string& v = sym_[i];
                v.assign(label);
                v += ':';
                v += target;
                const uint64_t r = rng_.below(20);
                ref(r < 14 ? "symbolic" : r < 17 ? "symbolic1" : "symbolic2", v);
                if (rng_.chance(1000)) {
                    bool seen = false;
                    for (size_t k = 0; k < alias_count_; ++k)
                        seen = seen || sym_[alias_[k]] == v;
                    if (!seen) alias_[alias_count_++] = i;
                }
            }
        }
        if (depth >= 3 && !recent_.empty() && rng_.chance(3000)) {
            const uint64_t n = 1 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i)
                ref("related", recent_path());
        }
        if (!root && rng_.chance(5500)) {
            const uint64_t n = 1 + rng_.below(9);
            for (uint64_t i = 0; i < n; ++i) {
                const sv lang = pick(kAltLangs);
                tmp_.assign(lang);
                tmp_ += ":Top/World/";
                tmp_ += lang;
                tmp_ += '/';
                tmp_ += pick(kWorldCats);
                if (rng_.chance(4000)) {
                    tmp_ += '/';
                    tmp_ += pick(kWorldCats);
                }
                ref(i == 0 && rng_.chance(1500) ? "altlang1" : "altlang", tmp_);
            }
        }
        if (depth >= 3 && rng_.chance(1000)) {
            const uint64_t n = 1 + rng_.below(3);
            for (uint64_t i = 0; i < n; ++i) {
                tmp_ = "news:";
                tmp_ += pick(kNewsHier);
                const uint64_t parts = 1 + rng_.below(3);
                for (uint64_t k = 0; k < parts; ++k) {
                    tmp_ += '.';
                    tmp_ += pick(kHost);
                }
                ref("newsGroup", tmp_);
            }
        }
        if (rng_.chance(8000)) {
            const uint64_t n = 1 + rng_.below(9);
            for (uint64_t i = 0; i < n; ++i) {
                tmp_.assign(pick(kHost));
                tmp_ += pick(kHost);
                if (rng_.chance(3000)) tmp_ += std::to_string(rng_.below(1000));
                ref("editor", tmp_);
            }
        }
        out_.put("  </Topic>\n");

        for (size_t k = 0; k < alias_count_; ++k) {
            ++aliases_;
            const std::string& v = sym_[alias_[k]];
            const size_t colon = v.find(':');
            out_.put("  <Alias r:id=\"");
            out_.put(v);
            out_.put("\">\n    <d:Title>");
            out_.put(sv(v).substr(0, colon));
            out_.put("</d:Title>\n    <Target r:resource=\"");
            out_.put(sv(v).substr(colon + 1));
            out_.put("\"/>\n  </Alias>\n");
        }
    }

    Kind kind_;
    Rng rng_;
    Sink& out_;
    uint64_t limit_, stop_bytes_;
    bool done_ = false;
    bool short_refs_ = false;

    Kids kids_[kMaxDepth + 1];
    std::vector<uint32_t> perm_;
    std::string path_, tmp_, url_tmp_, urls_;
    std::vector<size_t> url_end_;
    std::vector<uint8_t> prio_;
    gen::RecentPaths<kRing> recent_;
    std::string sym_[5];
    size_t alias_[5] = {};
    size_t alias_count_ = 0;

    uint64_t catid_ = 0;
    uint64_t pages_ = 0, topics_ = 0, aliases_ = 0, refs_ = 0;
};

// ---------------------------------------------------------------- main

[[noreturn]] void usage(const char* msg) {
    if (msg != nullptr) std::fprintf(stderr, "gen_dense: %s\n", msg);
    std::fprintf(stderr, "usage: gen_dense --kind content|structure (--size-mb N | --records N)\n"
                         "                 [--seed S] [--gzip] [--gzip-level 1-9] -o FILE\n"
                         "       gen_dense --version\n"
                         "  --size-mb N   stop after the record group that takes the uncompressed\n"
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
    if (!gen::parse_options(argc, argv, "gen_dense", kDataVersion, usage, o)) return 0;
    const Kind kind = o.content ? Kind::Content : Kind::Structure;
    const bool gzip = o.gzip;
    const uint64_t size_mb = o.size_mb, records = o.records, seed = o.seed;
    const std::string& out_path = o.out_path;

    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t target = size_mb << 20;
    const size_t k = kind == Kind::Content ? 0 : 1;
    // A little past the target, so that the tree is cut near its very end.
    uint64_t budget = target != 0 ? target + target / 100 + (64u << 10)
                                  : records * kGuessRecordBytes[k] * 11 / 10 + (64u << 10);
    Sink sink;
    for (int attempt = 0;; ++attempt) {
        if (!sink.open(out_path, gzip, static_cast<int>(o.level))) {
            std::perror(out_path.c_str());
            return 1;
        }
        Gen gen(kind, seed, sink, records, target);
        const bool reached = gen.run(budget);
        const uint64_t bytes = sink.bytes();
        if (!sink.close()) {
            std::fprintf(stderr, "gen_dense: write error on %s\n", out_path.c_str());
            return 1;
        }
        if (!reached) {
            // The tree ended short: write it again, bigger, from the start.
            if (attempt >= 20) {
                std::fprintf(stderr, "gen_dense: cannot reach the requested size\n");
                return 1;
            }
            const uint64_t got = kind == Kind::Content ? gen.pages() : gen.topics();
            if (target == 0 && got > 0)
                budget = std::max(budget + budget / 10, mul_div(bytes, records, got) * 11 / 10 + (64u << 10));
            else
                budget += budget / 50 + (64u << 10);
            continue;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool content = kind == Kind::Content;
        char what[96];
        if (content)
            std::snprintf(what, sizeof what, "%llu ExternalPages",
                          static_cast<unsigned long long>(gen.pages()));
        else
            std::snprintf(what, sizeof what, "%llu Aliases, %.1f references a Topic",
                          static_cast<unsigned long long>(gen.aliases()),
                          static_cast<double>(gen.refs()) / static_cast<double>(gen.topics()));
        std::fprintf(stderr, "gen_dense: %s: %llu bytes, %llu Topics, %s, %.2f s (%.0f MiB/s, %d attempts)\n",
                     out_path.c_str(), static_cast<unsigned long long>(bytes),
                     static_cast<unsigned long long>(gen.topics()), what, secs,
                     static_cast<double>(bytes) / 1048576.0 / secs, attempt + 1);
        return 0;
    }
}
