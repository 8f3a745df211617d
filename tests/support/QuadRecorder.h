/*
 * Creating a recorder makes it the texture code's quad sink, and quads and flushes then go into
 * one shared list, so a test can see between which quads a flush fell.
 */
#pragma once
// Records the textured quads and batch flushes that drawing submits, in order, for the scope.

#include "Graphics/Graphics_Texture.h"

#include <vector>

class QuadRecorder final : public IQuadSink {
  public:
    struct Event {
        bool flush = false;
        int32_t texture = -1;
        TexturedVertex vertices[6] = {};
        // The edges are read from vertices 0, 1 and 2 alone, so they fit only an upright quad that
        // starts top left, then top right.
        float Left() const { return vertices[0].x; }
        float Top() const { return vertices[0].y; }
        float Right() const { return vertices[1].x; }
        float Bottom() const { return vertices[2].y; }
    };

    QuadRecorder() { Texture_SetQuadSink(this); }
    // Leaves no sink at all, not the previous one, so recorders must not overlap in scope.
    ~QuadRecorder() override { Texture_SetQuadSink(nullptr); }
    QuadRecorder(const QuadRecorder&) = delete;
    QuadRecorder& operator=(const QuadRecorder&) = delete;

    void Quad(int32_t texture, const TexturedVertex (&vertices)[6]) override {
        Event event;
        event.texture = texture;
        for (int i = 0; i < 6; ++i)
            event.vertices[i] = vertices[i];
        events.push_back(event);
    }
    void Flush() override {
        Event event;
        event.flush = true;
        events.push_back(event);
    }
    std::vector<Event> Quads() const {
        std::vector<Event> quads;
        for (const Event& event : events)
            if (!event.flush) quads.push_back(event);
        return quads;
    }

    std::vector<Event> events;
};
