# One module per source folder.
#
# ulra_module(<name>
#             [DEPS <targets>...]          public dependencies: project modules and libraries
#             [PRIVATE_DEPS <targets>...]  libraries used only by the module's own sources
#             [TEST_DEPS <targets>...]     extra libraries for the test binary
#             [BENCH_DEPS <targets>...]    extra libraries for the benchmark binary
#             [INCLUDE_DIR <dir>]          a public include folder other than the project root
#             [LABELS <labels>...]         CTest labels of the test binary
#             [GL] [NET] [EXECUTABLE])
#
# Declares, for the calling folder:
# - the module itself: a static library from the folder's *.cpp files (not
#   recursive: every sub-folder is a module of its own), a header-only
#   interface library when there are none, or the executable <name> with
#   EXECUTABLE;
# - its test binary <name>_tests from tests/<folder>/*.cpp, when that folder
#   has any (GL: run under a private X display, label "gl"; NET: label "net");
#   an executable module's tests link its DEPS and get <NAME>_BINARY, the path
#   of the program they start;
# - its benchmark bench_<name without "ulra_"> from bench/<folder>/*.cpp.
#
# The top-level CMakeLists.txt adds every folder that has a CMakeLists.txt.
# The module graph (folders and direct dependencies) is written to the build
# tree for the include-boundary check that CTest runs, which also refuses a
# dependency cycle between modules.
function(ulra_module name)
  cmake_parse_arguments(ARG "GL;NET;EXECUTABLE" "INCLUDE_DIR"
                        "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS;LABELS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_INCLUDE_DIR)
    set(include_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INCLUDE_DIR})
  else()
    set(include_dir ${PROJECT_SOURCE_DIR})
  endif()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXECUTABLE)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  elseif(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${include_dir})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_dir})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()

  # The module graph for the include-boundary check.
  set_property(GLOBAL APPEND PROPERTY ULRA_MODULES ${name})
  set_property(GLOBAL PROPERTY ULRA_MODULE_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY ULRA_MODULE_${name}_DEPS ${ARG_DEPS})
  if(ARG_INCLUDE_DIR)
    set_property(GLOBAL PROPERTY ULRA_MODULE_${name}_INCLUDE ${folder}/${ARG_INCLUDE_DIR})
  endif()

  if(ARG_EXECUTABLE)
    set(link_under_test ${ARG_DEPS})
  else()
    set(link_under_test ${name})
  endif()

  if(ULRA_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(test_sources)
      set(test ${name}_tests)
      add_executable(${test} ${test_sources})
      target_link_libraries(${test} PRIVATE ${link_under_test} ${ARG_TEST_DEPS} ulra_test_support GTest::gmock)
      target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_compile_definitions(${test} PRIVATE ULRA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                                 ULRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      if(ARG_EXECUTABLE)
        string(TOUPPER ${name} upper)
        add_dependencies(${test} ${name})
        target_compile_definitions(${test} PRIVATE ${upper}_BINARY="$<TARGET_FILE:${name}>")
      endif()
      set(labels ${ARG_LABELS})
      if(ARG_NET)
        list(APPEND labels net)
      endif()
      if(ARG_GL)
        list(APPEND labels gl)
        add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${test}>)
      else()
        add_test(NAME ${test} COMMAND ${test})
      endif()
      set_tests_properties(${test} PROPERTIES TIMEOUT 900)
      if(labels)
        set_tests_properties(${test} PROPERTIES LABELS "${labels}")
      endif()
    endif()
  endif()

  if(ULRA_BUILD_BENCH)
    file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${folder}/*.cpp)
    if(bench_sources)
      string(REGEX REPLACE "^ulra_" "" short ${name})
      set(bench bench_${short})
      add_executable(${bench} ${bench_sources})
      target_link_libraries(${bench} PRIVATE ${link_under_test} ${ARG_BENCH_DEPS} benchmark::benchmark)
      set_target_properties(${bench} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endif()
  endif()
endfunction()

# Header-only pieces at the bottom of the stack that every module may use
# (assertions, report hooks, log streams, signals, singletons, bit fields,
# arenas, JSON helpers, status results): the interface target ulra_base,
# which the lowest module links and so every module gets. The headers stay in
# the framework core's folder; the include-boundary check knows them by name.
set(ULRA_BASE_HEADERS
    arena.h assert.h bit_field.h exit_signal.h jsonable.h log_message.h log_stream.h
    noncopyable.h report_hooks.h serializable.h signal.h singleton.h status.h)
add_library(ulra_base INTERFACE)
target_include_directories(ulra_base INTERFACE ${PROJECT_SOURCE_DIR})
list(TRANSFORM ULRA_BASE_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ulra/ OUTPUT_VARIABLE ulra_base_files)
target_sources(ulra_base INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${ulra_base_files})

# Writes the module graph as JSON and registers the include-boundary check
# with CTest. Called once, after every module is declared.
function(ulra_write_module_graph)
  get_property(modules GLOBAL PROPERTY ULRA_MODULES)
  set(entries "")
  foreach(m ${modules})
    get_property(folder GLOBAL PROPERTY ULRA_MODULE_${m}_FOLDER)
    get_property(deps GLOBAL PROPERTY ULRA_MODULE_${m}_DEPS)
    get_property(include GLOBAL PROPERTY ULRA_MODULE_${m}_INCLUDE)
    set(dep_list "")
    foreach(d ${deps})
      if(d IN_LIST modules)
        list(APPEND dep_list "\"${d}\"")
      endif()
    endforeach()
    list(JOIN dep_list ", " dep_text)
    list(APPEND entries "    \"${m}\": {\"folder\": \"${folder}\", \"include\": \"${include}\", \"deps\": [${dep_text}]}")
  endforeach()
  list(JOIN entries ",\n" entries_text)
  set(base_list "")
  foreach(h ${ULRA_BASE_HEADERS})
    list(APPEND base_list "\"ulra/${h}\"")
  endforeach()
  list(JOIN base_list ", " base_text)
  file(WRITE ${CMAKE_BINARY_DIR}/module_graph.json
       "{\n  \"base_headers\": [${base_text}],\n  \"modules\": {\n${entries_text}\n  }\n}\n")
  if(ULRA_BUILD_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME include_boundaries
             COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes
                     --root ${PROJECT_SOURCE_DIR} --graph ${CMAKE_BINARY_DIR}/module_graph.json)
    # The check must see a violation in a fixture tree.
    add_test(NAME include_boundaries_finds_a_violation
             COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes
                     --root ${PROJECT_SOURCE_DIR}/tests/scripts/include_fixture
                     --graph ${PROJECT_SOURCE_DIR}/tests/scripts/include_fixture/module_graph.json)
    add_test(NAME include_boundaries_finds_a_cycle
             COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes
                     --root ${PROJECT_SOURCE_DIR}/tests/scripts/include_cycle_fixture
                     --graph ${PROJECT_SOURCE_DIR}/tests/scripts/include_cycle_fixture/module_graph.json)
    set_tests_properties(include_boundaries_finds_a_cycle PROPERTIES
        PASS_REGULAR_EXPRESSION "module dependency cycle: a -> b -> a")
    set_tests_properties(include_boundaries_finds_a_violation PROPERTIES
        PASS_REGULAR_EXPRESSION "low/low\\.h:3: includes \"high/high\\.h\" of module high, which module low does not depend on")
  endif()
endfunction()
