/*
 * Checks a console that formats printf-style output and appends it to one growing text buffer,
 * both directly and through the tagIConsole interface.
 */
#include <gtest/gtest.h>
#include <string>
#include "Base/TErrStreamConsole.h"

TEST(TErrStreamConsole, StartsEmptyWithRoomFor100K) {
    TErrStreamConsole console;
    EXPECT_STREQ(console.Text(), "");
    EXPECT_EQ(console.Capacity(), 102400u);
    EXPECT_TRUE(console.IsReady(0, 0));
}

TEST(TErrStreamConsole, AppendsFormattedTextInOrder) {
    TErrStreamConsole console;
    console.Output("%s at line %d\n", "error", 12);
    // The percent sign arrives in an argument and must not be formatted a second time.
    console.Output("%s", "%d stays as text");
    EXPECT_STREQ(console.Text(), "error at line 12\n%d stays as text");
}

TEST(TErrStreamConsole, GrowsByTheNewTextPlus1024AndKeepsEarlierText) {
    TErrStreamConsole console;
    std::string first(102390, 'a');
    // Pieces go through the 16 KB scratch, so fill in chunks of at most 10000 bytes.
    for (size_t done = 0; done < first.size(); done += 10000)
        console.Output("%s", first.substr(done, 10000).c_str());
    EXPECT_EQ(console.Capacity(), 102400u);
    // These ten bytes bring the text to exactly 102400, which leaves no room for the terminator,
    // so the buffer grows to 102400 + 10 + 1024 = 103434.
    console.Output("%s", "0123456789");
    EXPECT_EQ(console.Capacity(), 102400u + 10 + 1024);
    std::string text = console.Text();
    EXPECT_EQ(text.size(), first.size() + 10);
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(first.size()), "0123456789");
}

TEST(TErrStreamConsole, WorksThroughTheConsoleInterface) {
    TErrStreamConsole console;
    tagIConsole* asConsole = &console;
    asConsole->Output("%d-%d", 1, 2);
    EXPECT_STREQ(console.Text(), "1-2");
}
