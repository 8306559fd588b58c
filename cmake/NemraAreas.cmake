# One static library per engine area. Sources are found by globbing the area's folder, so a
# new class only needs its files; CMake notices new files at the next build.

# Every module folder.
file(GLOB _module_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/modules/*")
set(NEMRA_MODULE_DIRS "")
foreach(_dir ${_module_dirs})
	if(IS_DIRECTORY "${_dir}")
		list(APPEND NEMRA_MODULE_DIRS "${_dir}")
	endif()
endforeach()

set_property(GLOBAL PROPERTY NEMRA_AREA_TARGETS "")

# nemra_add_area(<name> <folder> [EXCLUDE <regex>...])
# Areas may call each other in both directions (core's logger uses modules/regex), so the
# engine links them as one group; see nemra_finish_areas().
function(nemra_add_area name folder)
	cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
	file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
		"${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
	foreach(_ex ${ARG_EXCLUDE})
		list(FILTER _sources EXCLUDE REGEX "${_ex}")
	endforeach()
	if(NOT _sources)
		return()
	endif()
	add_library(nemra_${name} STATIC ${_sources})
	target_link_libraries(nemra_${name} PUBLIC nemra_flags)
	set_property(GLOBAL APPEND PROPERTY NEMRA_AREA_TARGETS nemra_${name})
endfunction()

# nemra_engine: every area, linked as one group so that their order does not matter.
function(nemra_finish_areas)
	get_property(_areas GLOBAL PROPERTY NEMRA_AREA_TARGETS)
	add_library(nemra_engine INTERFACE)
	target_link_libraries(nemra_engine INTERFACE nemra_flags)
	if(_areas)
		list(JOIN _areas "," _joined)
		target_link_libraries(nemra_engine INTERFACE "$<LINK_GROUP:RESCAN,${_joined}>")
	endif()
endfunction()
