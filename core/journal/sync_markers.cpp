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

void SyncMarkers::plant(os::JournalSource &source, const TreeRoots &roots, const WatchTable &watches,
                        const std::vector<std::string> &listed)
{
    for (const std::string &top : listed) {
        if (!roots.isTop(top) || !watches.watched(top))
            continue; // it walks, and is watched anew
        os::Marker marker = source.plantMarker(top);
        // A top that takes no file (read-only, access denied) is guided unsynchronised: a change made just
        // before the pass is then reported a pass late, as no marker could tell. Walking it instead at every
        // pass would cost it its journal, and such trees are often large and seldom change (programs,
        // read-only media).
        if (marker.status == os::Marker::Status::Planted)
            expect(top, std::move(marker.name));
    }
}

} // namespace tarnwick
