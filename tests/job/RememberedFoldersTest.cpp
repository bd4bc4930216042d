// dir.dat: the exact five lines, partial and missing files that leave the
// folders alone, writes that fail quietly, and the folder of a chosen file.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "job/RememberedFolders.h"

namespace tallowby {
[[maybe_unused]] static void PrintTo(const RememberedFolders& f, std::ostream* os) {
    *os << '{' << testing::PrintToString(f.projectLoadFolder) << ", "
        << testing::PrintToString(f.projectSaveFolder) << ", " << testing::PrintToString(f.dumpFolder) << ", "
        << testing::PrintToString(f.outputFolder) << ", " << testing::PrintToString(f.viewerFolder) << '}';
}
} // namespace tallowby

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

RememberedFolders someFolders() {
    RememberedFolders f;
    f.projectLoadFolder = "/home/u/projects/";
    f.projectSaveFolder = "/home/u/saved/";
    f.dumpFolder = "/data/dumps/";
    f.outputFolder = "/data/out/";
    f.viewerFolder = "/data/view/";
    return f;
}

class RememberedFoldersFile : public testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("dir.dat");
};

TEST_F(RememberedFoldersFile, WritesFiveCrLfLines) {
    RememberedFolders f = someFolders();
    f.projectSaveFolder = "";
    f.viewerFolder = "";
    saveFolders(path, f);
    EXPECT_EQ(test::readFile(path), "/home/u/projects/\r\n\r\n/data/dumps/\r\n/data/out/\r\n\r\n");

    saveFolders(path, RememberedFolders{});
    EXPECT_EQ(test::readFile(path), "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(RememberedFoldersFile, RoundTripKeepsCommasBlanksAndNonLatinNames) {
    RememberedFolders f;
    f.projectLoadFolder = "/home/u/a,b/";
    f.projectSaveFolder = "/home/u/\"quoted\", too/";
    f.dumpFolder = "/\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5/";
    f.outputFolder = " /lead and trail/ ";
    f.viewerFolder = "/\xE6\x97\xA5\xE6\x9C\xAC/";
    saveFolders(path, f);
    RememberedFolders back = someFolders();
    loadFolders(path, back);
    EXPECT_EQ(back, f);
}

TEST_F(RememberedFoldersFile, MissingFileChangesNothing) {
    RememberedFolders f = someFolders();
    loadFolders(dir.file("absent.dat"), f);
    EXPECT_EQ(f, someFolders());
}

TEST_F(RememberedFoldersFile, WriteIntoMissingFolderIsIgnored) {
    const std::string inMissing = dir.file("missing") + "/dir.dat";
    EXPECT_NO_THROW(saveFolders(inMissing, someFolders()));
    EXPECT_FALSE(std::filesystem::exists(inMissing));
}

struct PartialCase {
    const char* name;
    std::string content;
    RememberedFolders expected;
    friend void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }
};

class RememberedFoldersRead : public RememberedFoldersFile,
                              public testing::WithParamInterface<PartialCase> {};

// The folders start out set, so a line the file lacks shows as the old value.
TEST_P(RememberedFoldersRead, SetsOnlyTheLinesPresent) {
    test::writeFile(path, GetParam().content);
    RememberedFolders f = someFolders();
    loadFolders(path, f);
    EXPECT_EQ(f, GetParam().expected);
}

RememberedFolders expect(const char* load, const char* save, const char* dump, const char* out,
                         const char* view) {
    return {load, save, dump, out, view};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RememberedFoldersRead,
    testing::Values(PartialCase{"ThreeLines", "/p/\r\n/s/\r\n/d,1/\r\n",
                                expect("/p/", "/s/", "/d,1/", "/data/out/", "/data/view/")},
                    PartialCase{"LfOnlyAndUnendedLastLine", "/p/\n\n/d/",
                                expect("/p/", "", "/d/", "/data/out/", "/data/view/")},
                    PartialCase{"ExtraLinesIgnored", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
                                expect("1", "2", "3", "4", "5")},
                    PartialCase{"EmptyFile", "", someFolders()},
                    PartialCase{"OnlyTheLastCrIsStripped", "a\r\r\nb \r\n",
                                expect("a\r", "b ", "/data/dumps/", "/data/out/", "/data/view/")}),
    [](const testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

TEST(RememberedFolders, PathInProgramFolder) {
    EXPECT_EQ(rememberedFoldersPath("/opt/app"), "/opt/app/dir.dat");
    EXPECT_EQ(rememberedFoldersPath("/opt/app/"), "/opt/app/dir.dat");
    EXPECT_EQ(rememberedFoldersPath("/"), "/dir.dat");
}

struct ChoiceCase {
    const char* fullPath;
    const char* fileTitle;
    const char* folder;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) {
        *os << testing::PrintToString(c.fullPath) << " less " << testing::PrintToString(c.fileTitle);
    }
};

class FolderOfChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FolderOfChoice, DropsTheTitlesLength) {
    EXPECT_EQ(folderOfChoice(GetParam().fullPath, GetParam().fileTitle), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderOfChoice,
    testing::Values(ChoiceCase{"/out/links.txt", "links.txt", "/out/"},
                    ChoiceCase{"/links.txt", "links.txt", "/"}, ChoiceCase{"links.txt", "links.txt", ""},
                    ChoiceCase{"a.txt", "links.txt", ""}, ChoiceCase{"/out/", "", "/out/"},
                    // Length in characters: a two-byte title character takes one path character.
                    ChoiceCase{"/\xD0\xB4/\xD1\x84.txt", "\xD1\x84.txt", "/\xD0\xB4/"},
                    ChoiceCase{"/out/\xD1\x84\xD1\x84.txt", "ab.txt", "/out/"}));

} // namespace
