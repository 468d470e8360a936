# Shared by the mingw-w64 toolchain files, which set TAVELO_MINGW_TRIPLET.
set(CMAKE_C_COMPILER ${TAVELO_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVELO_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TAVELO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TAVELO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Linked statically, so the executable runs on a bare Windows without the
# compiler's runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
