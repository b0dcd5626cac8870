# Compiles go through ccache where it is installed (KZ_CCACHE=OFF turns that off), so that a tree
# built again, or a fresh clone of the same sources, compiles only what changed. Paths under the
# source tree count relative to it, so clones in other folders share the cache; the precompiled
# test header is taken from the cache too (the sloppiness ccache needs for it, and Clang's header
# without its timestamp). Links, link-time optimisation included, always run.
option(KZ_CCACHE "Compile through ccache when it is installed" ON)
if(KZ_CCACHE)
  find_program(KZ_CCACHE_PROGRAM ccache)
endif()
if(KZ_CCACHE AND KZ_CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KZ_CCACHE_PROGRAM})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()
