# The built-in tasks (tasks/<program>/<id>/): each reference solution built
# for WebAssembly as its program is, with the same flags and warnings as
# errors, from a tree of its own (the program's folder and common/, with the
# solution's files over them, so that a changed header is the one included),
# then the tasks and their solutions' results into the site (web/tasks.mjs):
# the site carries the results, not the solutions' sources.
file(GLOB task_markdowns CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/tasks ${CMAKE_SOURCE_DIR}/tasks/*/*/task.md)
set(task_programs_dir ${CMAKE_CURRENT_BINARY_DIR}/task-programs)
set(task_inputs "")
set(task_targets "")
foreach(markdown IN LISTS task_markdowns)
  get_filename_component(task ${markdown} DIRECTORY)  # program/id
  string(REPLACE "/" ";" task_parts ${task})
  list(GET task_parts 0 task_program)
  list(GET task_parts 1 task_id)
  set(tree ${CMAKE_CURRENT_BINARY_DIR}/task-trees/${task})
  file(GLOB_RECURSE task_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tasks/${task}/*)
  file(GLOB_RECURSE task_originals CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${task_program}/*.[hc]pp ${CMAKE_SOURCE_DIR}/common/*.hpp)
  add_custom_command(OUTPUT ${tree}/${task_program}/main.cpp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/${task_program} ${tree}/${task_program}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/common ${tree}/common
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/tasks/${task} ${tree}
    DEPENDS ${task_files} ${task_originals}
    COMMENT "The sources of task ${task}: ${task_program} with its solution's files")
  set(target task.${task_program}.${task_id})
  add_executable(${target} ${tree}/${task_program}/main.cpp)
  target_link_libraries(${target} PRIVATE project_warnings)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${task_programs_dir}
    OUTPUT_NAME ${task_program}.${task_id})
  list(APPEND task_targets ${target})
  list(APPEND task_inputs ${task_files})
endforeach()
file(GLOB task_orders CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tasks/*/order)
add_custom_command(OUTPUT ${site}/tasks/tasks.json
  COMMAND ${NODE_EXECUTABLE} --no-warnings ${CMAKE_CURRENT_SOURCE_DIR}/tasks.mjs ${CMAKE_SOURCE_DIR} ${site} ${task_programs_dir}
  DEPENDS ${task_targets} ${task_inputs} ${task_orders} ${site}/programs/array_demo.wasm
    ${site}/programs/oddeven_split.wasm ${site}/programs/string_demo.wasm ${CMAKE_CURRENT_SOURCE_DIR}/tasks.mjs
    ${CMAKE_CURRENT_SOURCE_DIR}/site/tasks.js ${CMAKE_CURRENT_SOURCE_DIR}/site/check.js
  COMMENT "Running the tasks' solutions on their cases for the site")
list(APPEND site_outputs ${site}/tasks/tasks.json)

if(BUILD_TESTING)
  # Every built-in task in Node: its solution solves it, run again through
  # the page's check of a task, and the original program does not; the
  # task files are well formed (web/test/tasks.test.mjs).
  add_test(NAME web.tasks
    COMMAND ${NODE_EXECUTABLE} --no-warnings --test --test-reporter=tap ${CMAKE_CURRENT_SOURCE_DIR}/test/tasks.test.mjs)
  set_tests_properties(web.tasks PROPERTIES LABELS "web;fast" TIMEOUT 120
    ENVIRONMENT "SITE=${site};TASK_PROGRAMS=${task_programs_dir}")
endif()
