// Page addresses: "file:///mnt/mmc0/dizevuzo/charts/pb/index.pbp" and the
// local file names they stand for, resolved with libxml2's URI functions.
#pragma once

#include "core/runtime/types.h"

#include <string>

// name resolved against related (null or empty: name alone, which must then
// be absolute); empty when it cannot be resolved.
std::string HTParse(const char* name, const char* related);
// TRUE when url names its scheme.
BOOL HTURL_isAbsolute(const char* url);
// The local file name of a "file" URL, resolved against base (null: url
// alone); empty for any other scheme, a remote host, or no path.
std::string HTWWWToLocal(const char* url, const char* base);
// A local file name as a URL of the given scheme: access "://" path.
std::string HTLocalToWWW(const char* local, const char* access);
