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
# CMake's own Release flags would add -DNDEBUG; presets choose the level through this variable.
set(NEMRA_RELEASE_FLAGS "-O2" CACHE STRING "Optimisation and debug-information flags of the Release build")
set(CMAKE_CXX_FLAGS_RELEASE "${NEMRA_RELEASE_FLAGS}")
set(CMAKE_C_FLAGS_RELEASE "${NEMRA_RELEASE_FLAGS}")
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

# Sanitizers: "address" (AddressSanitizer with UndefinedBehaviorSanitizer) or "thread". Code
# tests NEMRA_SANITIZE_ADDRESS / NEMRA_SANITIZE_THREAD, which g++ and clang both get.
if(NEMRA_SANITIZE STREQUAL "address")
	target_compile_definitions(nemra_flags INTERFACE NEMRA_SANITIZE_ADDRESS=1)
	target_compile_options(nemra_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
	target_link_options(nemra_flags INTERFACE -fsanitize=address,undefined)
elseif(NEMRA_SANITIZE STREQUAL "thread")
	target_compile_definitions(nemra_flags INTERFACE NEMRA_SANITIZE_THREAD=1)
	target_compile_options(nemra_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
	target_link_options(nemra_flags INTERFACE -fsanitize=thread)
elseif(NEMRA_SANITIZE)
	message(FATAL_ERROR "NEMRA_SANITIZE is \"address\", \"thread\" or empty, not \"${NEMRA_SANITIZE}\".")
endif()

# Fuzz targets: the engine carries libFuzzer's coverage instrumentation (which the sanitizer
# run-times answer when no fuzzer is linked, so the same libraries serve the tests too); only
# the fuzz executables link libFuzzer itself.
if(NEMRA_FUZZ)
	if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
		message(FATAL_ERROR "Fuzz targets need clang: use the 'sanitize' preset.")
	endif()
	target_compile_options(nemra_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Unity (jumbo) builds: nemra_batch_sources() compiles a target's sources in batches of
# NEMRA_UNITY_BATCH files (0: all in one), which saves parsing the same headers again and again.
# File-local names must therefore be unique within each library and within the tests
# (docs/ARCHITECTURE.md, "Build budget"). The batch files include the sources by their path from
# the source root, not an absolute one, so that ccache serves a clone in another folder too
# (CMake's own unity files name absolute paths).
#
# nemra_batch_sources(<out-var> <batch-name> <source>...): the sources to compile in place of
# the given ones: the batch files, and the sources that are not C++ as they are.
function(nemra_batch_sources out name)
	if(NOT NEMRA_UNITY)
		set(${out} ${ARGN} PARENT_SCOPE)
		return()
	endif()
	set(_result "")
	set(_content "")
	set(_count 0)
	set(_index 0)
	foreach(_source ${ARGN})
		if(NOT _source MATCHES "\\.cpp$")
			list(APPEND _result "${_source}")
			continue()
		endif()
		file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_source}")
		string(APPEND _content "#include \"${_relative}\"\n")
		math(EXPR _count "${_count} + 1")
		if(NEMRA_UNITY_BATCH GREATER 0 AND _count EQUAL NEMRA_UNITY_BATCH)
			_nemra_write_batch(_result "${name}" ${_index} "${_content}")
			math(EXPR _index "${_index} + 1")
			set(_content "")
			set(_count 0)
		endif()
	endforeach()
	if(_count GREATER 0)
		_nemra_write_batch(_result "${name}" ${_index} "${_content}")
	endif()
	set(${out} ${_result} PARENT_SCOPE)
endfunction()

# Writes one batch file (only when its text changes, so that nothing recompiles needlessly) and
# appends it to the list.
function(_nemra_write_batch list name index content)
	set(_file "${CMAKE_BINARY_DIR}/unity/${name}_${index}.cpp")
	file(CONFIGURE OUTPUT "${_file}" CONTENT "// Generated by the build: one unity batch of ${name}.\n${content}" @ONLY)
	set(_sources ${${list}})
	list(APPEND _sources "${_file}")
	set(${list} ${_sources} PARENT_SCOPE)
endfunction()
