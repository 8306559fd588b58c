# Compiler flags, ccache and sanitizers shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# The default build is optimised and keeps every engine check and assertion on.
if(NOT CMAKE_BUILD_TYPE)
	set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_C_FLAGS_RELEASE "-O2")
set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g")
set(CMAKE_C_FLAGS_DEBUG "-O0 -g")

# ccache with paths taken relative to the source root, so that a clone in another folder
# (as CI makes) hits the cache that a developer's build filled.
find_program(NEMRA_CCACHE ccache)
if(NEMRA_CCACHE)
	set(_launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1"
		"CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime" "${NEMRA_CCACHE}")
	set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
	set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# ccache's base directory turns absolute source and include paths into paths relative to the
# build tree ("../../core/..."): map both spellings of the source root.
file(RELATIVE_PATH _source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" _source_from_build "${_source_from_build}")

add_library(nemra_flags INTERFACE)
target_include_directories(nemra_flags INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_options(nemra_flags INTERFACE
	-Wall -Wextra
	$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
	# Exact floating point: the math types pin their float results.
	-ffp-contract=off -fno-fast-math
	# Reports name files relative to the source root ("./core/templates/cowdata.h").
	"-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=./"
	"-ffile-prefix-map=${_source_from_build}/=./"
	# ccache leaves prefix maps out of its hash; this define keys objects to the mapping above.
	-DNEMRA_FILE_PREFIX_MAP=2
)
target_link_libraries(nemra_flags INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
find_package(Threads REQUIRED)

if(NEMRA_SANITIZE)
	target_compile_options(nemra_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
	target_link_options(nemra_flags INTERFACE -fsanitize=address,undefined)
endif()

if(NEMRA_FUZZ)
	if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
		message(FATAL_ERROR "Fuzz targets need clang: use the 'fuzz' preset.")
	endif()
	target_compile_options(nemra_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
	target_link_options(nemra_flags INTERFACE -fsanitize=address,undefined)
endif()

if(NEMRA_UNITY)
	set(CMAKE_UNITY_BUILD ON)
	set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()
