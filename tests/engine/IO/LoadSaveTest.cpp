// The read and save mappings and the whole-file wrappers.
#include <gtest/gtest.h>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "tests/support/SaveAreaTest.h"
#include "tests/support/TempFolder.h"

namespace {

LoadSaveRoots Roots(const char* current, const char* game, const char* working, const char* save,
                    const char* parentSave = "") {
    return LoadSaveRoots{current, game, working, save, parentSave};
}

TEST(LoadSaveMapping, ReadAndSaveLocations) {
    struct Case {
        const char* label;
        LoadSaveRoots roots;
        const char* name;
        const char* read;
        const char* save;
    } cases[] = {
        {"relative name, current folder is the game folder", Roots("/g/", "/g/", "", "/data/game/"),
         "a/b.txt", "/g/a/b.txt", "/data/game/a/b.txt"},
        {"backslashes become separators", Roots("/g/", "/g/", "", "/data/game/"), "a\\b.txt", "/g/a/b.txt",
         "/data/game/a/b.txt"},
        {"current folder elsewhere", Roots("/run/", "/g/", "", "/data/game/"), "b.txt", "/g/b.txt",
         "/data/game/b.txt"},
        {"inside working_directory", Roots("/run/", "/g/", "/pkg/", "/data/game/"), "/pkg/sub/c.ini",
         "/g/sub/c.ini", "/data/game/sub/c.ini"},
        {"already in the save area", Roots("/run/", "/g/", "", "/data/game/"), "/data/game/s.ini", "",
         "/data/game/s.ini"},
        {"save area inside the current folder keeps its place",
         Roots("/home/u/", "/g/", "", "/home/u/.d/game/"), "/home/u/.d/game/s.ini", "/g/.d/game/s.ini",
         "/home/u/.d/game/s.ini"},
        {"absolute name outside every root", Roots("/run/", "/g/", "/pkg/", "/data/game/"), "/etc/passwd", "",
         ""},
        {"component-wise prefix: gx is not inside g", Roots("/home/u/g/", "/home/u/g/", "", "/data/game/"),
         "/home/u/gx/f", "", ""},
        {"dot-dot leaves the current folder", Roots("/run/", "/g/", "", "/data/game/"), "../etc/x", "", ""},
        {"no save area: names inside the current folder stay", Roots("/run/", "/g/", "", ""), "a.txt",
         "/g/a.txt", "/run/a.txt"},
        {"no save area: names outside are refused", Roots("/run/", "/g/", "", ""), "/tmp/x", "", ""},
        {"inside the parent game's save folder", Roots("/run/", "/g/", "", "/data/game/", "/data/parent/"),
         "/data/parent/p.ini", "", "/data/parent/p.ini"},
    };
    CommandLine.headless = true;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(LoadSave_MapBundleName(test.roots, test.name), test.read);
        EXPECT_EQ(LoadSave_MapSaveName(test.roots, test.name), test.save);
    }
    CommandLine.headless = false;
}

TEST(LoadSaveMapping, RefusalTextAndDialogChoices) {
    TempFolder temp;
    const std::string log = temp / "d.txt";
    CommandLine.headless = true;
    CommandLine.debugOutputFile = log;
    const LoadSaveRoots roots = Roots("/run/", "/g/", "", "/data/game/");
    EXPECT_EQ(LoadSave_MapSaveName(roots, "/elsewhere/x.sav"), "");

    FileNameList_Add(SaveDialogNameList, "/elsewhere/x.sav", false);
    FileNameList_Add(OpenDialogNameList, "/elsewhere/y.png", false);
    EXPECT_EQ(LoadSave_MapSaveName(roots, "/elsewhere/x.sav"), "/elsewhere/x.sav");
    EXPECT_EQ(LoadSave_MapBundleName(roots, "/elsewhere/y.png"), "/elsewhere/y.png");
    EXPECT_EQ(LoadSave_MapBundleName(roots, "/elsewhere/x.sav"), "");
    FileNameList_Clear(SaveDialogNameList);
    FileNameList_Clear(OpenDialogNameList);
    CommandLine.debugOutputFile.clear();
    CommandLine.headless = false;

    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Error! not allowing save with filename '/elsewhere/x.sav'.");
}

