# Subsystem folders and the application's one link unit.
#
#   pom_subsystem(<name> [DEPS <subsystems>...] [LIBS <link libraries>...]
#                 [TEST_LIBS <extra test libraries>...] [GL_TESTS])
#
# Each folder is one OBJECT library, pom_<name>. Its sources are every .cpp below the folder,
# sub-folders included, except those under tests/, fuzz/, bench/ and main/. Its tests are
# <name>/tests/*.cpp and <name>/<sub-folder>/tests/*.cpp, which form the single executable
# test_<name>; with GL_TESTS it runs under xvfb-run and carries the label "gl".
#
# The objects of every folder form one shared library, PomeliaCore (pom_core_library, called once
# after every folder is added), linked by the program, by every test executable and by every
# benchmark. A shared library keeps all of its objects, so code that registers itself during static
# initialisation is never dropped, and each executable links in a moment. DEPS only passes on the
# named folders' usage requirements: every folder already sees every other through PomeliaCore.
#
# The folder without DEPS is the lowest one (the object model): its tests link only its own
# objects, so they run without anything above it.
#
# DEPS also declares the folder order: a folder lists the folders directly below it that it may
# include, and it may include everything they reach in turn. Each named folder must already be added
# (so the top-level CMakeLists adds folders lowest first and the order has no cycle);
# pom_core_library writes the whole graph to <build>/FolderOrder.txt, which the folder-order test
# (tests/layering) checks every product include against.
set(POM_SUBSYSTEMS "" CACHE INTERNAL "")
set(POM_FOLDER_GRAPH "" CACHE INTERNAL "")

# Declares a folder of the order that is not a subsystem (the FBX library), with no folder below it.
function(pom_declare_folder name)
  set(POM_FOLDER_GRAPH ${POM_FOLDER_GRAPH} "${name}:" CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY POM_DECLARED_FOLDERS ${name})
endfunction()

function(pom_link_subsystems target)
  foreach(sub IN LISTS ARGN)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pom_${sub}>)
    target_link_libraries(${target} PRIVATE pom_${sub}_usage)
  endforeach()
endfunction()

function(pom_subsystem name)
  cmake_parse_arguments(ARG "GL_TESTS" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  get_property(declared GLOBAL PROPERTY POM_DECLARED_FOLDERS)
  foreach(dep IN LISTS ARG_DEPS)
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "pom_subsystem(${name}): DEPS names ${dep}, which is not added before it")
    endif()
  endforeach()
  list(JOIN ARG_DEPS " " deps_text)
  set(POM_FOLDER_GRAPH ${POM_FOLDER_GRAPH} "${name}: ${deps_text}" CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY POM_DECLARED_FOLDERS ${name})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(skipped "^${dir}/(.*/)?(tests|fuzz|bench|main)/")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "${skipped}")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(FILTER headers EXCLUDE REGEX "${skipped}")

  # Usage requirements (include paths, libraries) travel through an INTERFACE target so that
  # dependants get them without also getting the objects twice.
  add_library(pom_${name}_usage INTERFACE)
  target_include_directories(pom_${name}_usage INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(pom_${name}_usage INTERFACE ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET pom_${dep}_usage)
      target_link_libraries(pom_${name}_usage INTERFACE pom_${dep}_usage)
    endif()
  endforeach()

  add_library(pom_${name} OBJECT ${sources} ${headers})
  target_link_libraries(pom_${name} PUBLIC pom_${name}_usage)
  set(POM_SUBSYSTEMS ${POM_SUBSYSTEMS} ${name} CACHE INTERNAL "")

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/*/tests/*.cpp)
  if(POM_BUILD_TESTS AND tests)
    add_executable(test_${name} ${tests})
    if(NOT ARG_DEPS)
      pom_link_subsystems(test_${name} ${name})
    else()
      target_link_libraries(test_${name} PRIVATE PomeliaCore)
    endif()
    target_link_libraries(test_${name} PRIVATE pom_test_support ${ARG_TEST_LIBS})
    target_compile_definitions(test_${name} PRIVATE POM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_dependencies(test_${name} pom_resources)
    if(ARG_GL_TESTS)
      # Each discovered test case runs inside its own X server, llvmpipe on the calling thread
      # (tools/run-gl-test.sh says why and what it repeats).
      set_property(TARGET test_${name} PROPERTY CROSSCOMPILING_EMULATOR
        ${PROJECT_SOURCE_DIR}/tools/run-gl-test.sh)
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS gl ENVIRONMENT "QT_QPA_PLATFORM=xcb"
        TEST_PREFIX "${name}.")
    else()
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TEST_PREFIX "${name}.")
    endif()
  endif()
endfunction()

# PomeliaCore: the objects of every subsystem folder in one shared library, with the libraries
# they use passed on to whatever links it.
function(pom_core_library)
  list(JOIN POM_FOLDER_GRAPH "\n" graph_text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/FolderOrder.txt
    CONTENT "# folder: the folders below it that it may include (from the pom_subsystem calls)\n${graph_text}\n")
  add_library(PomeliaCore SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  foreach(sub IN LISTS POM_SUBSYSTEMS)
    target_sources(PomeliaCore PRIVATE $<TARGET_OBJECTS:pom_${sub}>)
    target_link_libraries(PomeliaCore PUBLIC pom_${sub}_usage)
  endforeach()
endfunction()
