// libFuzzer target: the 3D model text read as d3d_model_load and d3d_model_load_buffer read it, saved
// again, drawn (recorded without a device) and destroyed. Drawing replays every record, so inputs are kept
// small enough that the shapes they name stay within memory.
#include "Graphics/Graphics_3D_Model.h"
#include "Base/Console.h"

#include <string>

namespace {
DummyConsole silent;
constexpr size_t kLargestDrawnText = 2048;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    DebugConsole = ErrorConsole = StartupLog = &silent;
    const int32_t model = Model_Create();
    if (Model_LoadText(model, data, size)) {
        const std::string saved = Model_SaveText(model);
        const int32_t copy = Model_Create();
        Model_LoadText(copy, reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
        Model_Destroy(copy);
    }
    if (size <= kLargestDrawnText) Model_Draw(model, 0, 0, 0, -1);
    Model_Destroy(model);
    return 0;
}
