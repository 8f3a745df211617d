// INI parsing, editing and writing.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "Base/IniFile.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "tests/support/SaveAreaTest.h"
#include "tests/support/TempFolder.h"

namespace {

// The flushed text belongs to the caller and must go back through MemoryManager_Free, so it is
// copied first. Flushing also writes the file when there are unsaved changes, so tests call this
// for that effect too.
std::string FlushText(IniFile* ini) {
    char* text = IniFile_Flush(ini);
    std::string copy = text;
    MemoryManager_Free(text);
    return copy;
}

TEST(IniFileParse, TextsAndReads) {
    struct Read {
        const char* section;
        const char* key;
        const char* expected; // null: the key is absent
    };
    struct Case {
        const char* label;
        const char* text;
        std::vector<Read> reads;
    } cases[] = {
        {"quoted value with a comment", "[s]\nk=\"a b\" ; note\n", {{"s", "k", "a b"}}},
        {"single quotes", "[s]\nk='x;y'\n", {{"s", "k", "x;y"}}},
        {"unquoted value, spaces and ';' comment", "[s]\nk=value   ;c\n", {{"s", "k", "value"}}},
        {"'#' comment after a value", "[s]\nk=v#c\n", {{"s", "k", "v"}}},
        {"comment lines", "; top\n# also\n[s]\n;k=1\nk=2\n", {{"s", "k", "2"}}},
        {"key= at a line end is dropped", "[s]\na=\nb=2\n", {{"s", "a", nullptr}, {"s", "b", "2"}}},
        {"key= at the end of the text", "[s]\na=", {{"s", "a", ""}}},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=1\n", {{"s", "k", "1"}}},
        {"duplicate keys: the later wins", "[s]\nk=1\nk=2\n", {{"s", "k", "2"}}},
        {"duplicate sections: the later hides the earlier",
         "[s]\na=1\n[s]\nb=2\n",
         {{"s", "a", nullptr}, {"s", "b", "2"}}},
        {"names are case-sensitive", "[S]\nK=1\n", {{"s", "k", nullptr}, {"S", "K", "1"}}},
        {"CRLF lines and blanks around names", "[s]\r\n  k  =  v  \r\n", {{"s", "k", "v"}}},
        {"text before the first section is ignored",
         "k=1\n[s]\nj=2\n",
         {{"s", "k", nullptr}, {"s", "j", "2"}}},
        {"unclosed section ends the parse", "[s]\nk=1\n[t\nj=2\n", {{"s", "k", "1"}, {"t", "j", nullptr}}},
        {"a line without '=' joins the next key's name", "[s]\nstray\nk=1\n", {{"s", "k", nullptr}}},
        {"open quote at line end gives an empty value",
         "[s]\nk=\"\nj=1\n",
         {{"s", "k", ""}, {"s", "j", "1"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        IniFile* ini = IniFile_OpenFromText(test.text);
        for (const Read& read : test.reads) {
            // The default is null, so an absent key can be told from one that is present with an
            // empty value, as with "a=" at the end of the text.
            const char* value = IniFile_ReadString(ini, read.section, read.key, nullptr);
            if (!read.expected)
                EXPECT_EQ(value, nullptr) << read.key;
            else
                EXPECT_STREQ(value, read.expected) << read.key;
        }
        IniFile_Delete(ini);
    }
}

TEST(IniFileParse, RealsReadAsReals) {
    IniFile* ini = IniFile_OpenFromText("[s]\na=100.000000\nb=2.5\nc=x\n");
    EXPECT_EQ(IniFile_ReadReal(ini, "s", "a", -1), 100.0);
    EXPECT_EQ(IniFile_ReadReal(ini, "s", "b", -1), 2.5);
    // The key exists but isn't a number, so it reads as 0. The default of -1 is kept for a key
    // that is absent, as on the next line.
    EXPECT_EQ(IniFile_ReadReal(ini, "s", "c", -1), 0.0);
    EXPECT_EQ(IniFile_ReadReal(ini, "s", "d", -1), -1.0);
    IniFile_Delete(ini);
}

TEST(IniFileEdit, WriteDeleteAndFlushText) {
    IniFile* ini = IniFile_OpenFromText("[a]\nx=1\ny=2\n[b]\nz=3\n");
    // Parsing the opening text does not count as a change.
    EXPECT_FALSE(ini->changed);
    // Sections and keys come out in the reverse of the order they were read. A search from the
    // front of such a list meets the later duplicate first, which fits the parse cases above.
    // Values are always quoted and lines end in CRLF.
    EXPECT_EQ(FlushText(ini), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_FALSE(IniFile_WriteString(ini, nullptr, "k", "v"));
    // A null value is stored as an empty string, and the missing section is created for it,
    // whereas a null section name is refused. The read below therefore returns "" and not its
    // default "d".
    EXPECT_TRUE(IniFile_WriteString(ini, "c", "k", nullptr));
    EXPECT_STREQ(IniFile_ReadString(ini, "c", "k", "d"), "");
    EXPECT_TRUE(ini->changed);
    EXPECT_TRUE(IniFile_DeleteKey(ini, "a", "x"));
    EXPECT_FALSE(IniFile_DeleteKey(ini, "a", "x"));
    EXPECT_TRUE(IniFile_DeleteSection(ini, "b"));
    EXPECT_FALSE(IniFile_DeleteSection(ini, "b"));
    // The new section c stands in front, and a remains with the one key that was not deleted.
    EXPECT_EQ(FlushText(ini), "[c]\r\nk=\"\"\r\n[a]\r\ny=\"2\"\r\n");
    IniFile_Delete(ini);
}

TEST(IniFileEdit, WrittenValuesReadBackWhole) {
    // Both kinds of quote, an empty text, outer blanks and comment marks: written bare, several of
    // these would be cut or changed by the parser, so the writer has to quote them in a way it can
    // read back.
    const std::vector<std::string> values = {"plain", "say \"hi\"", "it's", "", " spaced ; not a comment # "};
    IniFile* ini = IniFile_OpenFromText("");
    for (size_t i = 0; i < values.size(); ++i)
        IniFile_WriteString(ini, "s", ("k" + std::to_string(i)).c_str(), values[i].c_str());
    char* text = IniFile_Flush(ini);
    IniFile* again = IniFile_OpenFromText(text);
    // The default "missing" tells a lost key from the value that is meant to be empty.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(IniFile_ReadString(again, "s", ("k" + std::to_string(i)).c_str(), "missing"), values[i])
            << text;
    // Freed only after the loop, because a failed check prints it.
    MemoryManager_Free(text);
    IniFile_Delete(again);
    IniFile_Delete(ini);
}

using IniFiles = SaveAreaTest;

TEST_F(IniFiles, ReadThenFlushWritesNothing) {
    std::ofstream(game / "save.ini") << "[Config]\nScale=2\n";
    IniFile* ini = IniFile_Open("save.ini", true);
    EXPECT_STREQ(IniFile_ReadString(ini, "Config", "Scale", ""), "2");
    // With no change pending, the flush still returns the text but must not create a copy in the
    // save area.
    FlushText(ini);
    EXPECT_FALSE(std::filesystem::exists(data.Path() + "/Brisella/save.ini"));
    IniFile_Delete(ini);
}

TEST_F(IniFiles, WriteThenFlushWritesTheSaveArea) {
    IniFile* ini = IniFile_Open("save.ini", true);
    IniFile_WriteString(ini, "Config", "Scale", "3");
    FlushText(ini);
    EXPECT_EQ(Saved("save.ini"), "[Config]\r\nScale=\"3\"\r\n");
    // The flag is cleared by a successful write, so a further flush has nothing to save.
    EXPECT_FALSE(ini->changed);
    IniFile_Delete(ini);

    // The saved copy now wins over the game folder's.
    std::ofstream(game / "save.ini") << "[Config]\nScale=9\n";
    ini = IniFile_Open("save.ini", true);
    // The game folder now says 9 and the save area 3, so the value shows which file was opened.
    EXPECT_STREQ(IniFile_ReadString(ini, "Config", "Scale", ""), "3");
    IniFile_Delete(ini);
}

TEST_F(IniFiles, SystemCommandFlushesAtOnceAndStoresNothing) {
    IniFile* ini = IniFile_Open("sub/opts.ini", true);
    IniFile_WriteString(ini, "A", "k", "v");
    // This section name is a command channel: the write returns true, saves the earlier key at
    // once and leaves no section behind. No flush call follows, so the file checked below can only
    // come from this line.
    EXPECT_TRUE(IniFile_WriteString(ini, "SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(Saved("sub/opts.ini"), "[A]\r\nk=\"v\"\r\n");
    EXPECT_EQ(IniFile_GetSection(ini, "SYSTEM_COMMAND"), nullptr);
    // An unknown command is swallowed in the same way: it reports success and stores nothing, so a
    // game can't keep data under this section name.
    EXPECT_TRUE(IniFile_WriteString(ini, "SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_EQ(IniFile_GetSection(ini, "SYSTEM_COMMAND"), nullptr);
    IniFile_Delete(ini);
}

} // namespace
