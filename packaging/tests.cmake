# Tests of the install: stage it into a directory of the build (DESTDIR),
# check the layout and the validators' verdicts, run the staged demo launcher.
set(stage_dir ${CMAKE_CURRENT_BINARY_DIR}/stage)
set(staged_program_dir ${stage_dir}${TARVELO_FULL_PROGRAM_DIR})

add_test(NAME package_stage
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGE_DIR=${stage_dir}
          -DSYSTEM_HIDAPI=${TARVELO_SYSTEM_HIDAPI}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage.cmake)
set_tests_properties(package_stage PROPERTIES FIXTURES_SETUP tarvelo_stage)

add_test(NAME package_layout
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/check-layout.sh ${stage_dir}
          ${CMAKE_INSTALL_FULL_BINDIR} ${TARVELO_FULL_PROGRAM_DIR} ${CMAKE_INSTALL_FULL_DATAROOTDIR}
          ${TARVELO_UDEV_RULES_DIR} ${TARVELO_SYSTEM_HIDAPI} ${TARVELO_APPSTREAM_ID})
set_tests_properties(package_layout PROPERTIES FIXTURES_REQUIRED tarvelo_stage)

set(CMAKE_AUTOUIC OFF)
add_executable(tst_demolauncher tests/tst_demolauncher.cpp tests/rfbviewer.cpp tests/rfbviewer.h)
target_link_libraries(tst_demolauncher PRIVATE tarvelo_test_support Qt::Network)
target_compile_definitions(tst_demolauncher PRIVATE
  TARVELO_STAGED_PROGRAM_DIR="${staged_program_dir}"
  TARVELO_STAGED_BIN_DIR="${stage_dir}${CMAKE_INSTALL_FULL_BINDIR}"
  TARVELO_SYSTEM_HIDAPI="${TARVELO_SYSTEM_HIDAPI}")
add_dependencies(tst_demolauncher tarvelo hidapi_sim tarvelo_install_files)
add_test(NAME tst_demolauncher COMMAND tst_demolauncher WORKING_DIRECTORY ${TARVELO_SIM_DIR})
set_tests_properties(tst_demolauncher PROPERTIES
  FIXTURES_REQUIRED tarvelo_stage
  ENVIRONMENT "${TARVELO_TEST_ENVIRONMENT}"
  TIMEOUT 300)

# scripts/package itself: a Release build of its own, packed and checked by
# lintian. Once per test run is enough, so the sanitizer builds leave it out,
# and so does the Qt 6 build: the package is built against Qt 5.
if(TARVELO_SANITIZE STREQUAL "" AND TARVELO_QT_VERSION STREQUAL "5")
  add_test(NAME package_deb
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/package ${CMAKE_BINARY_DIR}/packaging/deb-build)
  # A Release build of the whole program takes a while: it starts early,
  # beside the long suites, rather than last.
  set_tests_properties(package_deb PROPERTIES TIMEOUT 1500 COST 800)
endif()
