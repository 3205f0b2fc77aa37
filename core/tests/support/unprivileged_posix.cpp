/*
 * Runs a function in a forked child and brings back the text it returns through a pipe.
 * RunUnprivileged wraps RunInChild: as root it first hands the work folder over in the parent,
 * then drops groups, group and user inside the child before calling the function.
 */
#include "core/tests/support/unprivileged.h"

#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::testing {

std::string RunUnprivileged(const std::string &workFolder, const std::function<std::string()> &function)
{
    constexpr uid_t nobody = 65534;
    // The chown runs in the parent, before the fork, and only as root; a run as any other user
    // keeps its own user and skips both this and the drop below.
    if (::geteuid() == 0 && ::chown(workFolder.c_str(), nobody, nobody) != 0)
        return std::string("cannot hand the work folder to nobody: ") + std::strerror(errno);
    return RunInChild([&]() -> std::string {
        ::setenv("TEMP", workFolder.c_str(), 1);
        // setgroups and setgid need root, so they come before setuid gives it up. TEMP is set
        // first so that temporary folders land in the work folder.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            return "cannot drop to nobody";
        return function();
    });
}

std::string RunInChild(const std::function<std::string()> &function)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "cannot make a pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "cannot fork";
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string message = function();
        // The child always exits with status 0, so a failure of the function shows only in its
        // text.
        const ssize_t ignored = ::write(pipeFds[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    // End of file comes only once every write end is closed, which is why the parent closes its
    // own copy before reading.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a nonzero exit is reported with the raw status and whatever the child had
    // written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child did not finish: status " + std::to_string(status) + " " + message;
    return message;
}

} // namespace tarnwick::testing
