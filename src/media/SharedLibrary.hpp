// SharedLibrary: a library opened at first use rather than linked, so that
// programs that never need it do not load it at start. Header-only.
#pragma once

#include <dlfcn.h>
#include <string>

namespace quillaby::SharedLibrary {

// lib<name>.so.<major>, opened for this process; null when it is missing.
inline void* open(const std::string& name, int major) {
    const std::string soname = "lib" + name + ".so." + std::to_string(major);
    return ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Looks name up in library (which may be null) into the function pointer
// into; true when found.
template <typename F> bool symbol(void* library, const char* name, F& into) {
    into = library != nullptr ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
    return into != nullptr;
}

} // namespace quillaby::SharedLibrary
