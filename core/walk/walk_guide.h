#pragma once

// What the walk asks of whoever knows what changed since the previous pass (the change journal's pass). The walk
// knows nothing of how that is known; the guide knows nothing of how the walk reads.

#include "core/os/file_status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// The one vocabulary of what a walk does with a directory, each step with who decides it.
enum class Step : std::uint8_t {
    Read, // the walk (and the guide, for what it cannot vouch for): listed, every entry examined
    ReadNamed, // the guide: listed, only the entries it names examined; the rest keep their recorded times
    Reexamine, // the guide: the previous record taken over, with the entries it names examined where they are
               // (the walk adds the record's marked files, whose times change with no report)
    TakeOver, // the guide: nothing changed since the previous pass; its record is taken over as it is
    CarryOver, // the walk: below a directory that could not be read; what the previous pass recorded is kept
};

struct Guidance {
    Step step = Step::Read;
    const std::vector<std::string> *names = nullptr; // ReadNamed and Reexamine: the entries reports named
};

class WalkGuide
{
public:
    virtual ~WalkGuide() = default;

    // A walk starts a tree at a listed folder; gives the tree's number for the calls below.
    virtual std::uint32_t startTree(const std::string &path) = 0;
    // Whether the guide vouches for what did not change in the tree; else the walk reads all of it.
    virtual bool guides(std::uint32_t tree) const = 0;
    // Whether the directory arrived since the previous pass, with everything below it: nothing of it is vouched for.
    virtual bool arrived(const std::string &path) const = 0;
    // The step for a directory of a guided tree that the previous pass read at the same place and nothing above it
    // arrived, from what reports said of it. The walk examines the record's marked files whatever the step.
    virtual Guidance guide(const std::string &path) const = 0;
    // Called on the reading threads just before a directory that is read whole is read.
    virtual void beforeRead(std::uint32_t tree, const std::string &path, bool top) = 0;
    // A file with other names was met that the previous record did not know to have them: one of its names is new,
    // and a write under it may change a directory whose record does not mark the file.
    virtual void metNewName() = 0;
    // The files open for writing: written with no report until closed, so every name of them is marked
    // (os::kOpenForWriting) and examined at every pass while they are open.
    virtual const os::FileIdentities &openForWriting() const = 0;
    // Every change since the previous pass was reported, in every tree: the marked files whose changes are
    // reported elsewhere (os::kCovered) need no examination unless a report named them.
    virtual bool reportsComplete() const = 0;
};

} // namespace tarnwick
