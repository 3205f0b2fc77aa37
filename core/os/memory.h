#pragma once

namespace tarnwick::os {

// Gives memory that was freed back to the system, where the allocator would keep it for the process.
void ReleaseFreedMemory();

} // namespace tarnwick::os
