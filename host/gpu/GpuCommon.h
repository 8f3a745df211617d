#pragma once
// What the GL device and the recording device share: reference counting, the device's state shadow
// with its defaults, vertex layouts and argument checks.

#include "host/gpu/Gpu.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace host::gpu {

// Implements the reference count of an interface; the object deletes itself at 0.
template <class Interface> class RefCounted : public Interface {
  public:
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override {
        uint32_t left = --references;
        if (left == 0) delete this;
        return left;
    }

  private:
    std::atomic<uint32_t> references{1};
};

// A device made for one display mode and one set of capabilities, which it reports as made; no device
// here can see the vertical blank.
class DeviceBase : public RefCounted<Device> {
  public:
    DeviceBase(const Caps& deviceCaps, const DisplayMode& mode) : caps(deviceCaps), displayMode(mode) {}

    Result GetRasterStatus(bool& inVBlank) override {
        inVBlank = false;
        return NOTAVAILABLE;
    }
    Result GetDisplayMode(DisplayMode& out) override {
        out = displayMode;
        return OK;
    }
    Result GetDeviceCaps(Caps& out) override {
        out = caps;
        return OK;
    }

  protected:
    Caps caps;
    DisplayMode displayMode;
};

// What a Get* call gives: the object with one reference added for the caller, NOTAVAILABLE for none.
template <class T> Result HandOut(T* object, T** out) {
    *out = object;
    if (!object) return NOTAVAILABLE;
    object->AddRef();
    return OK;
}

// Every render, sampler and texture-stage state, starting at the values a new device has.
struct StateShadow {
    std::array<uint32_t, RENDER_STATE_COUNT> render{};
    std::array<std::array<uint32_t, SAMPLER_STATE_COUNT>, SAMPLER_STAGES> sampler{};
    std::array<std::array<uint32_t, STAGE_STATE_COUNT>, TEXTURE_STAGES> stage{};
    StateShadow();
};

// Sends one line to the message sink (SetMessageSink).
void ReportMessage(const char* line);

// A declaration is only its elements, the same on every device.
class DeclarationRecord : public RefCounted<VertexDeclaration> {
  public:
    explicit DeclarationRecord(std::vector<VertexElement> list) : elements(std::move(list)) {}
    const std::vector<VertexElement>& Elements() override { return elements; }

  private:
    std::vector<VertexElement> elements;
};

uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);

// Vertices that a draw of that many primitives reads; 0 for an unknown type.
uint32_t VertexCount(uint32_t type, uint32_t primitiveCount);
// The elements of a flexible vertex format and their size in bytes.
std::vector<VertexElement> FvfElements(uint32_t fvf);
uint32_t FvfStride(uint32_t fvf);
uint32_t DeclTypeSize(uint8_t type);
// Elements up to the end marker; false when a type is unknown or elements overlap the end marker.
bool ReadDeclaration(const VertexElement* elements, std::vector<VertexElement>& out);

// Bytes per pixel of the formats textures and surfaces are made in; 0 for a format not made here.
uint32_t BytesPerPixel(uint32_t format);
bool IsDepthFormat(uint32_t format);

// The rectangle a lock or copy covers: the whole size for null, false when it is empty or leaves it.
bool ResolveRect(const Rect* rect, uint32_t width, uint32_t height, Rect& out);

} // namespace host::gpu
