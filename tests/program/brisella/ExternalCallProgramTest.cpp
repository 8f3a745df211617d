// Outside-library calls in the whole program: a fixture game defines add2 of the test library lying
// beside its package and calls it; a library elsewhere is never loaded.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The fixture's lines ("external_...") from the run's log.
std::vector<std::string> RunExternalFixture(const TempFolder& work, std::vector<std::string> extraArgs = {}) {
    TempFolder home;
    WritePackageFile(work / "external.pkg", ExternalFixturePackage());
    ProgramRun run = HeadlessPlayRun("external.pkg", "run.log", work.Path());
    run.args.insert(run.args.end(), extraArgs.begin(), extraArgs.end());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "300"}};
    const ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::vector<std::string> lines;
    std::ifstream in(work / "run.log");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("external_", 0) == 0 || line.rfind("LoadLibraryA", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(ExternalCallProgram, AFunctionOfALibraryBesideThePackageIsDefinedAndCalled) {
    TempFolder work;
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, work / kExternalFixtureLibrary);
    EXPECT_EQ(RunExternalFixture(work), (std::vector<std::string>{"external_define 0", "external_call 5"}));
}

TEST(ExternalCallProgram, WithExtTheCallAnswersZeroAndWithoutTheLibraryNothingLoads) {
    TempFolder work;
    std::filesystem::copy_file(VEL_TEST_EXT_LIBRARY, work / kExternalFixtureLibrary);
    EXPECT_EQ(RunExternalFixture(work, {"-ext"}),
              (std::vector<std::string>{"external_define 0", "external_call 0"}));
    TempFolder empty;
    EXPECT_EQ(RunExternalFixture(empty),
              (std::vector<std::string>{"LoadLibraryA failed with error code 0", "external_define -1",
                                        "external_call -1"}));
}

} // namespace

namespace {

// In a test run the opener is not started: the command it would get goes to standard error, the
// address as one argument with its slashes mended; an address of another scheme never reaches it.
TEST(UrlOpenProgram, ATestRunRecordsTheOpenerCommandInsteadOfOpening) {
    TempFolder home, work;
    WritePackageFile(work / "url.pkg", UrlFixturePackage());
    ProgramRun run = HeadlessPlayRun("url.pkg", "run.log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "300"}};
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("url opener: xdg-open http://example.com/a/b\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("javascript"), std::string::npos) << result.err;
    std::vector<std::string> lines;
    std::ifstream in(work / "run.log");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("url_open ", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"url_open 0", "url_open 1"}));
}

} // namespace
