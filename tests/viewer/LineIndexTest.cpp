// The line index: where lines end (CR LF only, the last line, the empty
// file), every case read in blocks of several sizes so that CR LF pairs
// straddle block boundaries; reads by range; failures; files past 4 GiB.

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "TestSupport.h"
#include "viewer/LineIndex.h"

using namespace tallowby;
using tallowby::test::TempDir;
using tallowby::test::writeFile;

namespace {

// One file's content and what each of its lines reads as: texts drop a line's CR LF unless it is
// the file's last line, bytes keep it. A CR LF at the very end of the file ends the last line
// without starting another.
struct EdgeCase {
    const char* name;
    std::string content;
    std::vector<std::string> texts; // linesText(k, 1) for every line k
    std::vector<std::string> bytes; // lineBytes(k, 1); empty: same as texts
};

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

const std::vector<EdgeCase>& edgeCases() {
    // Only a CR directly followed by LF ends a line, so an LF alone, a lone CR and a CR before CR
    // LF stay inside the line. In CrIsByte2000LfByte2001 the CR sits at offset 1999, so blocks of
    // 2000 split the pair across the first boundary; the 2000- and 4000-byte cases end exactly on
    // a block boundary.
    static const std::vector<EdgeCase> cases = {
        {"TwoLinesEndingInCrLf", "a\r\nb\r\n", {"a", "b\r\n"}, {"a\r\n", "b\r\n"}},
        {"LastLineWithoutCrLf", "a\r\nb", {"a", "b"}, {"a\r\n", "b"}},
        {"OneByte", "x", {"x"}, {}},
        {"Exactly2000BytesNoCrLf", repeat('a', 2000), {repeat('a', 2000)}, {}},
        {"Exactly4000BytesNoCrLf", repeat('a', 4000), {repeat('a', 4000)}, {}},
        {"CrIsByte2000LfByte2001",
         repeat('a', 1999) + "\r\nb",
         {repeat('a', 1999), "b"},
         {repeat('a', 1999) + "\r\n", "b"}},
        {"EmptyLineInTheMiddle", "a\r\n\r\nb", {"a", "", "b"}, {"a\r\n", "\r\n", "b"}},
        {"LfOnlyIsOneLine", "a\nb\nc\n", {"a\nb\nc\n"}, {}},
        {"LoneCrStaysInTheLine", "a\rb\r\nc", {"a\rb", "c"}, {"a\rb\r\n", "c"}},
        {"OnlyCrLf", "\r\n", {"\r\n"}, {}},
        {"TwoEmptyLines", "\r\n\r\n", {"", "\r\n"}, {"\r\n", "\r\n"}},
        {"CrAtTheEnd", "a\r", {"a\r"}, {}},
        {"CrBeforeCrLf", "a\r\r\nb", {"a\r", "b"}, {"a\r\r\n", "b"}},
        {"LfBeforeCrLf", "\n\r\n", {"\n\r\n"}, {}},
        {"OneCharacterLine", "a\r\nbc\r\n", {"a", "bc\r\n"}, {"a\r\n", "bc\r\n"}},
        {"Utf8Text",
         "\xC3\xA9t\xC3\xA9\t\xC3\xB1\r\n\xE6\x97\xA5",
         {"\xC3\xA9t\xC3\xA9\t\xC3\xB1", "\xE6\x97\xA5"},
         {"\xC3\xA9t\xC3\xA9\t\xC3\xB1\r\n", "\xE6\x97\xA5"}},
    };
    return cases;
}

// Picks a case by its index into edgeCases, so the parameter stays small and prints by name.
struct EdgeParam {
    std::size_t caseIndex;
    std::size_t blockSize;
    friend void PrintTo(const EdgeParam& p, std::ostream* os) {
        *os << edgeCases()[p.caseIndex].name << " in blocks of " << p.blockSize;
    }
};

std::vector<EdgeParam> edgeParams() {
    std::vector<EdgeParam> params;
    // Every case runs with each block size, 16 cases times 6 sizes making 96 tests; blocks of 1
    // split every CR LF pair.
    for (std::size_t c = 0; c < edgeCases().size(); ++c)
        for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{2000}, LineIndex::kDefaultBlockSize})
            params.push_back({c, block});
    return params;
}

