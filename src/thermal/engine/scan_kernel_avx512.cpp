// The scan's loops for processors with AVX-512; this file alone is compiled
// for that instruction set (src/thermal/CMakeLists.txt), and only run where
// vectorUnitAvailable(VectorUnit::Avx512) says so.
#include "thermal/engine/lanes_avx512.h"
#include "thermal/engine/scan_kernel_body.h"

extern const ScanKernel kAvx512ScanKernel = makeScanKernel<Avx512Lanes>();
