# One static library per engine area, lowest first. Sources are found by globbing the area's
# folder, so a new class only needs its files; CMake notices new files at the next build.
#
# Each area links the areas declared before it, so the libraries form a chain that the linker
# resolves in one pass: an area may call down, never up (a call up goes through a hook the
# upper area installs). docs/ARCHITECTURE.md gives the order and the few recorded exceptions;
# scripts/check-layers enforces the includes.

# Every module folder.
file(GLOB _module_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/modules/*")
set(NEMRA_MODULE_DIRS "")
foreach(_dir ${_module_dirs})
	if(IS_DIRECTORY "${_dir}")
		list(APPEND NEMRA_MODULE_DIRS "${_dir}")
	endif()
endforeach()

set_property(GLOBAL PROPERTY NEMRA_AREA_TARGETS "")

# nemra_add_area(<name> <folder> [FLAT] [FILES <file>...] [EXCLUDE <regex>...])
# Makes the library nemra_<name> from the folder's sources (FLAT: not its subfolders; FILES:
# only these files of the folder; EXCLUDE: leaves out paths, relative to the source root, that
# match), linked to every area added before it.
function(nemra_add_area name folder)
	cmake_parse_arguments(ARG "FLAT" "" "FILES;EXCLUDE" ${ARGN})
	if(ARG_FILES)
		list(TRANSFORM ARG_FILES PREPEND "${folder}/" OUTPUT_VARIABLE _sources)
	else()
		if(ARG_FLAT)
			set(_glob GLOB)
		else()
			set(_glob GLOB_RECURSE)
		endif()
		file(${_glob} _sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
			"${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
	endif()
	foreach(_ex ${ARG_EXCLUDE})
		list(FILTER _sources EXCLUDE REGEX "${_ex}")
	endforeach()
	if(NOT _sources)
		return()
	endif()
	list(TRANSFORM _sources PREPEND "${CMAKE_SOURCE_DIR}/")
	nemra_batch_sources(_sources nemra_${name} ${_sources})
	get_property(_below GLOBAL PROPERTY NEMRA_AREA_TARGETS)
	add_library(nemra_${name} STATIC ${_sources})
	target_link_libraries(nemra_${name} PUBLIC nemra_flags ${_below})
	set_property(GLOBAL APPEND PROPERTY NEMRA_AREA_TARGETS nemra_${name})
endfunction()

# nemra_engine: every area, highest first so that the link line needs no repetition.
function(nemra_finish_areas)
	get_property(_areas GLOBAL PROPERTY NEMRA_AREA_TARGETS)
	list(REVERSE _areas)
	add_library(nemra_engine INTERFACE)
	target_link_libraries(nemra_engine INTERFACE nemra_flags ${_areas})
endfunction()

# nemra_area_of(<out> <path relative to the source root>): the library a test of that path
# needs ("tests/core/..." -> nemra_core, "tests/modules/regex/..." -> nemra_module_regex).
function(nemra_area_of out path)
	string(REGEX REPLACE "^tests/" "" path "${path}")
	if(path MATCHES "^modules/([^/]+)/")
		set(${out} nemra_module_${CMAKE_MATCH_1} PARENT_SCOPE)
	elseif(path MATCHES "^([^/]+)/")
		set(${out} nemra_${CMAKE_MATCH_1} PARENT_SCOPE)
	else()
		set(${out} nemra_core PARENT_SCOPE)
	endif()
endfunction()
