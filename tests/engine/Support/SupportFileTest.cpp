// Folders, path splitting and starting programs; '#' line breaks and CSV texts.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>
#include <thread>
#include "Platform/MemoryManager.h"
#include "Base/LoadSave.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_FileM.h"
#include "Support/Support_Various.h"
#include "tests/support/TempFolder.h"

namespace {

// Copies the text out before giving the block back to the memory manager. The block must not be
// null, since a std::string cannot be built from null; tests that expect null compare the pointer
// directly.
std::string Take(char* block) {
    std::string text = block;
    MemoryManager_Free(block);
    return text;
}

TEST(PathSplitting, Table) {
    // The folder comes without its closing separator, so "/a.txt" gives an empty folder just as
    // "a.txt" does. Both kinds of slash separate. The extension search does not stop at a
    // separator: in "old.files/readme" the dot of the folder name starts it, giving
    // ".files/readme".
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/games/a.txt", "/games", "a.txt", ".txt"},
        {"a.txt", "", "a.txt", ".txt"},
        {"/a.txt", "", "a.txt", ".txt"},
        {"C:/x/y.png", "C:/x", "y.png", ".png"},
        {"C:\\games\\a.txt", "C:\\games", "a.txt", ".txt"},
        {"old.files/readme", "old.files", "readme", ".files/readme"},
        {"readme", "", "readme", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(Take(ExtractFilePath(test.path)), test.folder);
        EXPECT_EQ(Take(ExtractFileName(test.path)), test.name);
        EXPECT_EQ(Take(ExtractFileExt(test.path)), test.ext);
    }
    EXPECT_EQ(Take(ExtractFileDrive("/a/b")), "");
}

TEST(Folders, CreateNestedAndDeleteTree) {
    TempFolder temp;
    std::string nested = temp / "a/b/c/";
    // DirectoryCreate works on the caller's buffer and cuts the closing slash off in place, so it
    // needs writable text. The std::string keeps its old length, which is why the checks go
    // through c_str() and stop at the new terminator.
    EXPECT_TRUE(DirectoryCreate(nested.data()));
    EXPECT_STREQ(nested.c_str(), (temp / "a/b/c").c_str());
    EXPECT_TRUE(DirectoryExists(nested.c_str()));
    // A folder that already exists counts as success.
    EXPECT_TRUE(DirectoryCreate(nested.data()));
    std::string relative = "no-separator";
    EXPECT_FALSE(DirectoryCreate(relative.data()));
    EXPECT_FALSE(DirectoryCreate(nullptr));

    std::string file = temp / "a/b/ro.txt";
    std::ofstream(file) << "x";
    // Removing a file needs write permission on its folder, not on the file, so a read-only file
    // must not stop DeleteTree.
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(nested.c_str()));
    EXPECT_TRUE(DeleteTree((temp / "a").c_str()));
    EXPECT_FALSE(std::filesystem::exists(temp / "a"));
    // The tree is already gone, and deleting nothing is reported as false.
    EXPECT_FALSE(DeleteTree((temp / "a").c_str()));
}

TEST(Folders, DeleteTreeNeverFollowsLinks) {
    TempFolder temp, outside;
    std::ofstream(outside / "keep.txt") << "keep";
    std::string tree = temp / "tree";
    std::filesystem::create_directory(tree);
    std::filesystem::create_directory_symlink(outside.Path(), tree + "/link");
    // The link itself is removed with the tree, while the folder it points to keeps its file.
    EXPECT_TRUE(DeleteTree(tree.c_str()));
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    // A link given as the tree itself is not a folder to empty.
    std::filesystem::create_directory_symlink(outside.Path(), temp / "alias");
    EXPECT_FALSE(DeleteTree((temp / "alias").c_str()));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    // Nor is it when its name ends in "/." or "/", nor a name ending in "..".
    for (const char* suffix : {"/.", "/", "/./", "/./.", "/.."}) {
        // With these endings the system resolves the path through the link: "alias/." is the
        // outside folder itself, and "alias/.." is the parent of that folder, so emptying it would
        // reach even further.
        EXPECT_FALSE(DeleteTree((temp / "alias" + suffix).c_str())) << suffix;
        EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt")) << suffix;
    }
    // A real folder named with a trailing "/." goes as itself.
    std::filesystem::create_directory(temp / "real");
    EXPECT_TRUE(DeleteTree((temp / "real/.").c_str()));
    EXPECT_FALSE(std::filesystem::exists(temp / "real"));
}

