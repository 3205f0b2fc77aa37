// Windows has no user to drop to here, nor a process to fork: the function runs as it is.

#include "core/tests/support/unprivileged.h"

namespace tarnwick::testing {
std::string RunUnprivileged(const std::string &, const std::function<std::string()> &function)
{
    return function();
}

std::string RunInChild(const std::function<std::string()> &function)
{
    return function();
}
} // namespace tarnwick::testing
