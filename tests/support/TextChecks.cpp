/*
 * Both functions search from left to right and resume after the end of each match, so no character
 * counts for two matches.
 */
#include "tests/support/TextChecks.h"

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): \"" << part << "\"\n--- text ---\n"
                                                 << text;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    // The part must not be empty, or the step would be 0 and the loop would not end; "aa" in
    // "aaaa" counts 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
