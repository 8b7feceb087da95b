# Cross build for 32-bit Windows on x86 with Debian's mingw-w64 compilers
# (g++-mingw-w64-i686-posix, gfortran-mingw-w64-i686-posix); the test
# programs run under Wine.
#
# The posix-thread variant of the compilers is used because the win32
# variant's C++ library has no std::mutex, which GoogleTest needs. Both use
# DWARF-2 unwinding. An exception raised in one module and caught in
# another (the host's error channel unwinds from libqornu.dll through
# libvrt.dll into the program) crosses only if every module uses the same
# shared unwinder and C++ run time, libgcc_s_dw2-1.dll and libstdc++-6.dll:
# nothing here may link them statically.
#
# Libraries built for this target (GoogleTest, LAPACK) are found through
# CMAKE_FIND_ROOT_PATH: pass their install prefix there, e.g.
#   -DCMAKE_FIND_ROOT_PATH=/path/to/prefix
# and the mingw-w64 system root is searched after it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VRT_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VRT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VRT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_Fortran_COMPILER ${VRT_MINGW_TRIPLE}-gfortran-posix)
set(CMAKE_RC_COMPILER ${VRT_MINGW_TRIPLE}-windres)
# C programs too use the unwinder DLL (g++ links it by itself), so that
# one unwinder serves every module of a process.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-shared-libgcc")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VRT_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's shared run-time DLLs (the OpenMP one too), which the project's DLLs and
# programs import; an installation ships them beside libvrt.dll.
set(VRT_RUNTIME_DLLS "")
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll libgomp-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _vrt_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_vrt_dll "${_vrt_dll}" REALPATH)
  list(APPEND VRT_RUNTIME_DLLS "${_vrt_dll}")
endforeach()

# Test programs run under Wine through a wrapper that finds the DLLs they
# need: in the compiler's folders (the run time above, and the Fortran run
# time beside it) and in the bin/ folder of every root above (the LAPACK
# DLLs). The wrapper keeps its Wine prefix in the build folder.
set(_vrt_dll_dirs "")
foreach(dll IN LISTS VRT_RUNTIME_DLLS)
  get_filename_component(_vrt_dll_dir "${dll}" DIRECTORY)
  list(APPEND _vrt_dll_dirs "${_vrt_dll_dir}")
endforeach()
foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
  if(IS_DIRECTORY "${root}/bin")
    list(APPEND _vrt_dll_dirs "${root}/bin")
  endif()
endforeach()
list(REMOVE_DUPLICATES _vrt_dll_dirs)
list(JOIN _vrt_dll_dirs ":" _vrt_dll_dirs)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix;${_vrt_dll_dirs}")
