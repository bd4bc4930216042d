// DumpFile must hand out what zlib's gzread hands out, byte for byte, and
// fail where it fails with the same message: each file is read once with
// gzread as the reference and once with DumpFile, at several read sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <zlib.h>

#include "TestSupport.h"
#include "engine/DumpFile.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

// Text that compresses into several dynamic blocks.
std::string sampleText(std::size_t size, unsigned seed = 1) {
    // The fixed seed and the unsigned arithmetic give the same text on every run, so the gzip
    // reference and DumpFile always see identical files.
    std::string s;
    s.reserve(size);
    unsigned x = seed;
    while (s.size() < size) {
        // The multiply-and-add step wraps modulo 2^32 because x is unsigned; the shifted values
        // vary the ids and numbers from line to line, so deflate cannot fold the text into one
        // repeated match.
        x = x * 1103515245u + 12345u;
        s += "<Topic r:id=\"Top/Arts/" + std::to_string((x >> 8) % 5000) + "\"><catid>" +
             std::to_string(x >> 12) + "</catid></Topic>\n";
    }
    // Cuts the last Topic line part-way so the text is exactly size bytes; for example,
    // sampleText(3000) stops mid-line at byte 3000.
    s.resize(size);
    return s;
}

// Choices for one gzip member: level 0 makes stored blocks, name adds an FNAME field, and
// headerCrc adds the two-byte header CRC.
struct MemberOptions {
    int level = 6;
    const char* name = nullptr;
    bool headerCrc = false;
};

