# The window module: src/platform/sdl/ and the sound synthesizer as the library ts_window (the
# tests of the window back end link it directly), and the same code with its entry point as the
# loadable module tessaron-window.so beside the binaries (installed in the program's library
# folder). The module's calls into the platform layer are resolved from the binary that loads
# it, which exports that layer whole (ts_loads_window_module), so there is one copy of it.
file(GLOB TS_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sdl/*.cpp)
list(FILTER TS_WINDOW_SOURCES EXCLUDE REGEX "/window_module\\.cpp$")
add_library(ts_window STATIC ${TS_WINDOW_SOURCES} ${CMAKE_SOURCE_DIR}/src/platform/sound_synth.cpp)
set_target_properties(ts_window PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The platform layer's headers only: its code must not be linked into the module a second time.
target_include_directories(ts_window PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(ts_window PUBLIC PkgConfig::SDL2 PkgConfig::ADPLUG ${CMAKE_DL_LIBS})

add_library(ts_window_module MODULE ${CMAKE_SOURCE_DIR}/src/platform/sdl/window_module.cpp)
set_target_properties(ts_window_module PROPERTIES OUTPUT_NAME tessaron-window PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(ts_window_module PRIVATE ts_window)
install(TARGETS ts_window_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessaron)

# A binary that opens windows: exports the whole platform layer for the module and builds it.
function(ts_loads_window_module target)
  if(NOT TARGET ${target})
    return()
  endif()
  target_link_options(${target} PRIVATE
    "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/window_module.dynlist"
    "LINKER:--whole-archive" "$<TARGET_FILE:ts_platform>" "LINKER:--no-whole-archive")
  add_dependencies(${target} ts_window_module)
endfunction()
