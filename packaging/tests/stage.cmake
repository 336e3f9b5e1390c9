# Installs the build into a fresh staging directory: cmake -DBUILD_DIR=...
# -DSTAGE_DIR=... -P stage.cmake
file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install into ${STAGE_DIR} failed")
endif()