// Folders on the allow list keep the names written under them; nothing walks out of such a folder.
TEST(LoadSaveMapping, AllowedSaveLocationsKeepNamesInsideTheirFolders) {
    const LoadSaveRoots roots = Roots("/run/", "/g/", "", "/data/game/");
    FileNameList_Add(AllowedSaveLocations, "/tmp/out", true);
    FileNameList_Add(AllowedSaveLocations, "keep\\", true);
    FileNameList_Add(AllowedSaveLocations, "/exact/one.sav", false);
    const struct {
        const char* name;
        const char* save;
    } cases[] = {
        {"/tmp/out/x.sav", "/tmp/out/x.sav"},
        {"/tmp/out/deep/y.sav", "/tmp/out/deep/y.sav"},
        {"/tmp/outside/x.sav", ""},     // whole components: outside is not out
        {"/tmp/out/../etc/passwd", ""}, // the walk out is resolved first
        {"/tmp/out/../../run/b.txt", "/data/game/b.txt"},
        {"keep/k.sav", "/run/keep/k.sav"}, // a relative prefix, kept where it says
        {"keep/../b.txt", "/data/game/b.txt"},
        {"/exact/one.sav", "/exact/one.sav"},
        {"/exact/one.sav.bak", ""},
        {"a.txt", "/data/game/a.txt"},
    };
    CommandLine.headless = true;
    for (const auto& c : cases)
        EXPECT_EQ(LoadSave_MapSaveName(roots, c.name), c.save) << c.name;
    CommandLine.headless = false;
    FileNameList_Clear(AllowedSaveLocations);
    EXPECT_EQ(LoadSave_MapSaveName(roots, "/tmp/out/x.sav"), "");
}

TEST(LoadSaveMapping, ResultThatDoesNotFitIsRefused) {
    char small[4] = "zzz";
    EXPECT_FALSE(LoadSave_GetBundleFileName(small, sizeof small, "a-long-name.txt"));
    EXPECT_EQ(small[0], '\0');
    EXPECT_FALSE(LoadSave_GetBundleFileName(small, sizeof small, nullptr));
}

TEST(FileNameList, ExactAndPrefixEntries) {
    FileNameListEntry* list = nullptr;
    EXPECT_FALSE(FileNameList_Match(list, "x"));
    FileNameList_Add(list, "/tmp/Temp", true);
    FileNameList_Add(list, "/a/b", false);
    EXPECT_TRUE(FileNameList_Match(list, "/tmp/Temporary"));
    EXPECT_TRUE(FileNameList_Match(list, "/a/b"));
    EXPECT_FALSE(FileNameList_Match(list, "/a/bc"));
    EXPECT_FALSE(FileNameList_MatchPrefix(list, "/a/b"));
    FileNameList_Clear(list);
    EXPECT_EQ(list, nullptr);
}

// The wrappers over the real current folder and a save area under XDG_DATA_HOME.
using SaveArea = SaveAreaTest;

TEST_F(SaveArea, SavePrePendUnderTheDataRoot) {
    EXPECT_EQ(std::string(GetSavePrePend()), data.Path() + "/Brisella/");
    SavePrePend_SetGameName("..");
    EXPECT_EQ(std::string(GetSavePrePend()), "");
    SavePrePend_SetGameName("../..");
    EXPECT_EQ(std::string(GetSavePrePend()), data.Path() + "/.._../");
    SavePrePend_SetGameName("a/b");
    EXPECT_EQ(std::string(GetSavePrePend()), data.Path() + "/a_b/");
}

