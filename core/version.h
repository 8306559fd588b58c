#pragma once

// Version of this engine build. The numbers, status and build name are fixed here; the source
// revision is written at build time (VERSION_HASH, empty when the tree is not a git checkout).

#define VERSION_SHORT_NAME "nemra"
#define VERSION_NAME "Nemra Engine"
#define VERSION_MAJOR 4
#define VERSION_MINOR 5
#define VERSION_PATCH 1
#define VERSION_STATUS "stable"
#define VERSION_BUILD "custom_build"
#define VERSION_HEX ((VERSION_MAJOR << 16) | (VERSION_MINOR << 8) | VERSION_PATCH)

#define _VERSION_STRINGIFY(x) #x
#define _VERSION_STR(x) _VERSION_STRINGIFY(x)
// "4.5.1.stable.custom_build"
#define VERSION_NUMBER_STATUS_BUILD \
	_VERSION_STR(VERSION_MAJOR) "." _VERSION_STR(VERSION_MINOR) "." _VERSION_STR(VERSION_PATCH) "." VERSION_STATUS "." VERSION_BUILD

extern const char *const VERSION_HASH;
