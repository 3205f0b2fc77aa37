/*
 * Records, for each listed top, whether its watches can be trusted, the identity of the top and
 * how many directories it had. startTree notes the break count when a pass begins, breakHolding
 * and breakAll raise the counts while the pass runs, and commit trusts a tree only if neither
 * count moved. commit then replaces every root with the trees of that pass.
 */
#include "core/journal/tree_roots.h"

namespace tarnwick {

void TreeRoots::breakHolding(const std::string &path)
{
    for (auto &[top, root] : m_roots) {
        if (path.starts_with(top)) {
            root.trusted = false;
            ++root.breaks;
        }
    }
}

void TreeRoots::breakAll()
{
    ++m_overflows;
    for (auto &[top, root] : m_roots) {
        root.trusted = false;
        ++root.breaks;
    }
}

bool TreeRoots::allTrusted(os::JournalSource &source) const
{
    for (const auto &[top, root] : m_roots)
        if (!root.trusted || !root.identity || source.identify(top) != root.identity)
            return false;
    return true;
}

bool TreeRoots::startTree(PassTree &tree, bool mayGuide, os::JournalSource &source)
{
    Root &root = m_roots[tree.path];
    tree.breaksAtStart = root.breaks;
    const bool same = root.identity && source.identify(tree.path) == root.identity;
    tree.guided = mayGuide && root.trusted && same;
    // Returns true only when a recorded identity no longer matches; because the identity is then
    // reset, a later start returns false until commit records an identity again.
    if (!root.identity || same)
        return false;
    // the folder watched was renamed or deleted
    root.identity.reset();
    return true;
}

std::uint32_t TreeRoots::lastDirectories(const std::string &path) const
{
    const auto found = m_roots.find(path);
    return found == m_roots.end() ? 0 : found->second.directories;
}

bool TreeRoots::lastWatched(const std::string &path) const
{
    const auto found = m_roots.find(path);
    return found != m_roots.end() && found->second.watched;
}

void TreeRoots::commit(const std::vector<PassTree> &trees, std::uint64_t overflowsAtStart)
{
    std::unordered_map<std::string, Root> roots;
    for (const PassTree &tree : trees) {
        Root root = m_roots[tree.path];
        root.trusted =
            tree.watching && !tree.failed && root.breaks == tree.breaksAtStart && m_overflows == overflowsAtStart;
        root.watched = tree.watching;
        root.directories = tree.directories;
        // A guided tree that got no new identity at this pass keeps the one recorded before, while
        // an unguided tree without one loses it.
        if (tree.identity)
            root.identity = tree.identity;
        else if (!tree.guided)
            root.identity.reset();
        roots[tree.path] = std::move(root);
    }
    m_roots = std::move(roots);
}

} // namespace tarnwick
