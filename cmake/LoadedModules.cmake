# folioforge's modules (convert/modules.h): the HTML converter, the PDF
# converter and the dialog, each a shared object that the program loads on
# first use. They are installed in LIBDIR/folioforge and built at the same
# place relative to build/bin as the installed ones are to BINDIR, so the
# program finds them the same way in the build tree and when installed.
set(TAMSEL_MODULE_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/folioforge")
file(RELATIVE_PATH TAMSEL_MODULE_RELDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${TAMSEL_MODULE_DIR}")
cmake_path(ABSOLUTE_PATH TAMSEL_MODULE_RELDIR BASE_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
           NORMALIZE OUTPUT_VARIABLE TAMSEL_MODULE_BUILD_DIR)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${TAMSEL_MODULE_BUILD_DIR}" NORMALIZE TAMSEL_MODULE_IN_BUILD)
if(NOT TAMSEL_MODULE_IN_BUILD)
  message(WARNING "${TAMSEL_MODULE_DIR} is not reachable from ${CMAKE_INSTALL_FULL_BINDIR} "
                  "inside the build tree: build/bin/folioforge finds its modules only once "
                  "they are installed")
  set(TAMSEL_MODULE_BUILD_DIR "${CMAKE_BINARY_DIR}/modules")
endif()

# tamsel_add_module(NAME SOURCES src... LIBS lib...) builds NAME.so from the
# sources (object files of the module's folder and its entry point) linked
# with LIBS only: the project's own code that a module calls is the
# program's, so no library of the project may appear in LIBS.
function(tamsel_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_module MODULE ${M_SOURCES})
  set_target_properties(${name}_module PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${TAMSEL_MODULE_BUILD_DIR}"
    POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_module PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_module PRIVATE TAMSEL_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name}_module PRIVATE ${M_LIBS})
  tamsel_add_compile_options(${name}_module)
  install(TARGETS ${name}_module LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/folioforge")
endfunction()
