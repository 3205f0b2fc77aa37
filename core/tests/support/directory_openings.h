#pragma once

// Linux only: a second inotify instance, apart from the journal's, that sees which directories a pass opened.

#include <map>
#include <set>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace tarnwick::testing {

// Which watched directories were opened: the kernel reports every opening to a watch of its own.
class DirectoryOpenings
{
public:
    DirectoryOpenings()
        : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
    }
    ~DirectoryOpenings() { ::close(m_inotify); }
    DirectoryOpenings(const DirectoryOpenings &) = delete;
    DirectoryOpenings &operator=(const DirectoryOpenings &) = delete;

    // Watches the directory, whose openings are then told by name.
    void watch(const std::string &path, const std::string &name)
    {
        m_names[::inotify_add_watch(m_inotify, path.c_str(), IN_OPEN | IN_ONLYDIR)] = name;
    }
    // The names of the watched directories opened since the last call.
    std::set<std::string> opened()
    {
        std::set<std::string> result;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len == 0)
                    result.insert(m_names[event->wd]);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return result;
    }

private:
    int m_inotify;
    std::map<int, std::string> m_names;
};

} // namespace tarnwick::testing
