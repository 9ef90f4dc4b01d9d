// File operations that never lose a file and never follow a symbolic link
// out of the folder they act on: links are copied, moved and removed as
// links.
#pragma once
#include <string>

// Removes path; a folder with everything in it (links inside are removed,
// never what they point to). True when nothing is left.
bool RemoveTreeNoFollow(const std::string& path);
// Copies source (a file, a link or a folder tree) to target. An existing
// target file or link is replaced, never written through; an existing
// folder receives the tree. True when everything was copied.
bool CopyTreeNoFollow(const std::string& source, const std::string& target);
// Moves source to target: a rename, or across file systems a copy, a check
// that the copy is complete, and only then the removal of the source.
bool MoveNoFollow(const std::string& source, const std::string& target);
