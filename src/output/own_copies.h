// Working copies this program makes beside a file it writes: the records go to the copy, which
// then takes the file's place, so that a stop part-way leaves the file as it was. Each copy has
// a marker file beside it (<copy>.made-by-tqr2d, naming the copy and the file), written before
// the copy and removed after it: a clean-up removes only copies that carry their marker, never a
// file a run reads, and says what it removed. A file of the user's that merely has such a name
// is left alone (the new copy takes the next free name).
#pragma once

#include <string>
#include <vector>

namespace tqr {

// Whether anything of that name exists: a file, a folder or a link (one to nothing too).
bool name_taken(const std::string& name);
// Name of a new working copy of `file`: `file` + `tag`, else `file` + `tag` + "-2", "-3", ...
// (the first name free, its marker's name free too). Its marker is written; a marker that
// cannot be written stops the run naming it.
std::string own_copy_start(const std::string& file, const std::string& tag);
// The copy has taken the file's place or was removed: its marker goes.
void own_copy_done(const std::string& copy);
// Removes the copies of `file` named `file` + `tag` or `file` + `tag` + "-<digits>" that carry
// their marker and are none of `inputs`, with the markers of copies already gone; a console
// line names each file removed. Returns the names of such files that were left in place.
std::vector<std::string> own_copies_clean(const std::string& file, const std::string& tag,
                                          const std::vector<std::string>& inputs);
// The marker's name and text for `copy` of `file` (tests make stale copies with them).
std::string own_copy_marker(const std::string& copy);
std::string own_copy_marker_text(const std::string& copy, const std::string& file);

}  // namespace tqr
