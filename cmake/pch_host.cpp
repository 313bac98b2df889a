// The translation unit that a shared precompiled header is built beside (cmake/ZvPrecompiledHeaders.cmake).
