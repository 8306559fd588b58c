# Third-party libraries, all from Debian's packages (see scripts/install-deps).
# Each is an imported target that the area using it links.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# mbedTLS (libmbedtls-dev): TLS, certificates and the crypto primitives of core/crypto.
# Debian ships no pkg-config file for it, so the libraries are looked up directly.
find_path(NEMRA_MBEDTLS_INCLUDE_DIR mbedtls/version.h REQUIRED)
find_library(NEMRA_MBEDTLS_LIBRARY mbedtls REQUIRED)
find_library(NEMRA_MBEDX509_LIBRARY mbedx509 REQUIRED)
find_library(NEMRA_MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
add_library(Nemra::mbedtls INTERFACE IMPORTED)
set_target_properties(Nemra::mbedtls PROPERTIES
	INTERFACE_INCLUDE_DIRECTORIES "${NEMRA_MBEDTLS_INCLUDE_DIR}"
	INTERFACE_LINK_LIBRARIES "${NEMRA_MBEDTLS_LIBRARY};${NEMRA_MBEDX509_LIBRARY};${NEMRA_MBEDCRYPTO_LIBRARY}")

# PCRE2 with 32-bit code units (libpcre2-dev): the regular expressions of modules/regex, where
# one code unit is one code point of a String.
pkg_check_modules(NEMRA_PCRE2_32 REQUIRED IMPORTED_TARGET libpcre2-32)
add_library(Nemra::pcre2 INTERFACE IMPORTED)
set_target_properties(Nemra::pcre2 PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::NEMRA_PCRE2_32)

# stb_image_resize (libstb-dev): the peer bench_image measures Image resizing against. Header
# only here: the benchmark compiles its implementation itself, with the engine's flags.
if(NEMRA_BENCH)
	find_path(NEMRA_STB_INCLUDE_DIR stb/stb_image_resize.h REQUIRED)
	add_library(Nemra::stb INTERFACE IMPORTED)
	set_target_properties(Nemra::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NEMRA_STB_INCLUDE_DIR}")
endif()

# The JSON libraries the Variant text benchmark compares against (rapidjson-dev,
# nlohmann-json3-dev): header-only, looked up only when the benchmarks are built.
if(NEMRA_BENCH)
	find_package(RapidJSON REQUIRED)
	add_library(Nemra::rapidjson INTERFACE IMPORTED)
	set_target_properties(Nemra::rapidjson PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
	find_package(nlohmann_json REQUIRED)
endif()

# The JSON and XML parsers bench_json_xml compares against (libsimdjson-dev, libpugixml-dev,
# libtinyxml2-dev), looked up only when the benchmarks are built.
if(NEMRA_BENCH)
	find_package(simdjson REQUIRED)
	find_package(pugixml REQUIRED)
	find_package(tinyxml2 REQUIRED)
endif()

# oneTBB (libtbb-dev): the task scheduler bench_worker_thread_pool compares the worker pool
# against, looked up only when the benchmarks are built.
if(NEMRA_BENCH)
	find_package(TBB REQUIRED)
endif()

# zlib (zlib1g-dev), Zstandard (libzstd-dev) and the Brotli decoder (libbrotli-dev): the
# Deflate, gzip, Zstandard and Brotli modes of core/io's Compression.
pkg_check_modules(NEMRA_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(NEMRA_ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(NEMRA_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
add_library(Nemra::compression INTERFACE IMPORTED)
set_target_properties(Nemra::compression PROPERTIES INTERFACE_LINK_LIBRARIES
	"PkgConfig::NEMRA_ZLIB;PkgConfig::NEMRA_ZSTD;PkgConfig::NEMRA_BROTLIDEC")
# The Brotli encoder (same package): only tests and benchmarks make Brotli streams.
pkg_check_modules(NEMRA_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_library(Nemra::brotlienc INTERFACE IMPORTED)
set_target_properties(Nemra::brotlienc PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::NEMRA_BROTLIENC)
