/*
 * Runs the file, ini, file name, zip and csv built-ins against two real folders, the game's own
 * and the save area under the data folder. Most built-ins look in both places when reading but
 * write only to the save area; the older file_open_* family works in the game folder itself. The
 * tests plant files and check results with plain streams, so a built-in is not judged by another
 * one's answer. Written bytes wait in memory until the close call, and failures show up as a
 * return value, as text in ErrorLast, or both.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <filesystem>
#include <fstream>
#include "BuiltinCall.h"
#include "Function/Function_File.h"
#include "Support/Support_Data_Structures.h"
#include "tests/support/SaveAreaTest.h"

namespace {

// Binary mode keeps "\r\n" as given, and the temporary stream is closed at the end of the
// statement, so the bytes are on disk before the next call.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as "", so tests that care about absence ask the file system as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Looks for a part of the last error only. An older message would still match, so a test clears
// ErrorLast where the same text could be left over from an earlier step.
bool Reported(const char* text) {
    return ErrorLast.find(text) != std::string::npos;
}

struct FileFamily : SaveAreaTest {
    void SetUp() override {
        SaveAreaTest::SetUp();
        BuiltinFunction_FreeAll();
        Function_File_Init();
        savedHeadless = CommandLine.headless;
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    // The closing goes through CallBuiltin, so it has to come before the built-ins are freed.
    // Files a test left open would otherwise keep their ids into the next test.
    void TearDown() override {
        CallBuiltin("ini_close", {});
        File_CloseAll();
        // Covers the text ids 1 to 31; closing one that is not open does no harm.
        for (int id = 1; id < 32; ++id)
            CallBuiltin("file_text_close", {id});
        BuiltinFunction_FreeAll();
        CommandLine.headless = savedHeadless;
        // Tests here raise errors on purpose, and the aborting state must not carry over into the
        // next test.
        ErrorReport_ClearAborting();
        SaveAreaTest::TearDown();
    }
    std::string SavePath(const std::string& name) { return data.Path() + "/Brisella/" + name; }
    std::string GamePath(const std::string& name) { return game.Path() + "/" + name; }
    bool savedHeadless = false;
};

TEST_F(FileFamily, SlotsGiveTheLowestFreeIdUpToThirtyOne) {
    // None of these is closed, so each open has to take the next id, and the thirty-second finds
    // no slot.
    for (int id = 1; id <= 31; ++id)
        ASSERT_EQ(CallBuiltin("file_bin_open", {("f" + std::to_string(id)).c_str(), 1}).Real(), id);
    EXPECT_EQ(CallBuiltin("file_bin_open", {"g", 1}).Real(), -1);
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
    // Frees a slot in the middle: the next open must answer 3, the lowest free id, and not go on
    // from 31.
    CallBuiltin("file_bin_close", {3});
    EXPECT_EQ(CallBuiltin("file_bin_open", {"h", 1}).Real(), 3);
    // Text ids are counted on their own.
    EXPECT_EQ(CallBuiltin("file_text_open_write", {"t.txt"}).Real(), 1);
}

TEST_F(FileFamily, BinaryFilesAreWrittenAtCloseAndReadBack) {
    const double id = CallBuiltin("file_bin_open", {"sub/b.dat", 1}).Real();
    CallBuiltin("file_bin_write_byte", {id, 65});
    // Only the low byte is stored: 322 is 256 + 66, so the file gets 66, the "B" checked below.
    CallBuiltin("file_bin_write_byte", {id, 256 + 66});
    EXPECT_FALSE(std::filesystem::exists(SavePath("sub/b.dat")));
    CallBuiltin("file_bin_close", {id});
    EXPECT_EQ(ReadFile(SavePath("sub/b.dat")), "AB");
    const double read = CallBuiltin("file_bin_open", {"sub/b.dat", 0}).Real();
    EXPECT_EQ(CallBuiltin("file_bin_size", {read}).Real(), 2);
    EXPECT_EQ(CallBuiltin("file_bin_read_byte", {read}).Real(), 65);
    // Position 2 is the end of the two-byte file, so the read answers 0. A stored zero byte would
    // give 0 too; only the error tells them apart.
    CallBuiltin("file_bin_seek", {read, 2});
    EXPECT_EQ(CallBuiltin("file_bin_read_byte", {read}).Real(), 0);
    EXPECT_TRUE(Reported("Error reading byte."));
    EXPECT_EQ(CallBuiltin("file_bin_open", {"missing.dat", 0}).Real(), -1);
}

TEST_F(FileFamily, TextFilesReadLinesAndWriteCarriageReturns) {
    WriteFile(GamePath("lines.txt"), "abc\r\n12.5 x\n");
    const double in = CallBuiltin("file_text_open_read", {"lines.txt"}).Real();
    // Reading a string stops before the line end and leaves it there. That is why eoln is 1 next,
    // and why readln returns just "\r\n" before moving to the second line.
    EXPECT_EQ(TextOf(CallBuiltin("file_text_read_string", {in})), "abc");
    EXPECT_EQ(CallBuiltin("file_text_eoln", {in}).Real(), 1);
    EXPECT_EQ(TextOf(CallBuiltin("file_text_readln", {in})), "\r\n");
    // Takes only the characters of the number; the blank after it is still there for the readln
    // that follows.
    EXPECT_EQ(CallBuiltin("file_text_read_real", {in}).Real(), 12.5);
    EXPECT_EQ(TextOf(CallBuiltin("file_text_readln", {in})), " x\n");
    EXPECT_EQ(CallBuiltin("file_text_eof", {in}).Real(), 1);

    const double out = CallBuiltin("file_text_open_write", {"out.txt"}).Real();
    // Reals are written with up to six decimals and one blank after them: 0.1234567 gives
    // "0.123457 " and 3 gives "3 ".
    CallBuiltin("file_text_write_real", {out, 0.1234567});
    CallBuiltin("file_text_write_real", {out, 3});
    // A lone "\n" gains its "\r" while an existing "\r\n" is not doubled, so this becomes
    // "a\r\nb\r\n". The writeln adds the last line end.
    CallBuiltin("file_text_write_string", {out, "a\nb\r\n"});
    CallBuiltin("file_text_writeln", {out});
    CallBuiltin("file_text_close", {out});
    EXPECT_EQ(ReadFile(SavePath("out.txt")), "0.123457 3 a\r\nb\r\n\r\n");
    CallBuiltin("file_text_write_string", {out, "x"});
    EXPECT_TRUE(Reported("File not opened for writing."));
}

TEST_F(FileFamily, AppendingToAFileBesideTheGameWritesASaveAreaCopy) {
    WriteFile(GamePath("log.txt"), "old\r\n");
    // The old text is taken from the game folder, but the close writes old and new together into
    // the save area, and the game's file keeps its bytes.
    const double id = CallBuiltin("file_text_open_append", {"log.txt"}).Real();
    CallBuiltin("file_text_write_string", {id, "new"});
    CallBuiltin("file_text_close", {id});
    EXPECT_EQ(ReadFile(SavePath("log.txt")), "old\r\nnew");
    EXPECT_EQ(ReadFile(GamePath("log.txt")), "old\r\n");
    // A file opened from a string reads like a file and writes nothing.
    const double text = CallBuiltin("file_text_open_from_string", {"one\ntwo"}).Real();
    CallBuiltin("file_text_readln", {text});
    EXPECT_EQ(TextOf(CallBuiltin("file_text_read_string", {text})), "two");
    // A number is not turned into text here: the open fails.
    EXPECT_EQ(CallBuiltin("file_text_open_from_string", {5}).Real(), -1);
}

TEST_F(FileFamily, TheLegacyFileStaysInTheWorkingFolderAndWritesAtClose) {
    CallBuiltin("file_open_write", {"legacy.txt"});
    CallBuiltin("file_write_string", {"a\nb"});
    // The older family pads a real to ten characters with four decimals, so 2.5 becomes four
    // blanks and "2.5000".
    CallBuiltin("file_write_real", {2.5});
    CallBuiltin("file_writeln", {});
    EXPECT_FALSE(std::filesystem::exists(GamePath("legacy.txt")));
    CallBuiltin("file_close", {});
    EXPECT_EQ(ReadFile(GamePath("legacy.txt")), "a\r\nb    2.5000\r\n");
    CallBuiltin("file_open_read", {"legacy.txt"});
    EXPECT_EQ(TextOf(CallBuiltin("file_read_string", {})), "a");
    // Unlike file_text_read_string, the read before this one also took the line end, so readln
    // starts at "b". The line end comes back as "\n" although the file holds "\r\n".
    EXPECT_EQ(TextOf(CallBuiltin("file_readln", {})), "b    2.5000\n");
    // All the bytes have been read, yet the end is not reported until a further read runs into it.
    EXPECT_EQ(CallBuiltin("file_eof", {}).Real(), 0);
    CallBuiltin("file_read_string", {});
    EXPECT_EQ(CallBuiltin("file_eof", {}).Real(), 1);
    CallBuiltin("file_close", {});
    // The next check must see the message of this open and not an older one.
    ErrorLast.clear();
    CallBuiltin("file_open_write", {"../escaped.txt"});
    EXPECT_TRUE(Reported("Error opening file for writing."));
    CallBuiltin("file_close", {});
    EXPECT_FALSE(std::filesystem::exists(game.Path() + "/../escaped.txt"));
}

// Bytes reach the disk only at close, which reports nothing: a folder standing where the file would go
// must fail the open instead.
TEST_F(FileFamily, AFolderWhereTheFileWouldGoFailsTheOpen) {
    // The folder is needed in both places: file_open_write works in the game folder, the other
    // opens in the save area.
    std::filesystem::create_directories(SavePath("taken"));
    std::filesystem::create_directories(GamePath("taken"));
    EXPECT_EQ(CallBuiltin("file_text_open_write", {"taken"}).Real(), -1);
    EXPECT_EQ(CallBuiltin("file_text_open_append", {"taken"}).Real(), -1);
    EXPECT_EQ(CallBuiltin("file_bin_open", {"taken", 1}).Real(), -1);
    EXPECT_EQ(CallBuiltin("file_bin_open", {"taken", 2}).Real(), -1);
    ErrorLast.clear();
    CallBuiltin("file_open_write", {"taken"});
    EXPECT_TRUE(Reported("Error opening file for writing."));
    // A failed open must not have removed or replaced the folder standing in its way.
    EXPECT_TRUE(std::filesystem::is_directory(SavePath("taken")));
    EXPECT_TRUE(std::filesystem::is_directory(GamePath("taken")));
}

TEST_F(FileFamily, IniValuesAreReadWrittenAndFlushedAtClose) {
    CallBuiltin("ini_open", {"save_data.ini"});
    EXPECT_EQ(CallBuiltin("ini_read_real", {"Config", "Scale", 2}).Real(), 2);
    CallBuiltin("ini_write_real", {"Config", "Scale", 3});
    // The engine's own C++ reader sees the same open ini, including a value not yet written to
    // disk.
    EXPECT_EQ(IniReadReal("Config", "Scale", 2), 3);
    // Keys are matched by case: "scale" is not the "Scale" written above, so the default comes
    // back, here the number 5 as text.
    EXPECT_EQ(TextOf(CallBuiltin("ini_read_string", {"Config", "scale", 5})), "5");
    EXPECT_EQ(CallBuiltin("ini_key_exists", {"Config", "scale"}).Real(), 0);
    // Closing answers the whole text of the file, the same bytes it saves. Reals are written with
    // six decimals inside quotes.
    const std::string text = TextOf(CallBuiltin("ini_close", {}));
    EXPECT_EQ(text, "[Config]\r\nScale=\"3.000000\"\r\n");
    EXPECT_EQ(Saved("save_data.ini"), text);
    // Closing with no ini open is allowed: it gives an empty text and no error, which is why the
    // fixture can do so after every test.
    EXPECT_EQ(TextOf(CallBuiltin("ini_close", {})), "");
    EXPECT_EQ(ErrorLast, "");
    CallBuiltin("ini_write_string", {"a", "b", "c"});
    EXPECT_TRUE(Reported("Trying to read from undefined INI file"));
    ErrorLast.clear();
    CallBuiltin("ini_section_delete", {"a"});
    EXPECT_TRUE(Reported("Trying to change undefined INI file"));
    // Values without quotes are read as well, though the built-ins write them quoted.
    CallBuiltin("ini_open_from_string", {"[s]\nk=v\n"});
    EXPECT_EQ(TextOf(CallBuiltin("ini_read_string", {"s", "k", ""})), "v");
}

// The game moves its save file aside and back by renaming: a file already under the new name stays.
TEST_F(FileFamily, RenameNeverReplacesAFileOfTheNewName) {
    WriteFile(SavePath("current.sav"), "current");
    WriteFile(SavePath("older.sav"), "older");
    EXPECT_EQ(CallBuiltin("file_rename", {"current.sav", "older.sav"}).Real(), 0);
    EXPECT_EQ(ReadFile(SavePath("current.sav")), "current");
    EXPECT_EQ(ReadFile(SavePath("older.sav")), "older");
}

TEST_F(FileFamily, FilesBesideTheGameAreReadButNeverChanged) {
    WriteFile(GamePath("shipped.sav"), "x");
    EXPECT_EQ(CallBuiltin("file_exists", {"shipped.sav"}).Real(), 1);
    // Undefined, not 0, is the answer when the name exists only beside the game, and the file
    // stays.
    EXPECT_EQ(CallBuiltin("file_delete", {"shipped.sav"}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(std::filesystem::exists(GamePath("shipped.sav")));
    WriteFile(SavePath("mine.sav"), "y");
    // Renaming does not create the target's folder, so it fails and mine.sav is still there for
    // the next line.
    EXPECT_EQ(CallBuiltin("file_rename", {"mine.sav", "nowhere/renamed.sav"}).Real(), 0);
    EXPECT_EQ(CallBuiltin("file_rename", {"mine.sav", "renamed.sav"}).Real(), 1);
    // Copying does create the folder. Its answer is 0 even though the copy was made, so success
    // has to be read from the file.
    EXPECT_EQ(CallBuiltin("file_copy", {"shipped.sav", "copies/c.sav"}).Real(), 0);
    EXPECT_EQ(ReadFile(SavePath("copies/c.sav")), "x");
    EXPECT_EQ(CallBuiltin("file_delete", {"renamed.sav"}).Real(), 1);
    // "." names the save area itself, which must not be emptied.
    CallBuiltin("directory_destroy", {"."});
    EXPECT_TRUE(std::filesystem::exists(SavePath("copies/c.sav")));
}

TEST_F(FileFamily, SearchesListEachFileOfBothPlacesOnce) {
    WriteFile(GamePath("a.sav"), "");
    WriteFile(GamePath("b.sav"), "");
    WriteFile(SavePath("b.sav"), "");
    WriteFile(SavePath("c.SAV"), "");
    std::filesystem::create_directories(SavePath("d.sav"));
    std::vector<std::string> names;
    // An empty name marks the end of the search.
    for (vel::Value name = CallBuiltin("file_find_first", {"*.sav", 0}); !TextOf(name).empty();
         name = CallBuiltin("file_find_next", {}))
        names.push_back(TextOf(name));
    // Names from the save area come first, then those found only beside the game. b.sav is in both
    // and is listed once, c.SAV matches despite its case, and the folder d.sav is left out with a
    // mask of 0.
    EXPECT_EQ(names, (std::vector<std::string>{"b.sav", "c.SAV", "a.sav"}));
    CallBuiltin("file_find_close", {});
    EXPECT_EQ(TextOf(CallBuiltin("file_find_next", {})), "");
    EXPECT_EQ(TextOf(CallBuiltin("file_find_first", {"*.sav", 16})), "b.sav");
    EXPECT_EQ(CallBuiltin("file_attributes", {"a.sav", 0}).Real(), 32);
}

TEST_F(FileFamily, FileNamesSplitAndChangeTheirExtension) {
    struct Case {
        // The name is cut at its last dot and the extension added as given, so "ini" makes "aini".
        // Without a dot in the name, one is added if the extension lacks it. The last dot may also
        // lie in a folder's name: "dir.old\\file" is cut after "dir" and loses the file part.
        const char *name, *extension, *changed;
    } cases[] = {{"a.txt", ".ini", "a.ini"},
                 {"a.txt", "ini", "aini"},
                 {"a", "ini", "a.ini"},
                 {"a", ".ini", "a.ini"},
                 {"dir.old\\file", ".x", "dir.x"}};
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(CallBuiltin("filename_change_ext", {c.name, c.extension})), c.changed) << c.name;
    // The path keeps its final backslash, while filename_dir drops it.
    EXPECT_EQ(TextOf(CallBuiltin("filename_path", {"C:\\games\\x.sav"})), "C:\\games\\");
    EXPECT_EQ(TextOf(CallBuiltin("filename_dir", {"C:\\games\\x.sav"})), "C:\\games");
    EXPECT_EQ(TextOf(CallBuiltin("filename_name", {"C:\\games\\x.sav"})), "x.sav");
    EXPECT_EQ(TextOf(CallBuiltin("filename_ext", {"C:\\games\\x.sav"})), ".sav");
    EXPECT_EQ(TextOf(CallBuiltin("filename_drive", {"C:\\games\\x.sav"})), "C:");
    // An index equal to the count is past the last parameter and gives an empty text.
    EXPECT_EQ(TextOf(CallBuiltin("parameter_string", {CallBuiltin("parameter_count", {}).Real()})), "");
}

// A name ending in "/" becomes a folder entry; names must not be empty, since their last character
// is read. libzip does not copy the buffers and reads them only in zip_close, so the entries have
// to live until then.
std::string MakeZip(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
        if (name.back() == '/') {
            zip_dir_add(archive, name.c_str(), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    return path;
}

TEST_F(FileFamily, UnzipWritesFilesUnderTheTargetOnly) {
    const std::string one = "one", two = "two", evil = "evil";
    MakeZip(GamePath("pack.zip"),
            {{"folder/", ""}, {"folder/one.txt", one}, {"two.txt", two}, {"empty.txt", ""}});
    // The count covers every entry, including the folder and the empty file, although no file is
    // made for the latter.
    EXPECT_EQ(CallBuiltin("zip_unzip", {"pack.zip", "out"}).Real(), 4);
    EXPECT_EQ(ReadFile(SavePath("out/folder/one.txt")), "one");
    EXPECT_EQ(ReadFile(SavePath("out/two.txt")), "two");
    EXPECT_FALSE(std::filesystem::exists(SavePath("out/empty.txt")));
    // Three ways to point outside the target: a parent step, an absolute path, and parent steps
    // written with backslashes. All three are counted, yet neither evil.txt nor b.txt may appear
    // above "out".
    MakeZip(GamePath("evil.zip"), {{"../evil.txt", evil}, {"/abs.txt", evil}, {"a\\..\\..\\b.txt", evil}});
    EXPECT_EQ(CallBuiltin("zip_unzip", {"evil.zip", "out"}).Real(), 3);
    EXPECT_FALSE(std::filesystem::exists(SavePath("evil.txt")));
    EXPECT_FALSE(std::filesystem::exists(SavePath("b.txt")));
    EXPECT_EQ(CallBuiltin("zip_unzip", {"missing.zip", "out"}).Real(), 0);
    // A zip keeps its directory at the end, so the first 40 bytes alone cannot be opened; the
    // answer is 0, as for a missing archive.
    WriteFile(GamePath("damaged.zip"), ReadFile(GamePath("pack.zip")).substr(0, 40));
    EXPECT_EQ(CallBuiltin("zip_unzip", {"damaged.zip", "out"}).Real(), 0);
}

TEST_F(FileFamily, CsvFilesBecomeGridsOfStrings) {
    // A comma inside quotes does not split the cell, and a doubled quote stands for one. Both
    // kinds of line end close a row, and the last one starts no third row.
    WriteFile(GamePath("t.csv"), "a,\"b,c\",\"d\"\"e\"\r\n1,2,3\n");
    const double id = CallBuiltin("load_csv", {"t.csv"}).Real();
    int count = 0;
    CDS_Grid** grids = DS_GridTable(&count);
    ASSERT_GE(id, 0);
    ASSERT_LT(id, count);
    const CDS_Grid* grid = grids[int(id)];
    ASSERT_EQ(grid->width, 3);
    ASSERT_EQ(grid->height, 2);
    // Cells lie row by row, so with a width of 3 indexes 1 and 2 are the second and third cells of
    // the first row.
    EXPECT_STREQ(grid->cells[1].str->text, "b,c");
    EXPECT_STREQ(grid->cells[2].str->text, "d\"e");
    // The grid belongs to the shared table and the fixture does not free it, so the test does.
    DS_GridDestroy(int(id));
    EXPECT_EQ(CallBuiltin("load_csv", {5}).Real(), -1);
    EXPECT_TRUE(Reported("load_csv - parameter should be a filename"));
}

} // namespace
