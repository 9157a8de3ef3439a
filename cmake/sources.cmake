# The product's sources and warning flags, shared by the main build and the
# fuzz build (tests/fuzz).  Set QALDOR_ROOT to the source root first.
# Every subsystem folder contributes its .cpp files; interp/main.cpp, the
# program's entry, stays out so that tests, benchmarks and the fuzz driver
# can link everything else.
set(QALDOR_DIRS core interp reader output arith numtheory data files console)
set(QALDOR_SOURCES)
foreach(d ${QALDOR_DIRS})
  file(GLOB _src CONFIGURE_DEPENDS ${QALDOR_ROOT}/${d}/*.cpp)
  list(APPEND QALDOR_SOURCES ${_src})
endforeach()
list(REMOVE_ITEM QALDOR_SOURCES ${QALDOR_ROOT}/interp/main.cpp)

# Cells are read as Digits in places, hence no strict aliasing.
set(QALDOR_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing)
