#pragma once
// Checks on the text a program printed or logged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The parts appear in the text in this order (each after the end of the one before); a failure names the
// first one missing and shows the text.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts);
// How many times the part appears in the text, none of them overlapping.
int CountOf(const std::string& text, const std::string& part);
