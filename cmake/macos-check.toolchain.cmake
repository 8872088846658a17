# A configure of the Apple build on Linux, for scripts/check-macos: the
# compilers are Debian's clang for a Darwin target, the system headers and
# link stubs those of a macOS SDK (VORNACLE_MACOS_SYSROOT). Nothing is built
# or run with it: the check reads the units from the compile database and
# compiles and links them itself.
set(CMAKE_SYSTEM_NAME Darwin)
# On a Mac, CMake gives run paths (-rpath) once sw_vers says 10.5 or later;
# here there is no sw_vers to ask, so the link lines show them all the same.
set(CMAKE_SHARED_LIBRARY_RUNTIME_CXX_FLAG "-Wl,-rpath,")
set(CMAKE_SHARED_LIBRARY_RUNTIME_OBJCXX_FLAG "-Wl,-rpath,")
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_OSX_ARCHITECTURES arm64)
set(CMAKE_OSX_SYSROOT ${VORNACLE_MACOS_SYSROOT})
set(CMAKE_C_COMPILER /usr/bin/clang-14)
set(CMAKE_CXX_COMPILER /usr/bin/clang++-14)
set(CMAKE_OBJCXX_COMPILER /usr/bin/clang++-14)
# No macOS version in the target: the project derives the least one from the
# Qt it finds (-mmacosx-version-min).
set(CMAKE_C_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OBJCXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_OBJCXX_FLAGS_INIT -stdlib=libc++)
# The compilers' checks compile without linking: there is no Darwin linker
# driver here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Qt, nlohmann-json and the threads come from this machine's packages (their
# headers parse under the Darwin target); the check keeps the host's own
# include folder off the compile lines.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(THREADS_PREFER_PTHREAD_FLAG ON)
set(CMAKE_INSTALL_NAME_TOOL /usr/bin/llvm-install-name-tool-14)
set(CMAKE_LINKER /usr/bin/ld64.lld-14)
# Debian keeps the packages' CMake files under the multiarch folder, which a
# Darwin configure does not search by itself.
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE host_multiarch
  OUTPUT_STRIP_TRAILING_WHITESPACE)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/${host_multiarch}/cmake /usr/share/cmake)
