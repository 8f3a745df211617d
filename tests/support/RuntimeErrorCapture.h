#pragma once
// Collects run-time errors while it lives, so a test can assert their texts without the process ending.

#include "Value/RuntimeError.h"
#include <string>
#include <vector>

class RuntimeErrorCapture {
  public:
    RuntimeErrorCapture() { RuntimeError_SetSink(&Collect, this); }
    ~RuntimeErrorCapture() { RuntimeError_SetSink(nullptr, nullptr); }
    RuntimeErrorCapture(const RuntimeErrorCapture&) = delete;
    RuntimeErrorCapture& operator=(const RuntimeErrorCapture&) = delete;

    std::vector<std::string> texts;
    // The only error raised so far, or "" when there was none; several errors give all of them joined.
    std::string Text() const {
        std::string joined;
        for (const std::string& text : texts) {
            if (!joined.empty()) joined.push_back('\n');
            joined.append(text);
        }
        return joined;
    }

  private:
    static void Collect(const char* text, void* user) {
        static_cast<RuntimeErrorCapture*>(user)->texts.push_back(text);
    }
};
