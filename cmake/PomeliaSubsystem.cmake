# One OBJECT library per subsystem folder. Objects are linked straight into every executable,
# so code that registers itself during static initialisation is never dropped by the linker.
#
#   pom_subsystem(<name> [DEPS <lower subsystems>...] [LIBS <link libraries>...]
#                 [TEST_LIBS <extra test libraries>...] [GL_TESTS])
#
# Sources: <name>/*.cpp and <name>/internal/*.cpp. Tests: <name>/tests/*.cpp form the single
# executable test_<name>; with GL_TESTS it runs under xvfb-run and carries the label "gl".
set(POM_SUBSYSTEMS "" CACHE INTERNAL "")

function(pom_link_subsystems target)
  foreach(sub IN LISTS ARGN)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pom_${sub}>)
    target_link_libraries(${target} PRIVATE pom_${sub}_usage)
  endforeach()
endfunction()

function(pom_subsystem name)
  cmake_parse_arguments(ARG "GL_TESTS" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.h)

  # Usage requirements (include paths, libraries) travel through an INTERFACE target so that
  # dependants get them without also getting the objects twice.
  add_library(pom_${name}_usage INTERFACE)
  target_include_directories(pom_${name}_usage INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(pom_${name}_usage INTERFACE ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(pom_${name}_usage INTERFACE pom_${dep}_usage)
  endforeach()

  add_library(pom_${name} OBJECT ${sources} ${headers})
  target_link_libraries(pom_${name} PUBLIC pom_${name}_usage)

  set(all ${ARG_DEPS})
  list(APPEND all ${name})
  set(closure "")
  foreach(dep IN LISTS all)
    get_property(depclosure GLOBAL PROPERTY POM_CLOSURE_${dep})
    list(APPEND closure ${depclosure} ${dep})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY POM_CLOSURE_${name} ${closure})
  set(POM_SUBSYSTEMS ${POM_SUBSYSTEMS} ${name} CACHE INTERNAL "")

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(POM_BUILD_TESTS AND tests)
    add_executable(test_${name} ${tests})
    pom_link_subsystems(test_${name} ${closure})
    target_link_libraries(test_${name} PRIVATE pom_test_support ${ARG_TEST_LIBS})
    target_compile_definitions(test_${name} PRIVATE POM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_dependencies(test_${name} pom_resources)
    if(ARG_GL_TESTS)
      # Each discovered test case runs inside its own X server (Mesa gives OpenGL 4.5 core there).
      set_property(TARGET test_${name} PROPERTY CROSSCOMPILING_EMULATOR xvfb-run -a -s "-screen 0 1920x1080x24")
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS gl ENVIRONMENT "QT_QPA_PLATFORM=xcb"
        TEST_PREFIX "${name}.")
    else()
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TEST_PREFIX "${name}.")
    endif()
  endif()
endfunction()