class LineIndexEdges : public testing::TestWithParam<EdgeParam> {};

TEST_P(LineIndexEdges, FindsLinesAndReadsThem) {
    const EdgeCase& c = edgeCases()[GetParam().caseIndex];
    TempDir dir;
    const std::string path = dir.file("data.txt");
    writeFile(path, c.content);

    LineIndex index;
    index.setBlockSize(GetParam().blockSize);
    // readFile returns the number of lines it found.
    ASSERT_EQ(index.readFile(path), c.texts.size());
    EXPECT_EQ(index.lineCount(), c.texts.size());
    EXPECT_TRUE(index.loaded());
    EXPECT_EQ(index.fileLength(), c.content.size());
    for (std::size_t k = 1; k <= c.texts.size(); ++k) {
        EXPECT_EQ(index.linesText(k, 1), c.texts[k - 1]) << "line " << k;
        // A case with no bytes list reads the same in both forms.
        EXPECT_EQ(index.lineBytes(k, 1), c.bytes.empty() ? c.texts[k - 1] : c.bytes[k - 1]) << "line " << k;
    }
    // The lines' bytes, taken together, are the file.
    EXPECT_EQ(index.lineBytes(1, c.texts.size()), c.content);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineIndexEdges, testing::ValuesIn(edgeParams()),
                         [](const testing::TestParamInfo<EdgeParam>& info) {
                             return std::string(edgeCases()[info.param.caseIndex].name) + "_Block" +
                                    std::to_string(info.param.blockSize);
                         });

// An empty file still counts one line, but loaded() stays false for it.
TEST(LineIndex, EmptyFileHasOneLineThatReadsEmpty) {
    TempDir dir;
    writeFile(dir.file("empty.txt"), "");
    LineIndex index;
    EXPECT_EQ(index.readFile(dir.file("empty.txt")), 1u);
    EXPECT_FALSE(index.loaded());
    EXPECT_EQ(index.fileLength(), 0u);
    EXPECT_EQ(index.linesText(1, 1), "");
    EXPECT_EQ(index.lineBytes(1, 1), "");
}

TEST(LineIndex, NothingIsReadBeforeAFileIsIndexed) {
    LineIndex index;
    EXPECT_EQ(index.lineCount(), 0u);
    EXPECT_EQ(index.fileLength(), 0u);
    // Reads before any file is indexed give empty strings rather than throwing.
    EXPECT_EQ(index.linesText(1, 1), "");
    EXPECT_EQ(index.lineBytes(1, 1), "");
}

TEST(LineIndex, RunsOfLinesKeepTheirInnerCrLf) {
    TempDir dir;
    writeFile(dir.file("d.txt"), "a\r\nb\r\nc\r\nd");
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("d.txt")), 4u);
    // A run of lines drops only the CR LF after its final line; the ones between lines stay.
    EXPECT_EQ(index.linesText(1, 2), "a\r\nb");
    EXPECT_EQ(index.linesText(2, 3), "b\r\nc\r\nd");
    EXPECT_EQ(index.lineBytes(1, 2), "a\r\nb\r\n");
    EXPECT_EQ(index.lineBytes(3, 2), "c\r\nd");
}

TEST(LineIndex, RangesOutsideTheFileReadNothing) {
    TempDir dir;
    writeFile(dir.file("d.txt"), "a\r\nb\r\nc\r\n");
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("d.txt")), 3u);
    const std::pair<std::uint64_t, std::uint64_t> outside[] = {
        {0, 1}, {4, 1}, {3, 2}, {2, 3}, {1, 0}, {UINT64_MAX, 1}, {2, UINT64_MAX}, {UINT64_MAX, UINT64_MAX}};
    for (auto [first, count] : outside) {
        EXPECT_EQ(index.linesText(first, count), "") << first << "+" << count;
        EXPECT_EQ(index.lineBytes(first, count), "") << first << "+" << count;
    }
    EXPECT_EQ(index.linesText(3, 1), "c\r\n");
}

