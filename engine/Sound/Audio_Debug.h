#pragma once
// The audio debug overlay: every source of the audio layer with its state, buffers and play position.
// It draws on a canvas, so the frame-end overlay pass (or a test) chooses where the text goes.

#include <cstdint>
#include <string>

class AudioDebugCanvas {
  public:
    virtual ~AudioDebugCanvas() = default;
    // Outlined debug text at (x, y).
    virtual void Text(float x, float y, uint32_t outline, uint32_t colour, const std::string& text) = 0;
    virtual void Rect(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual float TextWidth(const char* text) = 0;
    // The debug font's line height.
    virtual float LineHeight() { return 14.0f; }
};

// Nothing without a current audio context; the context's lock is held while the sources are read.
void Audio_DrawDebug(AudioDebugCanvas& canvas);
