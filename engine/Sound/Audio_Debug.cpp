/*
 * Draws a table of the audio context's sources on the canvas, one row for each source that is
 * playing, paused or stopped. Column positions are measured once from the canvas font. The linked
 * list of sources is then walked under the context lock, and each row ends in a strip of boxes for
 * the buffers queued on that source.
 */
#include "Sound/Audio_Debug.h"

#include "Sound/QQOpenAL/ALContextLock.h"

#include <cstdio>

using namespace QQOpenAL;

namespace {

constexpr uint32_t kOutline = 0x0FF00000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBufferNameColour = 0xFFFF0000;

std::string Formatted(const char* format, int64_t value) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return text;
}

uint32_t RowColour(int32_t state) {
    switch (state) {
    case AL_PLAYING:
        return 0xFFFFFFFF;
    case AL_PAUSED:
        return 0xFF00FFFF;
    case AL_STOPPED:
        return 0xFF0000FF;
    default:
        return 0;
    }
}

} // namespace

void Audio_DrawDebug(AudioDebugCanvas& canvas) {
    const float w3 = canvas.TextWidth("MMM"), w5 = canvas.TextWidth("MMMMM"),
                w8 = canvas.TextWidth("MMMMMMMM");
    const float line = canvas.LineHeight();
    ContextLock lock;
    if (!lock.context) return;
    canvas.Text(10, 100, kOutline, kWhite, "Audio Debug!");
    canvas.Text(10, 100 + line, kOutline, kWhite, "Active Sources");
    // Each column starts where the previous one ends. The gain column at c4 is five letters wide
    // because its numbers run to five digits at full gain.
    const float c0 = 10, c1 = w3 + 10, c2 = c1 + w3, c3 = c2 + w3, c4 = c3 + w3, c5 = c4 + w5,
                c6 = c5 + 2 * w8;
    float y = 100 + 2 * line;
    for (const ALsource* source = lock.context->firstSource; source; source = source->next) {
        const uint32_t colour = RowColour(source->state);
        if (colour == 0) continue; // never played: no row
        const ALbuffer* current = source->currentBuffer;
        canvas.Text(c0, y, kOutline, colour, Formatted("%lld", source->name));
        canvas.Text(c1, y, kOutline, colour, Formatted("%lld", current ? int64_t(current->name) : -1));
        canvas.Text(c2, y, kOutline, colour, Formatted("%lld", source->buffersProcessed));
        canvas.Text(c3, y, kOutline, colour, Formatted("%lld", source->buffersQueued));
        // Gain is printed as a whole number scaled by 65536, so 1.0 shows as 65536 and 0.5 as
        // 32768.
        canvas.Text(c4, y, kOutline, colour, Formatted("%lld", int64_t(source->appliedGain * 65536.0f)));
        char label[80];
        std::snprintf(label, sizeof label, "%-10s", current && current->label ? current->label : "none");
        canvas.Text(c5, y, kOutline, colour, label);
        canvas.Text(c6, y, kOutline, colour, Formatted("%08llx", source->playPosition));
        float x = c6 + w8;
        for (const ALbuffer* buffer = source->queueFirst; buffer; buffer = buffer->queueNext) {
            canvas.Rect(x, y, 100, line, colour);
            canvas.Text(x + 40, y, 0, kBufferNameColour, Formatted("%lld", buffer->name));
            // The marker shows progress through the current buffer: position 11025 of length 44100
            // gives 100 * 11025 / 44100 = 25, a quarter of the box. An empty buffer is skipped to
            // avoid dividing by zero.
            if (buffer == current && buffer->length > 0)
                canvas.Rect(x + float(uint64_t{100} * source->playPosition / buffer->length), y, 1, line,
                            kBufferNameColour);
            // Boxes are 100 wide, which leaves a gap of 5 between them.
            x += 105;
        }
        y += line;
    }
}
