// Shared by the dump generators: a PRNG whose output depends on nothing
// but its seed, and a buffered writer to a plain file or a gzip stream.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace gen {

// ---------------------------------------------------------------- random

class Rng {
  public:
    explicit Rng(uint64_t seed) {
        uint64_t x = seed;
        for (auto& v : s_)
            v = splitmix(x);
    }

    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, n); n > 0. Multiply-shift for 32-bit ranges, modulo
    // beyond that (the bias is irrelevant here, determinism is what counts).
    uint64_t below(uint64_t n) {
        if (n <= 0xFFFFFFFFull) return ((next() >> 32) * n) >> 32;
        return next() % n;
    }

    // True with probability per_10k / 10000.
    bool chance(uint32_t per_10k) { return below(10000) < per_10k; }

  private:
    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t s_[4];
};

// a * b / d without overflow for the magnitudes used here (a * b may
// exceed 64 bits, (a % d) * b does not).
uint64_t mul_div(uint64_t a, uint64_t b, uint64_t d) {
    const uint64_t q = a / d, r = a % d;
    return q * b + r * b / d;
}

// ---------------------------------------------------------------- output

// Buffered sink: a plain file, a gzip stream, or nothing at all (the dry
// runs that size the tree only need the byte count).
class Sink {
  public:
    static constexpr size_t kCap = 4u << 20;

    Sink() : buf_(new char[kCap]) {}
    ~Sink() { close(); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    bool open(const std::string& path, bool gzip, int level) {
        close();
        reset();
        if (gzip) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "wb%d", level);
            gz_ = gzopen(path.c_str(), mode);
            if (gz_ == nullptr) return false;
            gzbuffer(gz_, 1u << 20);
        } else {
            file_ = std::fopen(path.c_str(), "wb");
            if (file_ == nullptr) return false;
        }
        return true;
    }

    void open_counting() {
        close();
        reset();
    }

    bool close() {
        flush();
        bool ok = !failed_;
        if (gz_ != nullptr) {
            if (gzclose(gz_) != Z_OK) ok = false;
            gz_ = nullptr;
        }
        if (file_ != nullptr) {
            if (std::fclose(file_) != 0) ok = false;
            file_ = nullptr;
        }
        return ok;
    }

    uint64_t bytes() const { return flushed_ + pos_; }

    void put(std::string_view s) {
        if (s.size() > kCap - pos_) {
            flush();
            if (s.size() > kCap) {
                write_out(s.data(), s.size());
                return;
            }
        }
        std::memcpy(buf_.get() + pos_, s.data(), s.size());
        pos_ += s.size();
    }

    void put(char c) {
        if (pos_ == kCap) flush();
        buf_[pos_++] = c;
    }

    void num(uint64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        put(std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)));
    }

    // Zero-padded to two digits (dates and times).
    void num2(unsigned v) {
        put(static_cast<char>('0' + v / 10 % 10));
        put(static_cast<char>('0' + v % 10));
    }

    // Text or attribute value: escapes the characters XML needs escaped.
    void esc(std::string_view s) {
        size_t start = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const char* rep = nullptr;
            switch (s[i]) {
            case '&':
                rep = "&amp;";
                break;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '"':
                rep = "&quot;";
                break;
            default:
                continue;
            }
            put(s.substr(start, i - start));
            put(std::string_view(rep));
            start = i + 1;
        }
        put(s.substr(start));
    }

    // A path component or name shown as text: '_' becomes a space.
    void esc_spaced(std::string_view s) {
        size_t start = 0;
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == '_') {
                esc(s.substr(start, i - start));
                if (i < s.size()) put(' ');
                start = i + 1;
            }
        }
    }

  private:
    void reset() {
        flushed_ = 0;
        pos_ = 0;
        failed_ = false;
    }

    void flush() {
        if (pos_ == 0) return;
        write_out(buf_.get(), pos_);
        pos_ = 0;
    }

    void write_out(const char* p, size_t n) {
        flushed_ += n;
        if (gz_ != nullptr) {
            while (n > 0) {
                const unsigned chunk = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
                if (gzwrite(gz_, p, chunk) != static_cast<int>(chunk)) {
                    failed_ = true;
                    return;
                }
                p += chunk;
                n -= chunk;
            }
        } else if (file_ != nullptr) {
            if (std::fwrite(p, 1, n, file_) != n) failed_ = true;
        }
    }

    std::unique_ptr<char[]> buf_;
    size_t pos_ = 0;
    uint64_t flushed_ = 0;
    FILE* file_ = nullptr;
    gzFile gz_ = nullptr;
    bool failed_ = false;
};

