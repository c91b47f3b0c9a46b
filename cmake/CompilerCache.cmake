# A compiler cache, when installed, serves every clone of this tree on the machine: paths below
# the source folder are hashed relative to it and the build folder is left out of the hash, so a
# clean clone elsewhere reuses the objects of the working copy. What makes that work, and what
# would defeat it:
# - no compile command may hold an absolute path of the clone other than those ccache rewrites
#   (-I, the source, the output): a -D with a path makes every other clone miss (the tests look
#   their paths up at run time, see tests/support/test_paths.h; the tools and benchmarks get
#   theirs from a generated source of one line, cmake/PathConstant.cmake);
# - precompiled headers list only system headers (<...>), so the generated header is the same in
#   every clone, and ccache is told to accept them (pch_defines, time_macros); each header gets
#   a checksum file beside it (cmake/compile-cached), which ccache hashes instead of the header:
#   hashing a header of some hundred megabytes for every source made a cache hit cost seconds;
# - the split debug information (.dwo) is cached and restored with its object; it names the
#   build folder of the clone that compiled it first, which only a debugger notices.
option(TARVIK_CCACHE "Compile through ccache when it is installed" ON)
# One full ci build's objects take about 1 GB in the cache (compressed) and a dev build about as
# much: 3G holds both with room for a day's changed objects, on a disk that also holds the build
# folders. Empty leaves ccache's own setting (ccache -M).
set(TARVIK_CCACHE_MAXSIZE 3G CACHE STRING "Size limit of the compiler cache; empty: ccache's own")
find_program(TARVIK_CCACHE_PROGRAM ccache)
if(TARVIK_CCACHE AND TARVIK_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(cache_size)
    if(TARVIK_CCACHE_MAXSIZE)
        set(cache_size CCACHE_MAXSIZE=${TARVIK_CCACHE_MAXSIZE})
    endif()
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env ${cache_size}
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_PCH_EXTSUM=true
        ${CMAKE_CURRENT_LIST_DIR}/compile-cached ${TARVIK_CCACHE_PROGRAM})
endif()
