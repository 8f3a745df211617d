// The fuzz target's pass over the writer's packages: it loads what the program loads and leaves
// nothing behind (the sanitizer build also checks that it frees what it made).
#include "Graphics/Graphics_Texture.h"
#include "Object/QQObjectBase.h"
#include "tools/packer/Samples.h"
#include "tools/packer/fuzz/PackageLoadPass.h"

#include <gtest/gtest.h>

namespace {

// With the graphics device, as the program loads, and without it, as the fuzz target does: the same
// answer, and nothing left behind.
const PackageLoadDevice kDevices[] = {PackageLoadDevice::Started, PackageLoadDevice::Left};

TEST(PackageLoadPass, LoadsTheSamplePackageOnEveryPassAndLeavesNothingBehind) {
    const std::vector<uint8_t> bytes = packer::SamplePackage();
    for (const PackageLoadDevice device : kDevices)
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(device == PackageLoadDevice::Started ? "with the device" : "without the device");
            EXPECT_TRUE(RunPackageLoadPass(bytes.data(), bytes.size(), device)) << pass;
            EXPECT_EQ(Texture_Count(), 0) << pass;
            EXPECT_EQ(PackageStart, nullptr) << pass;
            EXPECT_EQ(ObjectRegistry.liveCount, 0) << pass;
        }
}

TEST(PackageLoadPass, DamagedBytesFailTheLoadAndStillLeaveNothingBehind) {
    std::vector<uint8_t> bytes = packer::SamplePackage();
    bytes.resize(bytes.size() / 2);
    for (const PackageLoadDevice device : kDevices) {
        EXPECT_FALSE(RunPackageLoadPass(bytes.data(), bytes.size(), device));
        EXPECT_EQ(Texture_Count(), 0);
        EXPECT_EQ(PackageStart, nullptr);
    }
}

} // namespace