TEST(LineIndex, MaxBytesCutsTheText) {
    TempDir dir;
    writeFile(dir.file("d.txt"), "abcdef\r\nxyz");
    LineIndex index;
    index.readFile(dir.file("d.txt"));
    EXPECT_EQ(index.linesText(1, 1, 4), "abcd");
    EXPECT_EQ(index.linesText(1, 1, 6), "abcdef");
    EXPECT_EQ(index.linesText(1, 1, 100), "abcdef");
    EXPECT_EQ(index.linesText(1, 2, 8), "abcdef\r\n");
}

TEST(LineIndex, ReadingAnotherFileReplacesTheFirst) {
    TempDir dir;
    writeFile(dir.file("one.txt"), "1\r\n2\r\n3\r\n");
    writeFile(dir.file("two.txt"), "x");
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("one.txt")), 3u);
    ASSERT_EQ(index.readFile(dir.file("two.txt")), 1u);
    EXPECT_EQ(index.linesText(1, 1), "x");
    EXPECT_EQ(index.linesText(2, 1), "");
    EXPECT_EQ(index.fileLength(), 1u);
}

class LineIndexFailures : public testing::TestWithParam<const char*> {};

// A file that cannot be indexed fails to the caller and leaves nothing of
// the file indexed before.
TEST_P(LineIndexFailures, FailAfterClearingTheIndex) {
    TempDir dir;
    writeFile(dir.file("good.txt"), "a\r\nb\r\n");
    std::filesystem::create_directory(dir.file("folder"));
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("good.txt")), 2u);
    const std::string bad = dir.file(GetParam());
    // The earlier good.txt index must be gone after the throw, not kept.
    EXPECT_THROW(index.readFile(bad), std::system_error);
    EXPECT_FALSE(index.loaded());
    EXPECT_EQ(index.lineCount(), 0u);
    EXPECT_EQ(index.fileLength(), 0u);
    EXPECT_EQ(index.linesText(1, 1), "");
    try {
        // A second try catches the error to check that its message names the file.
        index.readFile(bad);
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LineIndexFailures, testing::Values("missing.txt", "folder"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "folder" ? "Folder" : "MissingFile";
                         });

TEST(LineIndex, UnreadableFileFails) {
    // Permission bits do not stop root, so the test could not fail there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    writeFile(dir.file("locked.txt"), "a\r\n");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
    LineIndex index;
    EXPECT_THROW(index.readFile(dir.file("locked.txt")), std::system_error);
}

TEST(LineIndex, ReportsProgressBetweenBlocks) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += "line " + std::to_string(i) + "\r\n";
    writeFile(dir.file("d.txt"), content);
    LineIndex index;
    index.setBlockSize(1000);
    std::vector<std::uint64_t> seen;
    index.setProgress(
        [&](std::uint64_t scanned, std::uint64_t length) {
            EXPECT_EQ(length, content.size());
            // The callback runs while the scan is under way, so the index must look empty to it.
            EXPECT_FALSE(index.loaded()) << "reads yield nothing while the scan runs";
            EXPECT_EQ(index.linesText(1, 1), "");
            seen.push_back(scanned);
        },
        std::chrono::milliseconds(0));
    EXPECT_EQ(index.readFile(dir.file("d.txt")), 1000u);
    // 1000 lines of 8 to 10 bytes make 9890 bytes; blocks of 1000 with a 0 ms interval must give
    // at least 9890 / 1000 - 1 = 8 calls, each reporting more scanned bytes than the last.
    ASSERT_GE(seen.size(), content.size() / 1000 - 1);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_LE(seen.back(), content.size());
    EXPECT_EQ(index.linesText(1000, 1), "line 999\r\n");
}

TEST(LineIndex, FailingProgressEndsTheScanWithNothingIndexed) {
    TempDir dir;
    writeFile(dir.file("d.txt"), std::string(10000, 'a') + "\r\nb");
    LineIndex index;
    index.setBlockSize(100);
    index.setProgress([](std::uint64_t, std::uint64_t) { throw std::runtime_error("stop"); },
                      std::chrono::milliseconds(0));
    // A throw from the callback leaves readFile, and the index then holds no lines.
    EXPECT_THROW(index.readFile(dir.file("d.txt")), std::runtime_error);
    EXPECT_EQ(index.lineCount(), 0u);
    EXPECT_EQ(index.linesText(1, 1), "");
    // The index is usable again afterwards.
    index.setProgress(nullptr);
    EXPECT_EQ(index.readFile(dir.file("d.txt")), 2u);
}