TEST_F(SaveArea, WriteReadDeleteThroughTheMappings) {
    const char bytes[] = "hello";
    ASSERT_TRUE(LoadSave_WriteSaveFile("sub/save.dat", bytes, 5));
    EXPECT_TRUE(std::filesystem::exists(data.Path() + "/Brisella/sub/save.dat"));
    EXPECT_TRUE(LoadSave_SaveFileExists("sub/save.dat"));
    EXPECT_FALSE(LoadSave_BundleFileExists("sub/save.dat"));
    int size = -1;
    char* block = static_cast<char*>(LoadSave_ReadSaveFile("sub/save.dat", &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(block, 5), "hello");
    MemoryManager_Free(block);
    EXPECT_TRUE(LoadSave_DeleteSaveFile("sub/save.dat"));
    EXPECT_FALSE(LoadSave_SaveFileExists("sub/save.dat"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("/elsewhere/x", bytes, 5));
}

// A link planted at the temporary's name is never written through, and a temporary left by a killed
// writer goes with the next write of the same file.
TEST_F(SaveArea, WritesNeitherFollowPlantedLinksNorKeepStaleTemporaries) {
    TempFolder outside;
    std::ofstream(outside / "victim.txt") << "untouched";
    const std::string folder = data.Path() + "/Brisella";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/save.dat";
    std::filesystem::create_symlink(outside / "victim.txt", path + ".tmp" + std::to_string(getpid()));

    pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = path + ".tmp" + std::to_string(ended);
    std::ofstream(stale) << "left by a killed writer";
    std::ofstream(folder + "/other.dat.tmp" + std::to_string(ended)) << "another file's";

    ASSERT_TRUE(LoadSave_WriteSaveFile("save.dat", "saved", 5));
    EXPECT_EQ(Saved("save.dat"), "saved");
    std::ifstream victim(outside / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "untouched");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
    EXPECT_TRUE(std::filesystem::exists(folder + "/other.dat.tmp" + std::to_string(ended)));
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp" + std::to_string(getpid())));
}

// A file without its owner's write permission is the player's to keep: a write would have failed in
// place, so it fails here too. So is one without the owner's read permission, written to or not: it may
// be the save the game just failed to read, and a fresh save over it would lose the player's.
TEST_F(SaveArea, AFileWithoutReadOrWritePermissionIsNotReplaced) {
    const std::string folder = data.Path() + "/Brisella";
    std::filesystem::create_directories(folder);
    for (const mode_t mode : {0444, 0000, 0044, 0200, 0266}) {
        const std::string path = folder + "/kept.dat";
        std::ofstream(path) << "the player's";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_FALSE(LoadSave_WriteSaveFile("kept.dat", "new", 3)) << mode;
        std::ifstream kept(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the player's") << mode;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left";
        std::filesystem::remove(path);
    }
    ASSERT_TRUE(LoadSave_WriteSaveFile("kept.dat", "new", 3)) << "a file not there yet is made";
    EXPECT_EQ(Saved("kept.dat"), "new");
}

// A write of the bytes a file already holds leaves that very file (the same inode, no temporary); any
// other content, a different length or the same bytes behind a link replaces it.
TEST_F(SaveArea, AFileAlreadyHoldingTheBytesIsLeftAsItIs) {
    const std::string folder = data.Path() + "/Brisella";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/same.dat";
    const auto inode = [&] {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const std::string big(200 * 1024, 'x');
    struct Case {
        const char* name;
        std::string before, written;
        bool sameFile;
    } cases[] = {
        {"identical", "the save", "the save", true},
        {"identical across pieces", big, big, true},
        {"one byte differs", "the save", "the sava", false},
        {"longer", "the save", "the saves", false},
        {"shorter", "the save", "the sav", false},
        {"empty over empty", "", "", true},
        {"differs past the first piece", big, big.substr(0, big.size() - 1) + "y", false},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        const ino_t before = inode();
        ASSERT_TRUE(LoadSave_WriteSaveFile("same.dat", c.written.data(), int(c.written.size()))) << c.name;
        EXPECT_EQ(Saved("same.dat"), c.written) << c.name;
        EXPECT_EQ(inode() == before, c.sameFile) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.name;
        std::filesystem::remove(path);
    }
    TempFolder outside;
    std::ofstream(outside / "target.dat") << "the save";
    std::filesystem::create_symlink(outside / "target.dat", path);
    ASSERT_TRUE(LoadSave_WriteSaveFile("same.dat", "the save", 8));
    EXPECT_FALSE(std::filesystem::is_symlink(path)) << "a link is replaced by the file itself";
    LoadSave_SyncWrittenFolders();
}

// Before a fork whose child writes: the folder syncer's thread then waits with no lock held. A child
// forked while that thread held one (the sanitizers' allocator has no fork handlers) would wait forever.
void WaitForTheFolderSyncer() {
    LoadSave_SyncWrittenFolders();
}

// Two copies of the game saving the same file side by side: every read between their writes finds one
// whole save, and when both are done no temporary of either is left.
TEST_F(SaveArea, TwoWritersOfOneFileNeverLeaveAPartOfASave) {
    const std::string a(64 * 1024, 'a'), b(96 * 1024, 'b');
    ASSERT_TRUE(LoadSave_WriteSaveFile("shared.dat", a.data(), int(a.size())));
    WaitForTheFolderSyncer();
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = fork();
        if (writers[i] == 0) {
            const std::string& mine = i == 0 ? a : b;
            bool ok = true;
            for (int n = 0; n < 150; ++n)
                ok = LoadSave_WriteSaveFile("shared.dat", mine.data(), int(mine.size())) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    int status[2] = {-1, -1};
    auto running = [&] {
        bool any = false;
        for (int i = 0; i < 2; ++i)
            if (status[i] == -1 && waitpid(writers[i], &status[i], WNOHANG) == 0) {
                status[i] = -1;
                any = true;
            }
        return any;
    };
    int reads = 0;
    do {
        const std::string seen = Saved("shared.dat");
        ASSERT_TRUE(seen == a || seen == b) << "a save of " << seen.size() << " bytes";
        ++reads;
    } while (running());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(WIFEXITED(status[i]) && WEXITSTATUS(status[i]) == 0) << "writer " << i;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Path() + "/Brisella"), {}), 1);
}

// A copy of the game killed while it saves, wherever the kill lands: the save is one whole save, and
// the next save takes the place of the killed writer's temporary.
TEST_F(SaveArea, AWriterKilledWhileSavingLeavesAWholeSave) {
    const std::string a(512 * 1024, 'a'), b(768 * 1024, 'b');
    ASSERT_TRUE(LoadSave_WriteSaveFile("killed.dat", a.data(), int(a.size())));
    WaitForTheFolderSyncer();
    for (int round = 0; round < 3; ++round) {
        const pid_t writer = fork();
        if (writer == 0) {
            for (;;)
                LoadSave_WriteSaveFile("killed.dat", b.data(), int(b.size()));
        }
        usleep(useconds_t(5000 * (round + 1)));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        const std::string seen = Saved("killed.dat");
        EXPECT_TRUE(seen == a || seen == b) << "a save of " << seen.size() << " bytes";
    }
    ASSERT_TRUE(LoadSave_WriteSaveFile("killed.dat", a.data(), int(a.size())));
    EXPECT_EQ(Saved("killed.dat"), a);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Path() + "/Brisella"), {}), 1);
}

