# cmake -DTSFILE=... -DSCRIPTS=DIR -DWORK=DIR -DOUTPUT=DIR -P Screenshots.cmake
# Makes the screenshots of the metainfo with the headless mode: each DIR/*.script runs on a first run
# of its own (drive C: laid out from the sample data, D: an empty home) in WORK, and leaves its
# screenshot in OUTPUT.
file(MAKE_DIRECTORY ${OUTPUT})
file(GLOB scripts ${SCRIPTS}/*.script)
foreach(script ${scripts})
  get_filename_component(name ${script} NAME_WE)
  set(home ${WORK}/${name})
  file(REMOVE_RECURSE ${home})
  file(MAKE_DIRECTORY ${home})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/config
            XDG_DATA_HOME=${home}/data ${TSFILE} --headless --no-sound --script ${script}
    WORKING_DIRECTORY ${OUTPUT}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the screenshot script ${script} failed: ${failed}")
  endif()
  file(REMOVE_RECURSE ${home})
endforeach()
