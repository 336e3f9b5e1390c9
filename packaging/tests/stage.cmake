# Installs the build into a fresh staging directory: cmake -DBUILD_DIR=...
# -DSTAGE_DIR=... -DSYSTEM_HIDAPI=... -P stage.cmake
file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install into ${STAGE_DIR} failed")
endif()

# The stage stands in for /: the system's hidapi is linked in where the
# installed device/libhidapi.so expects it, so that the staged tarvelo loads
# it as the installed one would.
get_filename_component(hidapi_dir ${STAGE_DIR}${SYSTEM_HIDAPI} DIRECTORY)
file(MAKE_DIRECTORY ${hidapi_dir})
file(CREATE_LINK ${SYSTEM_HIDAPI} ${STAGE_DIR}${SYSTEM_HIDAPI} SYMBOLIC)