// A temporary left by a killed writer goes with the next save of the file, whether that save changes the
// file or finds it holding the bytes already.
TEST_F(SaveArea, EverySaveClearsAKilledWritersTemporary) {
    const std::string folder = data.Path() + "/Brisella";
    std::filesystem::create_directories(folder);
    for (const char* written : {"the save", "another save"}) {
        SCOPED_TRACE(written);
        std::ofstream(folder + "/planted.dat", std::ios::binary | std::ios::trunc) << "the save";
        const pid_t ended = fork();
        if (ended == 0) _exit(0);
        waitpid(ended, nullptr, 0);
        std::ofstream(folder + "/planted.dat.tmp" + std::to_string(ended)) << "the sa";
        ASSERT_TRUE(LoadSave_WriteSaveFile("planted.dat", written, int(strlen(written))));
        EXPECT_EQ(Saved("planted.dat"), written);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
    LoadSave_SyncWrittenFolders();
}

// Gathers what is printed on a console, a line at a time.
struct RecordingConsole : tagIConsole {
    std::vector<std::string> lines;
    void Output(const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.push_back(text);
    }
};

class SaveFailures : public SaveAreaTest {
  protected:
    void SetUp() override { ErrorConsole = &errors; }
    void TearDown() override { ErrorConsole = saved; }
    RecordingConsole errors;
    tagIConsole* saved = ErrorConsole;
};

// A save that cannot be written is told on the error console with the file's name and the reason, once
// however often the game retries, and again after the file has been written in between.
TEST_F(SaveFailures, AFailedSaveIsToldOnceUntilTheFileIsWrittenAgain) {
    const std::string folder = data.Path() + "/Brisella";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/locked.ini";
    std::ofstream(path) << "the player's";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    for (int retry = 0; retry < 3; ++retry)
        EXPECT_FALSE(LoadSave_WriteSaveFile("locked.ini", "new", 3));
    EXPECT_EQ(errors.lines, std::vector<std::string>{"Could not write locked.ini: Permission denied\n"});
    EXPECT_EQ(Saved("locked.ini"), "the player's");

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(LoadSave_WriteSaveFile("locked.ini", "new", 3));
    ASSERT_TRUE(LoadSave_WriteSaveFile("other.ini", "other", 5));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(LoadSave_WriteSaveFile("locked.ini", "newer", 5));
    EXPECT_EQ(errors.lines.size(), 2u);
    EXPECT_EQ(errors.lines.back(), "Could not write locked.ini: Permission denied\n");
    LoadSave_SyncWrittenFolders();
}

// A private mount of a 64 KiB file system over the folder, in this process alone: as root, or else as
// root of a user namespace of its own. False when the system allows neither.
bool MountSmallFileSystem(const std::string& folder) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// A full save area: the save fails with the reason on the error console, the old save stays whole and
// no temporary is left. Run in a child process, which alone sees the small file system.
TEST_F(SaveFailures, AFullSaveAreaKeepsTheOldSaveAndSaysWhy) {
    LoadSave_SyncWrittenFolders(); // no lock held by the syncer's thread across the fork
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        std::string outcome;
        const std::string folder = data.Path() + "/Brisella";
        if (!MountSmallFileSystem(data.Path())) {
            outcome = "no mount";
        } else {
            const std::string old = "[Config]\r\nScale=\"1.000000\"\r\n";
            LoadSave_WriteSaveFile("full.ini", old.data(), int(old.size()));
            {
                std::ofstream filler(folder + "/filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), block.size()))
                    filler.flush();
            }
            const std::string next(16 * 1024, 'n');
            const bool written = LoadSave_WriteSaveFile("full.ini", next.data(), int(next.size()));
            LoadSave_WriteSaveFile("full.ini", next.data(), int(next.size()));
            outcome = std::string(written ? "written" : "refused") + "|" +
                      (Saved("full.ini") == old ? "old" : "changed") + "|" +
                      std::to_string(std::distance(std::filesystem::directory_iterator(folder), {})) + "|";
            for (const std::string& line : errors.lines)
                outcome += line;
        }
        (void)!write(report[1], outcome.data(), outcome.size());
        _exit(0);
    }
    close(report[1]);
    std::string outcome;
    char piece[512];
    for (ssize_t got; (got = read(report[0], piece, sizeof piece)) > 0;)
        outcome.append(piece, size_t(got));
    close(report[0]);
    waitpid(child, nullptr, 0);
    if (outcome == "no mount") GTEST_SKIP() << "this system lets no test mount a small file system";
    EXPECT_EQ(outcome, "refused|old|2|Could not write full.ini: No space left on device\n");
}

TEST_F(SaveArea, EmptyAndMissingFiles) {
    std::ofstream(game / "empty.txt").close();
    int size = -1;
    void* block = LoadSave_ReadBundleFile("empty.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    MemoryManager_Free(block);
    size = 7;
    EXPECT_EQ(LoadSave_ReadBundleFile("missing.txt", &size), nullptr);
    EXPECT_EQ(size, 7);
    EXPECT_FALSE(LoadSave_CanOpen(game.Path().c_str()));
}

// A pipe planted under a file's name has no writer: opening it to read would wait forever.
TEST_F(SaveArea, APipeUnderAFilesNameIsNotReadAndNothingWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::create_directories(data.Path() + "/Brisella");
    ASSERT_EQ(mkfifo((data.Path() + "/Brisella/save.dat").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((game / "level.txt").c_str(), 0600), 0);
    auto readsNothing = [] {
        alarm(20); // only a read that waits meets it
        int size = 0;
        const bool none = LoadSave_ReadSaveFile("save.dat", &size) == nullptr &&
                          LoadSave_ReadBundleFile("level.txt", &size) == nullptr &&
                          LoadSave_ReadSaveOrBundleFile("level.txt", &size) == nullptr &&
                          LoadSave_fopen("level.txt", "rt") == nullptr &&
                          !LoadSave_SaveFileExists("save.dat");
        _exit(none ? 0 : 1);
    };
    EXPECT_EXIT(readsNothing(), ::testing::ExitedWithCode(0), "");
}

} // namespace
