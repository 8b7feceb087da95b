# Installs the build into a scratch prefix, then builds and runs a consumer
# through find_package(libvrt) and checks the pkg-config file. Everything
# installed runs with an empty LD_LIBRARY_PATH: the programs and libraries
# find their own libraries, and the runner loads an installed example
# built the plain way (-lvrt, no search path of its own).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${CONSUMER}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_RPATH=${prefix}/lib
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/consumer" RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "building the consumer failed")
endif()
set(ENV{LD_LIBRARY_PATH} "")
execute_process(COMMAND "${WORK_DIR}/consumer/consumer" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer failed: ${rc}")
endif()

set(runner "${prefix}/bin/qornu-run")
execute_process(COMMAND "${runner}" --version OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "LIBVRT 1.1\n")
  message(FATAL_ERROR "the installed runner does not start (${rc}): ${out}${err}")
endif()
# A program that names only libvrt: libvrt brings libqornu from its folder.
file(WRITE "${WORK_DIR}/only_vrt.c" "#include \"libvrt.h\"\nint main(void) { Matrix a = vrtInitialMatrix; int length; vrtAllocateMatrix(&a, 3, 3); length = vrtGetLength(&a); vrtFreeMatrix(&a); return length != 3; }\n")
separate_arguments(cflags UNIX_COMMAND "${C_FLAGS}")
execute_process(COMMAND "${C_COMPILER}" ${cflags} -I${prefix}/include "${WORK_DIR}/only_vrt.c" -o "${WORK_DIR}/only_vrt"
                        -L${prefix}/lib -Wl,--enable-new-dtags,-rpath,${prefix}/lib -lvrt
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building a program on libvrt alone failed")
endif()
execute_process(COMMAND "${WORK_DIR}/only_vrt" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "a program on libvrt alone does not run (${rc}): ${err}")
endif()
set(example "${prefix}/share/libvrt/examples/square_then_set.c")
execute_process(COMMAND "${C_COMPILER}" ${cflags} -fPIC -shared -I${prefix}/include "${example}"
                        -o "${WORK_DIR}/square_then_set.so" -L${prefix}/lib -lvrt -lqornu
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the installed example failed")
endif()
execute_process(COMMAND "${runner}" "${WORK_DIR}/square_then_set.so" f 3
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ "${prefix}/share/libvrt/examples/expected/square_then_set.txt" expected)
string(REGEX REPLACE "\n--- stderr.*" "\n" expected "${expected}")
if(rc OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the installed runner gave (${rc}):\n${out}${err}\nexpected:\n${expected}")
endif()
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs libvrt OUTPUT_VARIABLE flags RESULT_VARIABLE rc)
  if(rc OR NOT flags MATCHES "-lvrt")
    message(FATAL_ERROR "pkg-config does not know libvrt: ${flags}")
  endif()
endif()
