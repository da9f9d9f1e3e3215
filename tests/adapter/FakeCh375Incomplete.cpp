// A CH375 driver library under the chip driver's own name that opens and
// closes a device and has nothing else: Dravix must refuse it and name what
// it lacks, rather than reach the simulated adapter instead.
#include "Ch375.h"

extern "C" {

CH375_API intptr_t CH375_CALL CH375OpenDevice(uint32_t index) { return static_cast<intptr_t>(index); }
CH375_API void CH375_CALL CH375CloseDevice(uint32_t) {}

} // extern "C"