TEST(LineIndex, ReadFileInsideItsOwnProgressIsRefused) {
    TempDir dir;
    writeFile(dir.file("d.txt"), std::string(1000, 'a') + "\r\nb");
    LineIndex index;
    // Small blocks give the callback chances to run during the scan.
    index.setBlockSize(10);
    bool refused = false;
    index.setProgress(
        [&](std::uint64_t, std::uint64_t) {
            try {
                // A nested readFile is refused with std::logic_error, and the outer scan still
                // finishes with both lines.
                index.readFile(dir.file("d.txt"));
            } catch (const std::logic_error&) {
                refused = true;
            }
        },
        std::chrono::milliseconds(0));
    EXPECT_EQ(index.readFile(dir.file("d.txt")), 2u);
    EXPECT_TRUE(refused);
    EXPECT_EQ(index.linesText(2, 1), "b");
}

TEST(LineIndex, FileShortenedAfterIndexingFailsToRead) {
    TempDir dir;
    writeFile(dir.file("d.txt"), "first\r\nsecond\r\nthird\r\n");
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("d.txt")), 3u);
    ASSERT_EQ(truncate(dir.file("d.txt").c_str(), 3), 0);
    EXPECT_EQ(index.linesText(1, 1, 3), "fir");
    EXPECT_THROW(index.linesText(3, 1), std::system_error);
}

TEST(LineIndex, IndexMemoryIsAboutEightBytesPerLine) {
    TempDir dir;
    const std::uint64_t lines = 300000;
    std::string content;
    content.reserve(lines * 4);
    for (std::uint64_t i = 0; i < lines; ++i)
        content += "ab\r\n";
    writeFile(dir.file("d.txt"), content);
    LineIndex index;
    ASSERT_EQ(index.readFile(dir.file("d.txt")), lines);
    // 300000 lines of ab CR LF need 2,400,000 bytes at 8 per line; the upper bound allows 524,288
    // more for a partly filled block and 4096 for the block list.
    EXPECT_GE(index.indexMemory(), lines * 8);
    // At most one partly filled block of 64 Ki entries, plus the block list.
    EXPECT_LE(index.indexMemory(), lines * 8 + 65536 * 8 + 4096);
    index.clear();
    EXPECT_EQ(index.indexMemory(), 0u);
}

// A folder for a large sparse file: tmpfs reads holes several times faster
// than a disk file system does.
std::filesystem::path sparseFolder(const TempDir& fallback) {
    std::error_code error;
    // Falls back to the TempDir folder when /dev/shm is missing or not writable.
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fallback.path();
}

// Positions past 2 GiB and 4 GiB: a sparse file costs no disk, only the scan.
TEST(LineIndex, FilesLargerThanFourGiB) {
    TempDir dir;
    // The pid keeps concurrent runs from sharing the file, which may lie outside TempDir, hence
    // Remove, whose destructor also runs when an ASSERT returns early.
    const std::string path = (sparseFolder(dir) / ("tallowby-sparse-" + std::to_string(getpid()))).string();
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeAfterwards{path};
    const std::uint64_t two = std::uint64_t{1} << 31, four = std::uint64_t{1} << 32;
    const std::uint64_t length = four + 64;
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file with a hole that reads as zero bytes, 2^32 + 64 in all.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
        auto put = [fd](std::uint64_t at, const std::string& s) {
            ASSERT_EQ(pwrite(fd, s.data(), s.size(), static_cast<off_t>(at)), static_cast<ssize_t>(s.size()));
        };
        put(two - 1, "\r\nB");   // CR at the last byte below 2 GiB, LF at 2 GiB
        put(four + 10, "\r\nC"); // a line end past 4 GiB
        put(length - 4, "tail");
        ::close(fd);
    }
    LineIndex index;
    ASSERT_EQ(index.readFile(path), 3u);
    EXPECT_EQ(index.fileLength(), length);
    EXPECT_EQ(index.linesText(2, 1, 1), "B");
    EXPECT_EQ(index.linesText(3, 1), "C" + std::string(47, '\0') + "tail");
    EXPECT_EQ(index.lineBytes(3, 1).size(), 52u);
    EXPECT_EQ(index.linesText(1, 1, 2), std::string(2, '\0'));
}

} // namespace
