# The version every binary reports with --version: the project's version and, when the sources
# are a git checkout, the revision they were built from. The revision is looked up at each
# build (a commit needs no new configuration), and the source file is rewritten only when it
# changes, so an unchanged tree rebuilds nothing.
set(TS_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/program_version.cpp)
add_custom_target(ts_version_source
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${TS_VERSION_SOURCE}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${TS_VERSION_SOURCE}
  COMMENT "Looking up the revision of the sources")
