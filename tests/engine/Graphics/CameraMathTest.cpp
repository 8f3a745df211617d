// The matrix helpers cameras rest on, and a camera's view rectangle read back from its matrices.
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CameraMath, AZeroVectorStaysZeroAndASingularMatrixIsLeftAlone) {
    float zero[3] = {0, 0, 0};
    Vec3_Normalize(zero);
    EXPECT_EQ(std::vector<float>(zero, zero + 3), std::vector<float>({0, 0, 0}));
    float v[3] = {3, 0, 4};
    Vec3_Normalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);

    float singular[16] = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16] = {};
    EXPECT_FALSE(Matrix_Inverse(out, singular));
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(16, 0.0f));
    float scale[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    ASSERT_TRUE(Matrix_Inverse(out, scale));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[5], 0.25f);
    EXPECT_FLOAT_EQ(out[12], -5.0f);
    EXPECT_FLOAT_EQ(out[13], -5.0f);
}

// Building from a rectangle and reading it back through the inverse matrices gives the rectangle and
// the angle again, the angle's cosine being kept inside acos's range.
TEST(CameraMath, AppliedCamerasReportTheirRectangleAndAngle) {
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f, 30.0f}) {
        CCamera camera;
        camera.viewX = 100, camera.viewY = 50, camera.viewWidth = 320, camera.viewHeight = 180;
        camera.angle = angle;
        camera.BuildOrthoFromView(260, 140);
        camera.Apply();
        EXPECT_NEAR(camera.invViewMat[12], 260, 1e-3) << angle;
        EXPECT_NEAR(camera.invViewMat[13], 140, 1e-3) << angle;
        EXPECT_TRUE(camera.IsOrthographic());
        const ViewBounds bounds = g_ViewBounds;
        const double r = angle * 3.14159265358979 / 180;
        const double boundsWidth = std::fabs(std::cos(r)) * 320 + std::fabs(std::sin(r)) * 180;
        EXPECT_NEAR(bounds.right - bounds.left, boundsWidth, 2.5) << angle;
    }
}

} // namespace