// One gzip member holding text, made with zlib's deflate.
std::string member(const std::string& text, MemberOptions options = {}) {
    z_stream z{};
    // Window bits of 15 + 16 ask zlib for a gzip wrapper rather than a zlib one, so the result is
    // a whole member with header and CRC32/ISIZE trailer.
    deflateInit2(&z, options.level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    gz_header header{};
    // A custom header is set only when a name or header CRC is wanted; otherwise zlib writes its
    // plain default header.
    if (options.name || options.headerCrc) {
        header.name = reinterpret_cast<Bytef*>(const_cast<char*>(options.name));
        header.hcrc = options.headerCrc;
        deflateSetHeader(&z, &header);
    }
    // The bound plus 64 spare bytes leaves room for the header fields, so the single Z_FINISH call
    // below can write the whole member in one pass.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is the member's exact length, so the string holds the member and nothing after it.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string flipped(std::string s, std::size_t at) {
    // XOR with 0x5a always changes the byte, because the mask is nonzero; it is used to corrupt
    // one chosen position.
    s[at] = static_cast<char>(s[at] ^ 0x5a);
    return s;
}

// Builds raw bytes from ints so values such as 0x00, 0x1f and 0x8b need no escapes in string
// literals.
std::string bin(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

struct FileCase {
    const char* name;
    std::function<std::string()> make;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

// What a reader produced: the bytes handed out before any failure, whether it failed, and the
// exact message, compared field by field between the two readers.
struct Outcome {
    std::string bytes;
    bool failed = false;
    std::string message;
};

// The buffer the one-thread reader sets for its chunk size, for both readers.
std::size_t bufferFor(std::size_t readSize) {
    // Half the read size, kept between 8 KiB and 1 MiB: a read of 1 or 4096 bytes gets 8192, and a
    // read of 1 MiB gets 524288.
    return std::clamp<std::size_t>(readSize / 2, 8192, 1u << 20);
}

// Reads the way the reader did with zlib: a short count with Z_BUF_ERROR is
// data, a zero count with it is the cut.
Outcome readWithZlib(const std::string& path, std::size_t readSize) {
    Outcome o;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    gzbuffer(f, static_cast<unsigned>(bufferFor(readSize)));
    std::string buf(readSize, '\0');
    while (true) {
        int n = gzread(f, buf.data(), static_cast<unsigned>(readSize));
        int errnum = Z_OK;
        const char* what = gzerror(f, &errnum);
        // Three ways to fail: a negative count, any error other than Z_BUF_ERROR, or Z_BUF_ERROR
        // with nothing returned, which is the input ending inside a member.
        if (n < 0 || (errnum != Z_OK && errnum != Z_BUF_ERROR) || (n == 0 && errnum == Z_BUF_ERROR)) {
            o.failed = true;
            o.message =
                "Cannot read " + path + ": " +
                (errnum == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(what ? what : ""));
            break;
        }
        // A zero count with no error is the clean end of the data.
        if (n == 0) break;
        o.bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
    gzclose_r(f);
    return o;
}

Outcome readWithDumpFile(DumpFile& file, std::size_t readSize) {
    Outcome o;
    std::string buf(readSize, '\0');
    try {
        // A return of zero ends the loop; any exception leaves the bytes already appended in
        // o.bytes, just as the zlib reader keeps its bytes.
        while (std::size_t n = file.read(buf.data(), readSize)) {
            // No read may hand out more than was asked, whatever the buffer size.
            EXPECT_LE(n, readSize);
            o.bytes.append(buf.data(), n);
        }
    } catch (const DumpFileError& e) {
        o.failed = true;
        o.message = e.what();
        // A failure stays: the next read fails the same way.
        EXPECT_THROW(file.read(buf.data(), readSize), DumpFileError);
    }
    return o;
}

class DumpFileMatchesZlib : public ::testing::TestWithParam<std::tuple<FileCase, std::size_t>> {};

TEST_P(DumpFileMatchesZlib, SameBytesSameFailure) {
    const auto& [fileCase, readSize] = GetParam();
    TempDir dir;
    const std::string path = dir.file("dump");
    const std::string content = fileCase.make();
    test::writeFile(path, content);

    // The zlib reading is done first and separately, so both readers start on the same unchanged
    // file.
    const Outcome expected = readWithZlib(path, readSize);
    DumpFile file(path, bufferFor(readSize));
    // compressed() must be true exactly when the file begins with the gzip magic 1f 8b, even if
    // the rest is not valid gzip ("magic_not_gzip"); a lone 1f, or 1f 8a, counts as plain.
    EXPECT_EQ(file.compressed(), content.size() >= 2 && content[0] == '\x1f' && content[1] == '\x8b');
    const Outcome got = readWithDumpFile(file, readSize);

    EXPECT_EQ(got.failed, expected.failed);
    EXPECT_EQ(got.message, expected.message);
    EXPECT_EQ(got.bytes.size(), expected.bytes.size());
    // EXPECT_TRUE on == avoids printing megabytes of text when the bytes differ.
    EXPECT_TRUE(got.bytes == expected.bytes) << "the bytes differ";
    // For a plain file fully read, the offset must have reached the file's size.
    if (!got.failed && !file.compressed()) {
        EXPECT_EQ(file.fileOffset(), content.size());
    }
}

// 1.5 MB is larger than the biggest read of 1 MiB, so even that size takes several reads; kSmall
// uses another seed so it is not simply a prefix of kBig.
const std::string kBig = sampleText(1500000);
const std::string kSmall = sampleText(3000, 7);

const FileCase kCases[] = {
    {"empty", [] { return std::string(); }},
    {"plain", [] { return kSmall; }},
    {"plain_big", [] { return kBig; }},
    {"plain_one_byte", [] { return std::string("x"); }},
    {"plain_lone_magic_byte", [] { return bin({0x1f}); }},
    {"plain_starting_1f",
     [] {
         // 1f 8a is not the gzip magic, so the whole file must be passed through as plain text.
         return bin({0x1f, 0x8a}) + kSmall;
     }},
    {"gzip", [] { return member(kSmall); }},
    {"gzip_big", [] { return member(kBig); }},
    {"gzip_stored_blocks", [] { return member(kBig, {.level = 0}); }},
    {"gzip_empty_member", [] { return member(""); }},
    {"gzip_name_and_header_crc", [] { return member(kSmall, {.name = "dump.rdf.u8", .headerCrc = true}); }},
    {"members", [] { return member(kSmall) + member("") + member(kBig) + member("tail\n"); }},
    {"trailing_zeros", [] { return member(kSmall) + std::string(100, '\0'); }},
    {"trailing_lone_magic_byte", [] { return member(kSmall) + bin({0x1f}); }},
    {"trailing_partial_magic",
     [] {
         // The first and third bytes of the magic with a zero between them: not a second member.
         return member(kSmall) + bin({0x1f, 0x00, 0x8b});
     }},
    {"trailing_text", [] { return member(kBig) + "garbage after the member\n"; }},
    {"trailing_magic_only",
     [] {
         return member(kSmall) + bin({0x1f, 0x8b});
     }},
    {"trailing_magic_then_text",
     [] {
         return member(kSmall) + bin({0x1f, 0x8b}) + "garbage";
     }},
    {"magic_only",
     [] {
         return bin({0x1f, 0x8b});
     }},
    {"magic_not_gzip",
     [] {
         // The third header byte, the compression method, is 0 instead of deflate's 8.
         return bin({0x1f, 0x8b, 0x00}) + kSmall;
     }},
    {"reserved_flags", [] { return flipped(member(kSmall), 3).replace(3, 1, 1, '\xe0'); }},
    {"bad_header_crc", [] { return flipped(member(kSmall, {.name = "dump", .headerCrc = true}), 11); }},
    {"cut_in_header", [] { return member(kSmall).substr(0, 6); }},
    {"cut_in_half",
     [] {
         const std::string m = member(kBig);
         return m.substr(0, m.size() / 2);
     }},
    {"cut_in_trailer",
     [] {
         const std::string m = member(kBig);
         // The trailer is 8 bytes, CRC32 then ISIZE; dropping 3 leaves part of ISIZE.
         return m.substr(0, m.size() - 3);
     }},
    {"cut_stored",
     [] {
         const std::string m = member(kBig, {.level = 0});
         return m.substr(0, m.size() / 3);
     }},
    {"cut_second_member",
     [] {
         const std::string m = member(kBig);
         return member(kSmall) + m.substr(0, m.size() / 2);
     }},
    {"bad_crc",
     [] {
         const std::string m = member(kBig);
         // size - 8 is the first byte of the trailer's CRC32.
         return flipped(m, m.size() - 8);
     }},
    {"bad_length",
     [] {
         const std::string m = member(kBig);
         // size - 2 lies inside ISIZE, the length modulo 2^32.
         return flipped(m, m.size() - 2);
     }},
    {"bad_crc_small",
     [] {
         const std::string m = member(kSmall);
         // size - 6 lies inside the CRC32 of a member that fits into one buffer.
         return flipped(m, m.size() - 6);
     }},
    {"bad_crc_exact_buffer",
     [] {
         const std::string m = member(sampleText(16384));
         // 16384 bytes of text is twice the smallest buffer of 8192, so the bad CRC is met just
         // where a buffer of output ends.
         return flipped(m, m.size() - 8);
     }},
    {"bad_crc_exact_read",
     [] {
         // 1 MiB of text equals the largest read size, so the bad CRC is met just where a read
         // ends.
         const std::string m = member(sampleText(1u << 20));
         return flipped(m, m.size() - 8);
     }},
    {"bad_block_type",
     [] {
         std::string m = member(kSmall);
         // Byte 10 is the first deflate byte when there is no name; bits 1 and 2 are the block
         // type, and setting both gives type 3, which deflate reserves.
         m[10] = static_cast<char>(m[10] | 0x06);
         return m;
     }},
    {"bad_data_mid_member",
     [] {
         const std::string m = member(kBig);
         // Two neighbouring bytes in the middle of the compressed data are changed, so decoding
         // goes wrong mid-member.
         return flipped(flipped(m, m.size() / 2), m.size() / 2 + 1);
     }},
    {"bad_second_member",
     [] {
         const std::string m = member(kBig);
         // The first member is intact; the second has a bad CRC, so the failure comes only after
         // all of the first member's bytes are handed out.
         return member(kBig) + flipped(m, m.size() - 7);
     }},
};

// Every file case is read with 1, 7, 4096 and 1 MiB at a time; the test name joins the case and
// the read size.
INSTANTIATE_TEST_SUITE_P(Files, DumpFileMatchesZlib,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(std::size_t{1}, std::size_t{7},
                                                              std::size_t{4096}, std::size_t{1} << 20)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_read" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(DumpFile, MissingFileFailsToOpenWithTheReason) {
    TempDir dir;
    const std::string path = dir.file("none.rdf.u8.gz");
    try {
        DumpFile file(path);
        FAIL() << "opened a file that does not exist";
    } catch (const DumpFileError& e) {
        // The message must be exactly "Cannot open", the path and the system's reason.
        EXPECT_EQ(std::string(e.what()), "Cannot open " + path + ": No such file or directory");
    }
}

// Opening a folder succeeds for both readers; only the read fails, and the two messages must
// match.
TEST(DumpFile, FolderOpensButItsReadFailsAsWithZlib) {
    TempDir dir;
    const std::string path = dir.path().string();
    const Outcome expected = readWithZlib(path, 4096);
    ASSERT_TRUE(expected.failed);
    DumpFile file(path);
    const Outcome got = readWithDumpFile(file, 4096);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.message, expected.message);
}

TEST(DumpFile, OffsetCountsCompressedBytesUpToTheEnd) {
    TempDir dir;
    const std::string path = dir.file("dump.gz");
    const std::string gz = member(kBig) + member(kSmall);
    test::writeFile(path, gz);
    // A 128 KiB buffer with 256 KiB reads, over two members.
    DumpFile file(path, 128u << 10);
    std::string buf(256u << 10, '\0');
    std::uint64_t last = 0;
    std::size_t total = 0;
    while (std::size_t n = file.read(buf.data(), buf.size())) {
        total += n;
        // The offset never goes back and never passes the file's size while reading.
        EXPECT_GE(file.fileOffset(), last);
        EXPECT_LE(file.fileOffset(), gz.size());
        last = file.fileOffset();
    }
    EXPECT_EQ(total, kBig.size() + kSmall.size());
    // After the last read the offset stands at the end of the compressed file.
    EXPECT_EQ(file.fileOffset(), gz.size());
}

// zlib takes a member cut off exactly where its output buffer fills for the
// end of the file; DumpFile reports the cut.
TEST(DumpFile, CutAtAnOutputBoundaryIsStillACut) {
    TempDir dir;
    const std::string path = dir.file("cut.gz");
    // Stored blocks: output byte k comes from input byte k + headers.
    const std::string m = member(std::string(100000, 'q'), {.level = 0});
    // 10 header bytes, the 5-byte stored block header, then 16384 data bytes, twice the 8192
    // buffer, so the cut falls right where an output buffer fills.
    test::writeFile(path, m.substr(0, 10 + 5 + 16384));
    DumpFile file(path, 8192);
    const Outcome got = readWithDumpFile(file, 4096);
    EXPECT_TRUE(got.failed);
    // The path appears twice: once in DumpFile's prefix, and once in zlib's own message, which
    // starts with the file name.
    EXPECT_EQ(got.message, "Cannot read " + path + ": " + path + ": unexpected end of file");
    // All 16384 bytes before the cut are still handed out before the failure.
    EXPECT_EQ(got.bytes, std::string(16384, 'q'));
}

} // namespace
