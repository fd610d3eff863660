// The scan's loops for processors with AVX2 and FMA; this file alone is
// compiled for that instruction set (src/thermal/CMakeLists.txt), and only run
// where vectorUnitAvailable(VectorUnit::Avx2) says so.
#include "thermal/engine/lanes_avx2.h"
#include "thermal/engine/scan_kernel_body.h"

extern const ScanKernel kAvx2ScanKernel = makeScanKernel<Avx2Lanes>();
