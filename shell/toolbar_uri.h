// File URIs of quick-launch items for the clipboard and drags: "file://"
// and the absolute path with every byte outside the unreserved set and '/'
// percent-encoded (blanks, '%', quotes, non-ASCII, CR, LF...).
#pragma once
#include <string>

std::string MakeFileUri(const char* path);
