// Fixed-function lighting of the GL device: the lights, the material and the ambient colour give the
// vertex colours as Direct3D's lighting model does.
#include "tests/host/gpu/GpuTestDevice.h"

namespace {

struct LitVertex { // FVF 0x52
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
};

class LightingTest : public GpuTest {
  protected:
    // A 4 x 4 quad of one colour and normal, lit, and the colour of its middle pixel as 0xRRGGBB.
    uint32_t LitQuad(uint32_t colour, float nz) {
        Ref<Surface> target = MakeTarget(4, 4);
        LitVertex quad[4] = {{0, 0, 0, 0, 0, nz, colour},
                             {4, 0, 0, 0, 0, nz, colour},
                             {0, 4, 0, 0, 0, nz, colour},
                             {4, 4, 0, 0, 0, nz, colour}};
        device->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), OK);
        const auto pixel = PixelAt(Read(target.Get()), 2, 2);
        return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | uint32_t(pixel[0]);
    }
    static Light White(uint32_t type) {
        Light light;
        light.type = type;
        light.diffuse = ColourValue{1, 1, 1, 0};
        return light;
    }
};

TEST_F(LightingTest, LightsMaterialAndAmbientMakeTheVertexColour) {
    Material material;
    material.diffuse = material.ambient = ColourValue{1, 1, 1, 1};
    device->SetMaterial(material);
    Light directional = White(LIGHT_DIRECTIONAL);
    directional.direction = Vector3{0, 0, 1}; // travelling away from the viewer, onto a face turned to it
    device->SetLight(0, directional);
    Light near = White(LIGHT_POINT);
    near.position = Vector3{2, 2, -10};
    near.range = 100;
    near.attenuation0 = 1;
    device->SetLight(1, near);
    Light beyondRange = near;
    beyondRange.range = 5;
    device->SetLight(2, beyondRange);

    const struct {
        const char* what;
        bool lighting;
        uint32_t ambient;
        int light; // -1: none enabled
        float nz;
        uint32_t expected;
    } cases[] = {
        {"lighting off: the vertex colour", false, 0, 0, -1, 0x808080},
        {"a white light straight on: the vertex colour", true, 0, 0, -1, 0x808080},
        {"no light: the ambient colour by the material's ambient", true, 0xFF404040, -1, -1, 0x404040},
        {"the light on the back of the face adds nothing", true, 0xFF404040, 0, 1, 0x404040},
        {"light and ambient add up", true, 0xFF404040, 0, -1, 0xC0C0C0},
        // Lit at the corners, which see the light at a slant: 0.5 x 10 / sqrt(108).
        {"a point light within range", true, 0, 1, -1, 0x7B7B7B},
        {"a point light out of range adds nothing", true, 0xFF200000, 2, -1, 0x200000},
    };
    for (const auto& c : cases) {
        device->SetRenderState(RS_LIGHTING, c.lighting ? 1 : 0);
        device->SetRenderState(RS_AMBIENT, c.ambient);
        for (uint32_t light = 0; light < 3; ++light)
            device->LightEnable(light, int(light) == c.light);
        const uint32_t colour = LitQuad(0xFF808080, c.nz);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((colour >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 2)
                << c.what << ": " << std::hex << colour;
    }

    // Without normals in the format only the ambient terms light it.
    device->SetRenderState(RS_LIGHTING, 1);
    device->SetRenderState(RS_AMBIENT, 0xFF404040);
    device->LightEnable(0, true);
    Ref<Surface> target = MakeTarget(4, 4);
    DrawColourTriangle({0, 0, 8, 0, 0, 8}, 0xFF808080);
    EXPECT_EQ(PixelAt(Read(target.Get()), 1, 1), (std::array<int, 4>{0x40, 0x40, 0x40, 0xFF}));
    EXPECT_EQ(device->SetLight(MAX_LIGHTS, directional), INVALIDCALL);
    EXPECT_EQ(device->LightEnable(MAX_LIGHTS, true), INVALIDCALL);
}

} // namespace
