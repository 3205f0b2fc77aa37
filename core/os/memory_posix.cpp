#include "core/os/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarnwick::os {

void ReleaseFreedMemory()
{
#ifdef __GLIBC__
    // glibc keeps large freed blocks in the heap once it has seen one freed: a snapshot dropped after the
    // folder list was cleared would otherwise stay in the process
    ::malloc_trim(0);
#endif
}

} // namespace tarnwick::os
