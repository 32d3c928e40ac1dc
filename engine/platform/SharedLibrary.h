#pragma once
// SharedLibrary: a library opened at run time instead of linked, so a process that never needs it does
// not pay the dynamic loader for it and everything it depends on (SDL2_mixer alone brings some twenty
// libraries, each mapped and relocated at start-up: a headless run never plays a sound).
//
// Desktop (POSIX) builds only. The library is opened with RTLD_NODELETE: it stays mapped after the
// object goes, because libraries such as the sound servers' clients may leave threads or thread-local
// destructors behind that must still find their code at exit.

#include <dlfcn.h>

#include <string>

namespace engine {

class SharedLibrary {
  public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary() {
        if (handle_) dlclose(handle_);
    }

    /// Opens the library `soname` (e.g. "libSDL2-2.0.so.0"). False, with the loader's reason in `error`,
    /// when it cannot be found or loaded.
    bool open(const char* soname, std::string& error) {
        if (handle_) return true;
        handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle_) {
            const char* why = dlerror();
            error = why ? why : soname;
        }
        return handle_ != nullptr;
    }

    bool isOpen() const { return handle_ != nullptr; }

    /// Sets `fn` to the function `name` of the library or one it depends on. False, with `error` naming
    /// it, when it is missing (an older version of the library).
    template <typename Fn>
    bool bind(Fn*& fn, const char* name, std::string& error) {
        fn = handle_ ? reinterpret_cast<Fn*>(dlsym(handle_, name)) : nullptr;
        if (!fn) error = std::string("no function ") + name;
        return fn != nullptr;
    }

  private:
    void* handle_ = nullptr;
};

}  // namespace engine
