// The image comparison that the drawing tests share: a match leaves nothing anywhere, a mismatch leaves
// its images in the build tree whatever the current folder is.
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

Image Filled(uint8_t grey) {
    return Image{2, 2, std::vector<uint8_t>(16, grey)};
}

TEST(GoldenImage, OnlyAMismatchWritesImagesAndOnlyIntoTheBuildTree) {
    TempFolder stored, work;
    ScopedCurrentDirectory inWork(work.Path());
    const std::string golden = stored / "vel_golden_probe.png";
    ASSERT_TRUE(WritePng(golden, Filled(100)));
    const fs::path actual = fs::path(GoldenFailureFolder()) / "vel_golden_probe.actual.png";
    fs::remove(actual);

    EXPECT_TRUE(MatchesGolden(golden, Filled(101), 1, 0));
    EXPECT_TRUE(fs::is_empty(work.Path()));

    EXPECT_FALSE(MatchesGolden(golden, Filled(120), 1, 0));
    EXPECT_TRUE(fs::exists(actual));
    EXPECT_FALSE(fs::exists(fs::path(work.Path()) / "golden_failures"));
    fs::remove(actual);
    fs::remove(fs::path(GoldenFailureFolder()) / "vel_golden_probe.expected.png");
    fs::remove(fs::path(GoldenFailureFolder()) / "vel_golden_probe.diff.png");
}

} // namespace
