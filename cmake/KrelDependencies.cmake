# Third-party dependencies, all from Debian packages (see scripts/install-deps).

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Concurrent Test)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(Boost 1.74 REQUIRED)
find_package(PkgConfig REQUIRED)

# AGG: headers from libagg-dev, position-independent static library linked
# into the shared kernel.
find_path(AGG_INCLUDE_DIR agg_basics.h PATH_SUFFIXES agg2 REQUIRED)
find_library(AGG_PIC_LIBRARY NAMES libagg_pic.a agg_pic REQUIRED)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
