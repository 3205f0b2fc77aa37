/*
 * Keeps history rows as batches, each remembering the row index where it starts, so a cell's text
 * is found by a binary search over batch starts instead of being stored per row. append clips a
 * batch to the room left under the limit. ElidePath shortens a path for a column. It first cuts
 * inside the folders, keeping the file name whole, then cuts anywhere in the path, and finally
 * falls back to the bare ellipsis. cutMiddle binary-searches how many characters to keep,
 * measuring each try with the caller's textWidth.
 */
#include "history_rows.h"

#include <algorithm>
#include <optional>

namespace tarnwick::app {

std::size_t HistoryRows::append(HistoryBatch batch)
{
    // Example: limit 10, size 8, a batch of 5 changes keeps its first 2 and append returns 2.
    if (batch.changes.size() > room())
        batch.changes.resize(room());
    const std::size_t count = batch.changes.size();
    // Empty batches are never stored, so every stored batch holds at least one row.
    if (count == 0)
        return 0;
    m_batches.push_back({m_size, std::move(batch)});
    m_size += count;
    return count;
}

void HistoryRows::clear()
{
    m_batches.clear();
    m_size = 0;
}

const HistoryRows::Batch &HistoryRows::batchOf(std::size_t row) const
{
    // upper_bound finds the first batch starting after row, and the one before it holds the row.
    // Example: starts 0, 3, 7 and row 5 give the batch at 3, change 2. row < size() means the
    // first batch (start 0) exists.
    const auto after = std::upper_bound(m_batches.begin(), m_batches.end(), row,
                                        [](std::size_t r, const Batch &batch) { return r < batch.first; });
    return *(after - 1);
}

std::string_view HistoryRows::text(std::size_t row, int column) const
{
    const Batch &batch = batchOf(row);
    const Change &change = batch.rows.changes[row - batch.first];
    switch (column) {
    case TimeColumn:
        return batch.rows.time;
    case ActionColumn:
        return ActionText(change.kind);
    case FileColumn:
        return change.path;
    default:
        return {};
    }
}

namespace {

// Where each character of a UTF-8 text begins, and its end.
std::vector<std::size_t> characterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a character; every other byte starts one. Example: "a"
    // followed by a two-byte character gives starts 0, 1, 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The widest text of the form: the first characters of middle, the ellipsis, its last characters, then end, that
// fits; kept characters are shared as evenly as they can be between the start and the end of middle.
std::optional<std::string> cutMiddle(std::string_view middle, std::string_view end, int width,
                                     const std::function<int(std::string_view)> &textWidth)
{
    const std::vector<std::size_t> starts = characterStarts(middle);
    const std::size_t characters = starts.size() - 1;
    const auto text = [&](std::size_t kept) {
        // An odd count gives the start one more than the end: kept 5 keeps 3 at the head and 2 at
        // the tail.
        const std::size_t head = (kept + 1) / 2;
        const std::size_t tail = kept / 2;
        std::string cut(middle.substr(0, starts[head]));
        cut += kEllipsis;
        // With tail 0, starts[characters] is the text's size, so nothing of the end of middle is
        // kept.
        cut += middle.substr(starts[characters - tail]);
        cut += end;
        return cut;
    };
    // If even keeping no characters is too wide, there is no answer, and the caller tries the next
    // form.
    if (textWidth(text(0)) > width)
        return std::nullopt;
    // widths grow with the characters kept: the most that fit
    std::size_t fits = 0;
    std::size_t tooMany = characters;
    // fits is always a count known to fit. tooMany starts at all characters, so the whole middle
    // is never offered.
    while (tooMany - fits > 1) {
        const std::size_t kept = fits + (tooMany - fits) / 2;
        if (textWidth(text(kept)) <= width)
            fits = kept;
        else
            tooMany = kept;
    }
    return text(fits);
}

} // namespace

std::string ElidePath(std::string_view path, int width, const std::function<int(std::string_view)> &textWidth,
                      char separator)
{
    if (textWidth(path) <= width)
        return std::string(path);
    // Searching from size - 2 skips a trailing separator, so for a folder path ending in one, its
    // last folder counts as the name.
    std::size_t nameStart = path.find_last_of(separator, path.empty() ? 0 : path.size() - 2);
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    if (nameStart > 0)
        if (std::optional<std::string> cut =
                cutMiddle(path.substr(0, nameStart), path.substr(nameStart), width, textWidth))
            return *cut;
    if (std::optional<std::string> cut = cutMiddle(path, {}, width, textWidth))
        return *cut;
    // If nothing fits, the bare ellipsis is returned even if it is wider than width.
    return std::string(kEllipsis);
}

} // namespace tarnwick::app
