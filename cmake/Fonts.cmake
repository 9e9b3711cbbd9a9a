# The three CP437 ROM fonts are generated at build time from Debian's console-data package.
set(TS_CONSOLEFONTS /usr/share/consolefonts)
foreach(f cp865-8x8 cp865-8x14 cp865-8x16 cp850-8x8 cp850-8x14 cp850-8x16)
  if(NOT EXISTS ${TS_CONSOLEFONTS}/${f}.psf.gz)
    message(FATAL_ERROR "The font ${TS_CONSOLEFONTS}/${f}.psf.gz is missing: install the Debian "
                        "package console-data (./run and ./test do that).")
  endif()
endforeach()

add_executable(ts_fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen.cpp)
target_link_libraries(ts_fontgen PRIVATE ZLIB::ZLIB)
set(TS_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/rom_fonts.cpp)
add_custom_command(
  OUTPUT ${TS_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ts_fontgen ${TS_CONSOLEFONTS} ${TS_FONT_SOURCE}
  DEPENDS ts_fontgen
  COMMENT "Generating the ROM fonts from console-data")
