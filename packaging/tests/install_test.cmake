# Builds and runs a small C program against each installed library twice, and the C API's
# example program likewise: found by pkg-config, and found by find_package. Inputs: either
# BUILD_DIR (a build, installed first into a fresh prefix) or PREFIX (an installed tree, such as
# unpacked packages); WORK_DIR, C_COMPILER, SOURCE_DIR, EXTRA_FLAGS (may be empty), EMULATOR (the
# command that runs a cross-built program; empty on the host).
cmake_minimum_required(VERSION 3.18)
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

include(${CMAKE_CURRENT_LIST_DIR}/must.cmake)

function(expect_broadside program)
  must(${emulator} ${program})
  if(NOT output MATCHES "consumer: code 0 angle 0\n")
    message(FATAL_ERROR "${program} printed:\n${output}")
  endif()
endfunction()

# Four decision windows of 4-channel noise, raw as the example reads them, give four rows.
function(expect_four_rows program)
  execute_process(COMMAND ${emulator} ${program} INPUT_FILE "${WORK_DIR}/noise.raw" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "[0-9]+\\.[0-9][0-9][0-9] s  [a-z_]+" rows "${out}")
  list(LENGTH rows count)
  if(NOT rc EQUAL 0 OR NOT count EQUAL 4)
    message(FATAL_ERROR "${program} (${rc}) printed:\n${out}\n${err}")
  endif()
endfunction()

# build_with_pkg_config(LIBRARY PROGRAM SOURCE FLAG...): PROGRAM built from SOURCE with the
# flags pkg-config gives for LIBRARY.
function(build_with_pkg_config library program source)
  set(pkg ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} pkg-config)
  must(${pkg} --cflags --libs ${library})
  separate_arguments(flags UNIX_COMMAND "${output}")
  must(${pkg} --variable=libdir ${library})
  string(STRIP "${output}" libdir)
  must(${C_COMPILER} ${extra} ${ARGN} "${source}" ${flags} -Wl,-rpath,${libdir} -o "${program}")
endfunction()

# build_with_cmake(PROJECT BUILD DEFINITION...): the project in PROJECT built in BUILD, finding
# the installed packages in the prefix.
function(build_with_cmake project build)
  must(${CMAKE_COMMAND} -S "${project}" -B "${build}" -DCMAKE_PREFIX_PATH=${prefix}
       -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}" ${ARGN})
  must(${CMAKE_COMMAND} --build "${build}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(PREFIX)
  set(prefix "${PREFIX}")
else()
  set(prefix "${WORK_DIR}/prefix")
  must(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
endif()
file(GLOB_RECURSE pc_files "${prefix}/*.pc")
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 3)
  message(FATAL_ERROR "expected iaassl.pc, iaassl_b.pc and iaassl-stream.pc, found: ${pc_files}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)

foreach(pair "iaassl;4" "iaassl_b;2")
  list(GET pair 0 library)
  list(GET pair 1 mics)
  build_with_pkg_config(${library} "${WORK_DIR}/pkgconfig_${library}" "${SOURCE_DIR}/consumer.c" -DMICS=${mics})
  expect_broadside("${WORK_DIR}/pkgconfig_${library}")
  build_with_cmake("${SOURCE_DIR}" "${WORK_DIR}/cmake_${library}" -DLIBRARY=${library} -DMICS=${mics})
  expect_broadside("${WORK_DIR}/cmake_${library}/consumer")
endforeach()

# An RPATH, not a RUNPATH: the library's dlopen of the localisation library searches it too.
get_filename_component(example "${SOURCE_DIR}/../../examples/talkers.c" ABSOLUTE)
string(RANDOM LENGTH 131072 RANDOM_SEED 7 noise)
file(WRITE "${WORK_DIR}/noise.raw" "${noise}")
build_with_pkg_config(iaassl-stream "${WORK_DIR}/pkgconfig_talkers" "${example}" -std=c99 -Wl,--disable-new-dtags)
expect_four_rows("${WORK_DIR}/pkgconfig_talkers")
build_with_cmake("${SOURCE_DIR}/stream" "${WORK_DIR}/cmake_talkers" -DEXAMPLE=${example})
expect_four_rows("${WORK_DIR}/cmake_talkers/talkers")
