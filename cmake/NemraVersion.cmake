# The source revision baked into the version text. Regenerated at every build, rewritten only
# when the revision changes, so an unchanged tree rebuilds nothing.
set(NEMRA_VERSION_HASH_FILE "${CMAKE_BINARY_DIR}/generated/core/version_hash.gen.cpp")
add_custom_target(nemra_version_hash
	COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${NEMRA_VERSION_HASH_FILE}
		-P "${CMAKE_SOURCE_DIR}/cmake/write_version_hash.cmake"
	BYPRODUCTS "${NEMRA_VERSION_HASH_FILE}"
	COMMENT "" VERBATIM)
add_library(nemra_version STATIC "${NEMRA_VERSION_HASH_FILE}")
target_link_libraries(nemra_version PUBLIC nemra_flags)
add_dependencies(nemra_version nemra_version_hash)
set_property(GLOBAL APPEND PROPERTY NEMRA_AREA_TARGETS nemra_version)
