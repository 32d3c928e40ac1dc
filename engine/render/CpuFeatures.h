#pragma once
// What this processor runs beyond the instruction set the engine is built for. The renderer's row
// kernels choose their table by it; other code with a wide loop of its own asks here too, so that the
// processor is asked one way, once.

namespace engine {

/// Whether the processor runs AVX2 (256-bit integer vectors). False where the build has no AVX2 code
/// (other processors, the browser build). Asked on the first call only.
bool cpuHasAvx2();

}  // namespace engine
