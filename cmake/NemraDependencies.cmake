# Third-party libraries, all from Debian's packages (see scripts/install-deps).
# Each is an imported target that the area using it links.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
