#include "core/os/memory.h"

namespace tarnwick::os {

void ReleaseFreedMemory()
{
    // the Windows heap gives large blocks back to the system as they are freed
}

} // namespace tarnwick::os
