# Writes the source revision into OUTPUT unless it already holds it.
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
	OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	set(hash "")
endif()
set(content "// Generated at build time: the source revision of this build.\n#include \"core/version.h\"\n\nconst char *const VERSION_HASH = \"${hash}\";\n")
if(EXISTS "${OUTPUT}")
	file(READ "${OUTPUT}" old)
	if(old STREQUAL content)
		return()
	endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
