#include "core/journal/sync_markers.h"

#include <utility>

namespace tarnwick {

void SyncMarkers::expect(const std::string &top, std::string name)
{
    m_awaited.push_back({top, std::move(name), false});
    ++m_waiting;
}

void SyncMarkers::reported(const std::string &top, const std::string &name)
{
    for (Awaited &awaited : m_awaited) {
        if (!awaited.reported && awaited.name == name && awaited.top == top) {
            awaited.reported = true;
            --m_waiting;
        }
    }
}

std::vector<std::string> SyncMarkers::takeMissing()
{
    std::vector<std::string> missing;
    for (Awaited &awaited : m_awaited)
        if (!awaited.reported)
            missing.push_back(std::move(awaited.top));
    m_awaited.clear();
    m_waiting = 0;
    return missing;
}

} // namespace tarnwick
