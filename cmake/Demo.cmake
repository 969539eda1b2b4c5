# `demo` runs the three programs one after another: array_demo prints its
# transcript, oddeven_split splits an example input.txt in a folder of its own
# and the two files it wrote are shown, and string_demo asks for a line on the
# terminal.
set(demo_dir ${CMAKE_BINARY_DIR}/demo)
add_custom_target(demo
  COMMAND ${CMAKE_COMMAND} -E echo "--- array_demo"
  COMMAND $<TARGET_FILE:array_demo>
  COMMAND ${CMAKE_COMMAND} -E echo "--- oddeven_split, on input.txt:"
  COMMAND ${CMAKE_COMMAND} -E make_directory ${demo_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/oddeven_split/example/input.txt ${demo_dir}
  COMMAND ${CMAKE_COMMAND} -E cat ${demo_dir}/input.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${demo_dir} $<TARGET_FILE:oddeven_split>
  COMMAND ${CMAKE_COMMAND} -E echo_append "odd.dat:  "
  COMMAND ${CMAKE_COMMAND} -E cat ${demo_dir}/odd.dat
  COMMAND ${CMAKE_COMMAND} -E echo ""
  COMMAND ${CMAKE_COMMAND} -E echo_append "even.dat: "
  COMMAND ${CMAKE_COMMAND} -E cat ${demo_dir}/even.dat
  COMMAND ${CMAKE_COMMAND} -E echo ""
  COMMAND ${CMAKE_COMMAND} -E echo "--- string_demo"
  COMMAND $<TARGET_FILE:string_demo>
  DEPENDS array_demo oddeven_split string_demo
  USES_TERMINAL
  VERBATIM)