TEST(Programs, SplitsArgumentsLikeAQuotedCommandLine) {
    // Quotes keep blanks inside one argument and are dropped, while a backslash before a quote
    // makes it plain text: c\"d becomes c"d.
    EXPECT_EQ(SplitProgramArguments("\"/opt/my app/run\" -x \"a b\" c\\\"d"),
              (std::vector<std::string>{"/opt/my app/run", "-x", "a b", "c\"d"}));
    // A pair of quotes with nothing between them is still an argument, but a run of blanks
    // separates only once.
    EXPECT_EQ(SplitProgramArguments("a \"\"  b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitProgramArguments("   ").empty());
}

TEST(Programs, ExecuteWaitsForTheChild) {
    TempFolder temp;
    EXPECT_TRUE(ExecuteProgram("/bin/true", nullptr, temp.Path().c_str(), true));
    EXPECT_FALSE(ExecuteProgram(nullptr, nullptr, nullptr, true));
    EXPECT_FALSE(ExecuteProgram("/no/such/program", nullptr, nullptr, true));

    // Arguments are never read by a shell: the ';' reaches the program as text.
    // The file is made after the pause: it is there on return only when the call waited.
    EXPECT_TRUE(ExecuteProgram("/bin/sh", "-c \"sleep 0.2; touch done\"", temp.Path().c_str(), true));
    // touch was given a relative name, so finding the file here also shows that the program ran in
    // the folder passed as the third argument.
    EXPECT_TRUE(std::filesystem::exists(temp / "done"));
    EXPECT_TRUE(ExecuteProgram("/bin/echo", "x; touch injected", temp.Path().c_str(), true));
    EXPECT_FALSE(std::filesystem::exists(temp / "injected"));
}

// The ids of this process's children, running or ended but not yet reaped.
std::vector<int> ChildrenOfThisProcess() {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are not processes have no such line to read, and a process may end
        // between the listing and the opening; both are skipped.
        if (!std::getline(stat, line)) continue;
        // The line looks like "42 (name) S 7 ...", and the name may itself hold blanks or
        // brackets. Searching for the last ')' steps over it; two characters further on come the
        // state and then the parent's id.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}

// A reaped child leaves /proc; one left a zombie stays there for good.
TEST(Programs, AChildStartedWithoutWaitingIsReapedWhenItEnds) {
    ASSERT_TRUE(ExecuteProgram("/bin/true", nullptr, nullptr, false));
    // Bounded by a count of short waits, far past what a loaded machine needs.
    for (int wait = 0; wait < 3000 && !ChildrenOfThisProcess().empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop stops as soon as no child is left, or after 3000 waits of 20 ms, one minute. It
    // counts all children of this process, so one left behind by an earlier test would fail the
    // check too.
    EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

// A stand-in xdg-open on PATH records what it was given.
TEST(Programs, ShellOpenHandsTheTargetToXdgOpenAsOneArgument) {
    TempFolder bin;
    const std::string record = bin / "args";
    // The script writes the argument count and the first argument to a ".part" file and then
    // renames it, so the waiting loop below cannot find a half-written record. mv has its full
    // path because PATH will hold only this folder.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + record +
                                           ".part && /bin/mv " + record + ".part " + record + "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, since the pointer from getenv may not survive the setenv calls below.
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";

    setenv("PATH", bin.Path().c_str(), 1);
    EXPECT_TRUE(ShellOpen("http://example.com/a b; touch x", "ignored", nullptr));
    // This folder is never created, so the search for xdg-open finds nothing.
    setenv("PATH", (bin / "empty").c_str(), 1);
    EXPECT_FALSE(ShellOpen("http://example.com/", nullptr, nullptr)) << "no xdg-open on PATH";
    setenv("PATH", savedPath.c_str(), 1);

    // ShellOpen may return before the script has finished, so the record is awaited for up to 6000
    // times 10 ms.
    for (int wait = 0; wait < 6000 && !std::filesystem::exists(record); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A count of 1 shows that the blanks and the ';' did not split the target and that the second
    // parameter, "ignored", was not passed on.
    EXPECT_EQ(seen, "1|http://example.com/a b; touch x");
}

TEST(TextConversion, HashToNewline) {
    // A bare '#' becomes a carriage return and "\#" becomes a plain '#'. The count is of
    // characters in the result, not bytes: the two bytes C3 A9 and the '#' after them make 2.
    struct Case {
        const char* text;
        const char* expected;
        int count;
    } cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"##", "\r\r", 2},
        {"\\##", "#\r", 2},
        {"\xC3\xA9#", "\xC3\xA9\r", 2},
        {"\xF0\x9F\x98\x80#", "\xF0\x9F\x98\x80\r", 2}, // beyond 16 bits: one character
        {"a\xF0\x9F", "a\xF0\x9F", 2},                  // cut short by the end of the text
        {"", "", 0},
    };
    for (const Case& test : cases) {
        // The conversion rewrites the text in place, so it gets a copy and not the literal.
        // Dropped backslashes shorten only the C string, hence the comparison through c_str().
        std::string text = test.text;
        EXPECT_EQ(ConvertHashToNewline(text.data()), test.count) << test.text;
        EXPECT_STREQ(text.c_str(), test.expected);
    }
    // Version-2 packages keep '#' and count characters, not bytes.
    PackageIsVersion2 = true;
    std::string text = "\xC3\xA9#\\#b";
    // Six bytes but five characters: the two-byte letter, '#', '\', '#' and 'b'.
    EXPECT_EQ(ConvertHashToNewline(text.data()), 5);
    EXPECT_EQ(text, "\xC3\xA9#\\#b");
    // The flag is global and would change the conversion in later tests if left set.
    PackageIsVersion2 = false;
}

TEST(Csv, ParseTable) {
    using Rows = std::vector<std::vector<std::string>>;
    // In the ragged case the first row fixes the width at 3: the fourth field of the second row is
    // dropped, while the short third row is not padded.
    struct Case {
        const char* label;
        std::string text;
        Rows rows;
    } cases[] = {
        {"CRLF lines", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"final line without a line end is kept", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"ragged rows", "a,b,c\n1,2,3,4\n5\n", {{"a", "b", "c"}, {"1", "2", "3"}, {"5"}}},
        {"LF and lone CR", "a\rb\nc\n", {{"a"}, {"b"}, {"c"}}},
        {"empty text", "", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(CSV_Parse(test.text.data(), static_cast<int>(test.text.size())), test.rows);
    }
}

TEST(Csv, LoadIntoAGridOfStrings) {
    TempFolder game;
    ScopedCurrentDirectory inGame(game.Path());
    // LoadCSV is given a bare file name, so the game folder has to be set first; it is cleared
    // again at the end of the test.
    LoadSave_SetGameDirectory(game.Path().c_str());
    std::ofstream(game / "t.csv") << "a,1\r\n\"b\"\"c\",2\r\nshort\r\n";
    const int index = LoadCSV("t.csv");
    int count = 0;
    CDS_Grid** table = DS_GridTable(&count);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, count);
    CDS_Grid* grid = table[index];
    EXPECT_EQ(grid->width, 2);
    EXPECT_EQ(grid->height, 3);
    // Cells lie row by row, so with a width of 2 the cell at column x of row y is cells[y * 2 +
    // x]: index 1 is the "1" of the first row and index 4 starts the third. Digits stay text and
    // are not turned into numbers.
    ASSERT_EQ(ValueKind(&grid->cells[1]), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(grid->cells[1].str->text, "1");
    EXPECT_STREQ(grid->cells[2].str->text, "b\"c");
    // A short row stores only the fields it has: the rest keep the grid's 0.
    EXPECT_STREQ(grid->cells[4].str->text, "short");
    EXPECT_EQ(ValueKind(&grid->cells[5]), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(grid->cells[5].real, 0.0);
    // The grid lives in a shared table and stays there until it is destroyed by its index.
    DS_GridDestroy(index);
    EXPECT_EQ(LoadCSV("missing.csv"), -1);
    LoadSave_SetGameDirectory("");
}

TEST(Environment, LookupGivesACopy) {
    setenv("VEL_TEST_ENV_PROBE", "v\xC3\xA9", 1);
    EXPECT_EQ(Take(GetEnvironmentVariableUTF8("VEL_TEST_ENV_PROBE")), "v\xC3\xA9");
    unsetenv("VEL_TEST_ENV_PROBE");
    // An unset variable gives null, so this result must not go through Take.
    EXPECT_EQ(GetEnvironmentVariableUTF8("VEL_TEST_ENV_PROBE"), nullptr);
}

} // namespace
