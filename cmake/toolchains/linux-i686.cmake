# 32-bit x86 Linux build on an x86-64 Debian host with the multilib
# compilers (g++-multilib) and i386 multiarch libraries
# (libopenblas-serial-dev:i386). The programs run natively, so this is not a cross
# build as far as CMake is concerned: the tests run as they are.
#
# -m32 selects the i386 ABI; the project adds -msse2 -mfpmath=sse for every
# 32-bit x86 build so that doubles are computed in SSE2 registers, never in
# x87 extended precision.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_Fortran_COMPILER gfortran)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_Fortran_FLAGS_INIT "-m32")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-m32")
endforeach()

# Search the i386 multiarch folders (/usr/lib/i386-linux-gnu) for
# libraries and packages, not the host's x86-64 ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
