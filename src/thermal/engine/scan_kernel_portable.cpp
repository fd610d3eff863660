// The scan's loops in plain double arithmetic, one lane: for any processor,
// and the one choice where no wider vector unit is available.
#include "thermal/engine/lanes_portable.h"
#include "thermal/engine/scan_kernel_body.h"

extern const ScanKernel kPortableScanKernel = makeScanKernel<PortableLanes>();