// A date from 2001 to 2016 (day 1 to 28), "YYYY-MM-DD" or, with the time,
// "YYYY-MM-DD hh:mm:ss".
inline void put_date(Sink& out, Rng& rng, bool with_time) {
    out.num(2001 + rng.below(16));
    out.put('-');
    out.num2(static_cast<unsigned>(1 + rng.below(12)));
    out.put('-');
    out.num2(static_cast<unsigned>(1 + rng.below(28)));
    if (!with_time) return;
    out.put(' ');
    out.num2(static_cast<unsigned>(rng.below(24)));
    out.put(':');
    out.num2(static_cast<unsigned>(rng.below(60)));
    out.put(':');
    out.num2(static_cast<unsigned>(rng.below(60)));
}

// A whole number from the command line; fail (which does not return) is
// called with the message otherwise.
inline uint64_t parse_u64(const char* s, const char* what, void (*fail)(const char*)) {
    uint64_t v = 0;
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, v);
    if (r.ec != std::errc() || r.ptr != end) {
        const std::string m = std::string("bad number for ") + what + ": " + s;
        fail(m.c_str());
    }
    return v;
}

// Smallest k with k^levels >= n.
inline uint64_t int_root(uint64_t n, int levels) {
    auto reaches = [&](uint64_t k) {
        uint64_t p = 1;
        for (int i = 0; i < levels; ++i) {
            if (p > n / k) return true;
            p *= k;
        }
        return p >= n;
    };
    uint64_t lo = 1, hi = n;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (reaches(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The last N category paths written, for references to a recent one.
template <size_t N> class RecentPaths {
  public:
    RecentPaths() {
        for (auto& r : ring_)
            r.reserve(128);
    }
    void remember(std::string_view path) {
        ring_[pos_ % N].assign(path);
        ++pos_;
    }
    bool empty() const { return pos_ == 0; }
    // One of them at random; "Top" before any.
    std::string_view pick(Rng& rng) const {
        const size_t have = std::min<size_t>(pos_, N);
        if (have == 0) return "Top";
        return ring_[rng.below(have)];
    }

  private:
    std::string ring_[N];
    size_t pos_ = 0;
};

// The command line both generators take.
struct Options {
    bool content = true;
    bool gzip = false;
    uint64_t size_mb = 0, records = 0, seed = 1, level = 6;
    std::string out_path;
};

// Reads the command line into o; usage (which does not return) is called on
// a mistake. Returns false when only the version was asked for (printed).
inline bool parse_options(int argc, char** argv, const char* name, int data_version,
                          void (*usage)(const char*), Options& o) {
    bool have_kind = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                const std::string m = std::string("missing value for ") + what;
                usage(m.c_str());
            }
            return argv[++i];
        };
        auto number = [&](const char* what) { return parse_u64(value(what), what, usage); };
        if (a == "--kind") {
            const std::string_view k = value("--kind");
            if (k == "content")
                o.content = true;
            else if (k == "structure")
                o.content = false;
            else
                usage("--kind must be content or structure");
            have_kind = true;
        } else if (a == "--size-mb") {
            o.size_mb = number("--size-mb");
        } else if (a == "--records") {
            o.records = number("--records");
        } else if (a == "--seed") {
            o.seed = number("--seed");
        } else if (a == "--gzip") {
            o.gzip = true;
        } else if (a == "--gzip-level") {
            o.level = number("--gzip-level");
            if (o.level < 1 || o.level > 9) usage("--gzip-level must be 1 to 9");
        } else if (a == "-o" || a == "--out") {
            o.out_path = value("-o");
        } else if (a == "--version") {
            std::printf("%s data version %d\n", name, data_version);
            return false;
        } else if (a == "-h" || a == "--help") {
            usage(nullptr);
        } else {
            const std::string m = "unknown argument: " + std::string(a);
            usage(m.c_str());
        }
    }
    if (!have_kind) usage("--kind is required");
    if (o.out_path.empty()) usage("-o FILE is required");
    if ((o.size_mb == 0) == (o.records == 0)) usage("give exactly one of --size-mb N or --records N (N > 0)");
    if (o.size_mb > (uint64_t{1} << 24)) usage("--size-mb is limited to 16 TiB");
    if (o.records > (uint64_t{1} << 40)) usage("--records is limited to 2^40");
    return true;
}

} // namespace gen
